#include "ClipboardWriter.h"

#include "Tarnwick.Core/Errors.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

namespace Tarnwick::Core {

namespace {

// What this program last put on the clipboard. The clipboard owns it and deletes it as soon as
// anything else takes the clipboard (another program, or another copy here), so it is alive
// and current only while the clipboard still holds it. UI thread only.
QPointer<QMimeData> g_placed;

QClipboard *Clipboard()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

bool HoldsOurs(QClipboard *clipboard)
{
    return g_placed && clipboard->mimeData(QClipboard::Clipboard) == g_placed.data();
}

void Place(QClipboard *clipboard, const QString &text)
{
    // Text and mark go in one piece of data, so a manager never sees the text unmarked.
    auto *data = new QMimeData();
    data->setText(text);
    data->setData(QString::fromLatin1(ClipboardWriter::PasswordManagerHintType), QByteArrayLiteral("secret"));
    clipboard->setMimeData(data, QClipboard::Clipboard); // the clipboard takes ownership
    g_placed = data;
}

} // namespace

bool ClipboardWriter::SetText(const QString &text)
{
    QClipboard *clipboard = Clipboard();
    if (!clipboard)
        throw Error(QStringLiteral("The clipboard is not available."));
    if (text.isEmpty()) {
        if (HoldsOurs(clipboard))
            Place(clipboard, QString());
        return false;
    }
    Place(clipboard, text);
    return false;
}

void ClipboardWriter::ClearAtExit()
{
    QClipboard *clipboard = Clipboard();
    if (clipboard && HoldsOurs(clipboard)) {
        // Nothing left to hand over: the clipboard is given up, not refilled.
        clipboard->clear(QClipboard::Clipboard);
        g_placed.clear();
    }
}

} // namespace Tarnwick::Core
