#include "WindowManager.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStringList>
#include <QTest>

namespace Tarnwick::Testing {

QString XProperty(WId window, const char *property)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        return {};
    const QString name = QString::fromLatin1(property);
    const QStringList arguments = window ? QStringList{QStringLiteral("-id"), QString::number(window), name}
                                         : QStringList{QStringLiteral("-root"), name};
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), arguments);
    xprop.waitForFinished(5000);
    return QString::fromLocal8Bit(xprop.readAllStandardOutput());
}

bool RaiseAndActivate(QWindow &window)
{
    window.raise();
    window.requestActivate();
    return QTest::qWaitForWindowActive(&window);
}

bool StackedAbove(const QWindow &upper, const QWindow &lower)
{
    const QString stacking = XProperty(0, "_NET_CLIENT_LIST_STACKING");
    const auto at = [&](WId id) { return stacking.indexOf(QStringLiteral("0x") + QString::number(id, 16)); };
    return at(lower.winId()) >= 0 && at(upper.winId()) > at(lower.winId());
}

} // namespace Tarnwick::Testing
