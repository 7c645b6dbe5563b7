#include "AuditRecords.h"

#include <QStringList>

namespace Tarnwick::Vault {

namespace {

QString Time(const QDateTime &at)
{
    return at.isValid() ? at.toUTC().toString(Qt::ISODateWithMs) : QStringLiteral("(none)");
}

QString NoteText(const std::optional<QString> &note)
{
    return note ? QLatin1Char('"') + *note + QLatin1Char('"') : QStringLiteral("(none)");
}

template<typename T>
QString ListText(const std::vector<T> &items)
{
    QStringList texts;
    for (const auto &item : items)
        texts.append(item.ToString());
    return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

QString SecretChange::ToString() const
{
    return QStringLiteral("SecretChange { At = %1, Who = %2 }").arg(Time(At), Who);
}

QString AuditLookup::ToString() const
{
    return QStringLiteral("AuditLookup { Changes = %1, Note = %2 }").arg(ListText(Changes), NoteText(Note));
}

QString VaultChange::ToString() const
{
    return QStringLiteral("VaultChange { At = %1, Who = %2, Operation = %3, SecretName = %4 }")
        .arg(Time(At), Who, Operation, SecretName);
}

QString VaultChanges::ToString() const
{
    return QStringLiteral("VaultChanges { Vault = %1 (%2), Days = %3, Changes = %4, Note = %5 }")
        .arg(Vault.Name, Vault.VaultUri.toString(), QString::number(Days), ListText(Changes), NoteText(Note));
}

} // namespace Tarnwick::Vault
