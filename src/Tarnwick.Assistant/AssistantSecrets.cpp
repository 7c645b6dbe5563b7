#include "AssistantSecrets.h"

#include "AssistantException.h"
#include "AssistantSettings.h"

#include <algorithm>

namespace Tarnwick::Assistant {

QString AssistantSecrets::Key(AssistantProvider provider)
{
    return QStringLiteral("assistant-key:") + AssistantSettings::NameOf(provider).toLower();
}

bool AssistantSecrets::Has(AssistantProvider provider) const
{
    const auto key = m_store->Get(Key(provider));
    return key && !key->isEmpty();
}

QString AssistantSecrets::Usable(const QString &key)
{
    const QString trimmed = key.trimmed();
    const bool control =
        std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
    if (control) {
        throw AssistantException(QStringLiteral(
            "The key holds a line break or another control character. Copy the key alone, and give it again."));
    }
    return trimmed;
}

void AssistantSecrets::Set(AssistantProvider provider, const QString &key) const
{
    if (key.trimmed().isEmpty())
        throw AssistantException(QStringLiteral("The key is empty."));
    const QString usable = Usable(key);
    try {
        m_store->Set(Key(provider), usable);
    } catch (const Core::SecureStoreUnavailableException &) {
        throw AssistantException(
            QStringLiteral("The key could not be kept: the system's secure store cannot be reached. On Linux, install "
                           "and unlock a keyring such as gnome-keyring."),
            std::current_exception());
    }
}

} // namespace Tarnwick::Assistant
