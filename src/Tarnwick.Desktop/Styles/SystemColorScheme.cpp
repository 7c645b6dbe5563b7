#include "SystemColorScheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>

namespace Tarnwick::Desktop {

SystemColorScheme::SystemColorScheme(QDBusConnection bus, QString service, QObject *parent) : QObject(parent)
{
    if (!bus.isConnected())
        return;
    bus.connect(service, QString::fromLatin1(PortalPath), QString::fromLatin1(SettingsInterface),
                QStringLiteral("SettingChanged"), this, SLOT(OnSettingChanged(QDBusMessage)));

    auto read = QDBusMessage::createMethodCall(service, QString::fromLatin1(PortalPath),
                                               QString::fromLatin1(SettingsInterface), QStringLiteral("Read"));
    read << QString::fromLatin1(AppearanceNamespace) << QString::fromLatin1(ColorSchemeKey);
    // A portal that is slow to start must not hold up the first window.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        if (m_changed || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        Apply(IsDarkValue(reply.arguments().constFirst()));
    });
}

bool SystemColorScheme::IsDarkValue(const QVariant &value)
{
    QVariant inner = value;
    // Read answers a variant holding a variant; SettingChanged sends one level.
    for (int depth = 0;
         depth < 4 && inner.canConvert<QDBusVariant>() && inner.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        inner = qvariant_cast<QDBusVariant>(inner).variant();
    bool ok = false;
    const uint scheme = inner.toUInt(&ok);
    return ok && scheme == 1;
}

void SystemColorScheme::OnSettingChanged(const QDBusMessage &change)
{
    const QVariantList arguments = change.arguments();
    if (arguments.size() < 3 || arguments[0].toString() != QLatin1String(AppearanceNamespace) ||
        arguments[1].toString() != QLatin1String(ColorSchemeKey))
        return;
    m_changed = true;
    Apply(IsDarkValue(arguments[2]));
}

void SystemColorScheme::Apply(bool dark)
{
    if (m_prefersDark == dark)
        return;
    m_prefersDark = dark;
    emit prefersDarkChanged();
}

} // namespace Tarnwick::Desktop
