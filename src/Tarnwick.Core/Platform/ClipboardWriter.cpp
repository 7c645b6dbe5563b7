#include "ClipboardWriter.h"

#include "Tarnwick.Core/Errors.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace Tarnwick::Core {

bool ClipboardWriter::SetText(const QString &text)
{
    QClipboard *clipboard = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        ? QGuiApplication::clipboard()
        : nullptr;
    if (!clipboard)
        throw Error(QStringLiteral("The clipboard is not available."));

    // Text and mark go in one piece of data, so a manager never sees the text unmarked.
    auto *data = new QMimeData();
    data->setText(text);
    data->setData(QString::fromLatin1(PasswordManagerHintType), QByteArrayLiteral("secret"));
    clipboard->setMimeData(data, QClipboard::Clipboard); // the clipboard takes ownership
    return false;
}

} // namespace Tarnwick::Core
