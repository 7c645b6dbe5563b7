#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QtQmlIntegration>

#include <optional>

class QMimeData;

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
    // Whether a drag offers anything to attach: addresses or a bitmap.
    static bool Offers(const QMimeData &data);
    // A drop: its local files, or, when it holds none (a picture dragged from a web page comes
    // with its address), its bitmap.
    static void Drop(AssistantViewModel *assistant, const QMimeData &data);
    // Prose as rich text: the text escaped, inline code spans in the monospace family on `tint`.
    Q_INVOKABLE static QString prose(const QString &text, const QColor &tint);
};

// The panel's drop target. An item of its own: QML's drop event gives a bitmap only as the bytes of
// a format the source names, and Qt's own bitmap format (application/x-qt-image) has no bytes.
class AssistantDrop : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("Tarnwick.Desktop/ViewModels/AssistantViewModel.h")
    Q_PROPERTY(
        Tarnwick::Desktop::AssistantViewModel *assistant READ Assistant WRITE SetAssistant NOTIFY assistantChanged)

public:
    explicit AssistantDrop(QQuickItem *parent = nullptr);

    AssistantViewModel *Assistant() const;
    void SetAssistant(AssistantViewModel *assistant);

signals:
    void assistantChanged();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QPointer<AssistantViewModel> m_assistant;
};

} // namespace Tarnwick::Desktop
