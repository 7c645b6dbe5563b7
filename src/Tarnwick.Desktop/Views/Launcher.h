#pragma once

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <QWindow>

namespace Tarnwick::Desktop {

// What views ask of the desktop beyond opening an address (Qt.openUrlExternally).
class Launcher : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Launcher(QObject *parent = nullptr) : QObject(parent) {}

    // A plain copy: only for texts that hold no secret (the crash report is scrubbed).
    Q_INVOKABLE void copyText(const QString &text);
    // Creates the logs folder when needed and opens it in the file browser; nothing without a window.
    Q_INVOKABLE void openLogsFolder(QWindow *window);
    // The product's icon, for the windows and the application.
    static QIcon ProductIcon();

    // Whether a file picker can be made for the object's QML engine. Without a native picker Qt
    // builds its own from QML, which needs Qt.labs.folderlistmodel; a picker that failed to
    // build ends the process when it is opened, so a view opens one only when this holds.
    Q_INVOKABLE bool canPickFiles(QObject *context) const;

    // Makes the window a dialog with the product icon, modal over its owner (its transient parent).
    Q_INVOKABLE void prepareDialog(QWindow *window);
    // The address of an existing local file, as a picker takes it; empty when there is no file there.
    Q_INVOKABLE QString existingFileAddress(const QString &path) const;
    // Sizes the popups shown in the window (Qt's own pickers) to the whole window, and gives the
    // picker's folder bar, which is drawn white whatever the colours, the colour of a text box.
    Q_INVOKABLE void fillWithPopups(QWindow *window, const QColor &field);
};

} // namespace Tarnwick::Desktop
