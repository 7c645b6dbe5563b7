#pragma once

#include <QString>
#include <QUrl>

class QQmlEngine;

namespace Tarnwick::Desktop {

// The desktop library's QML module "Tarnwick.Desktop".
class QmlModule
{
public:
    static constexpr const char *Uri = "Tarnwick.Desktop";

    // Registers the module's types (once per process) and lets the engine find the module.
    static void PrepareEngine(QQmlEngine &engine);

    // The controls' style: Fusion with outlines that stand out in both themes. Chosen once,
    // before any engine loads a control.
    static constexpr const char *ControlStyle = "Tarnwick.Style";
    static void ChooseControlStyle();

    // The address of one of the module's files, such as "Views/ConfirmWindow.qml".
    static QUrl FileUrl(const QString &file);
};

} // namespace Tarnwick::Desktop
