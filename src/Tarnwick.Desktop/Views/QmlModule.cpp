#include "QmlModule.h"

#include <QQmlEngine>
#include <QQuickStyle>

// Made by the QML type registrar for the module; the module has no plugin that would call it.
void qml_register_types_Tarnwick_Desktop();

namespace Tarnwick::Desktop {

void QmlModule::PrepareEngine(QQmlEngine &engine)
{
    static const bool registered = [] {
        qml_register_types_Tarnwick_Desktop();
        return true;
    }();
    Q_UNUSED(registered);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

void QmlModule::ChooseControlStyle()
{
    QQuickStyle::setStyle(QString::fromLatin1(ControlStyle));
}

QUrl QmlModule::FileUrl(const QString &file)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Tarnwick/Desktop/") + file);
}

} // namespace Tarnwick::Desktop
