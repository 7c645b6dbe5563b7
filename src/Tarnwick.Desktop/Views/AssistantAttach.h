#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQmlIntegration>

#include <optional>

namespace Tarnwick::Desktop {

class AssistantViewModel;

// The assistant panel's ways of taking images: the clipboard, dropped files and picked files.
// Bitmaps become PNG; a file's type comes from its name alone. Only the head of a file too large
// to attach is read, so a huge file is refused without being loaded.
class AssistantAttach : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The media type of a file name's extension (png, jpg, jpeg, gif, webp, any case), or none.
    static std::optional<QString> MediaTypeOf(const QString &fileName);

    // Attaches one file; false, with the view model's error set, when it is not attached.
    static bool AttachFile(AssistantViewModel &assistant, const QString &path);

    // The clipboard's bitmap, or else its image files; answers whether anything was attached
    // (also when the bitmap was refused, whose reason then shows).
    Q_INVOKABLE static bool paste(Tarnwick::Desktop::AssistantViewModel *assistant);
    // Dropped or picked files, one after another, stopping at the first that is not attached.
    Q_INVOKABLE static void attachFiles(Tarnwick::Desktop::AssistantViewModel *assistant, const QList<QUrl> &files);
    // A dropped bitmap, when the drop holds no files.
    Q_INVOKABLE static void attachImage(Tarnwick::Desktop::AssistantViewModel *assistant, const QByteArray &image);
    // Prose as rich text: the text escaped, inline code spans in the monospace family on `tint`.
    Q_INVOKABLE static QString prose(const QString &text, const QColor &tint);
};

} // namespace Tarnwick::Desktop
