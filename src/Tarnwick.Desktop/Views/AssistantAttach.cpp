#include "AssistantAttach.h"

#include "Tarnwick.Desktop/ViewModels/AssistantViewModel.h"
#include "Tarnwick.Desktop/Views/InlineCode.h"

#include "Tarnwick.Assistant/AssistantException.h"
#include "Tarnwick.Assistant/AssistantImages.h"

#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <algorithm>

namespace Tarnwick::Desktop {

namespace {

QByteArray PngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The data's bitmap: Qt's own, which the platform also makes of a drag's or the clipboard's
// image formats, else PNG bytes given as they are.
QImage BitmapOf(const QMimeData &data)
{
    if (data.hasImage())
        return qvariant_cast<QImage>(data.imageData());
    if (data.hasFormat(QStringLiteral("image/png")))
        return QImage::fromData(data.data(QStringLiteral("image/png")), "PNG");
    return {};
}

// Takes the drag when it offers something to attach, as a copy.
void Offer(QDragMoveEvent *event)
{
    if (!AssistantAttach::Offers(*event->mimeData()) || !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

} // namespace

std::optional<QString> AssistantAttach::MediaTypeOf(const QString &fileName)
{
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (extension == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (extension == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (extension == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    return std::nullopt;
}

bool AssistantAttach::AttachFile(AssistantViewModel &assistant, const QString &path)
{
    const QFileInfo info(path);
    const std::optional<QString> mediaType = MediaTypeOf(info.fileName());
    if (!mediaType) {
        assistant.SetErrorText(info.fileName() + QStringLiteral(" is not a PNG, JPEG, GIF or WebP."));
        return false;
    }
    try {
        const QByteArray bytes = Assistant::AssistantImages::ReadFile(path);
        if (bytes.size() <= Assistant::AssistantImages::MaxBytes)
            return assistant.AddImage(*mediaType, bytes);
        // Only the head was read: refused as the checks refuse the whole file, the count first.
        Assistant::AssistantImages::CheckCount(assistant.Attached().Count() + 1);
        Assistant::AssistantImages::CheckSize(std::max<std::int64_t>(info.size(), bytes.size()));
    } catch (const Assistant::AssistantException &refused) {
        assistant.SetErrorText(refused.Message());
    }
    return false;
}

bool AssistantAttach::paste(AssistantViewModel *assistant)
{
    if (!assistant)
        return false;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return false;
    if (const QImage image = BitmapOf(*data); !image.isNull()) {
        assistant->AddImage(QStringLiteral("image/png"), PngOf(image));
        return true;
    }
    QList<QUrl> images;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile() && MediaTypeOf(url.fileName()))
            images.push_back(url);
    }
    if (images.isEmpty())
        return false;
    attachFiles(assistant, images);
    return true;
}

void AssistantAttach::attachFiles(AssistantViewModel *assistant, const QList<QUrl> &files)
{
    if (!assistant)
        return;
    for (const QUrl &url : files) {
        if (!url.isLocalFile() || QFileInfo(url.toLocalFile()).isDir())
            continue;
        if (!AttachFile(*assistant, url.toLocalFile()))
            return;
    }
}

QString AssistantAttach::prose(const QString &text, const QColor &tint)
{
    if (const std::optional<QString> markup = InlineCode::Markup(text, tint))
        return *markup;
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
}

bool AssistantAttach::Offers(const QMimeData &data)
{
    return data.hasUrls() || data.hasImage() || data.hasFormat(QStringLiteral("image/png"));
}

void AssistantAttach::Drop(AssistantViewModel *assistant, const QMimeData &data)
{
    if (!assistant)
        return;
    QList<QUrl> files;
    for (const QUrl &url : data.urls()) {
        if (url.isLocalFile())
            files.push_back(url);
    }
    if (!files.isEmpty()) {
        attachFiles(assistant, files);
        return;
    }
    if (const QImage bitmap = BitmapOf(data); !bitmap.isNull())
        assistant->AddImage(QStringLiteral("image/png"), PngOf(bitmap));
}

AssistantDrop::AssistantDrop(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemAcceptsDrops);
}

AssistantViewModel *AssistantDrop::Assistant() const
{
    return m_assistant;
}

void AssistantDrop::SetAssistant(AssistantViewModel *assistant)
{
    if (m_assistant == assistant)
        return;
    m_assistant = assistant;
    emit assistantChanged();
}

void AssistantDrop::dragEnterEvent(QDragEnterEvent *event)
{
    Offer(event);
}

void AssistantDrop::dragMoveEvent(QDragMoveEvent *event)
{
    Offer(event);
}

void AssistantDrop::dropEvent(QDropEvent *event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
    AssistantAttach::Drop(m_assistant, *event->mimeData());
}

} // namespace Tarnwick::Desktop
