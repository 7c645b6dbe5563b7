#include "AssistantSettings.h"

#include "AssistantException.h"

#include <QRegularExpression>
#include <QUrl>

namespace Tarnwick::Assistant {

namespace {

bool IsBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

QString WithoutTrailingSlashes(QString text)
{
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

} // namespace

QString AssistantSettings::NameOf(AssistantProvider provider)
{
    return provider == AssistantProvider::OpenAI ? QStringLiteral("OpenAI") : QStringLiteral("Anthropic");
}

QString AssistantSettings::EndpointOrDefault() const
{
    if (IsBlank(Endpoint))
        return QString::fromLatin1(Provider == AssistantProvider::OpenAI ? OpenAIAddress : AnthropicAddress);
    return WithoutTrailingSlashes(Endpoint->trimmed());
}

std::optional<AssistantProvider> AssistantSettings::Parse(const std::optional<QString> &text)
{
    const QString word = text.value_or(QString()).trimmed().toLower();
    if (word == QLatin1String("anthropic") || word == QLatin1String("claude"))
        return AssistantProvider::Anthropic;
    if (word == QLatin1String("openai"))
        return AssistantProvider::OpenAI;
    return std::nullopt;
}

AssistantSettings AssistantSettings::Checked() const
{
    if (Model.trimmed().isEmpty()) {
        throw AssistantException(QStringLiteral("Give the ") + ProviderName() + QStringLiteral(" model to use") +
                                 (Provider == AssistantProvider::Anthropic
                                      ? QStringLiteral(", such as ") + QLatin1String(DefaultAnthropicModel)
                                      : QString()) +
                                 QStringLiteral("."));
    }
    if (!IsBlank(Endpoint)) {
        const QString trimmed = Endpoint->trimmed();
        // Any absolute address passes here, as the provider clients send it percent-encoded; only
        // its scheme is held to https below.
        const QUrl address(trimmed);
        if (!address.isValid() || address.isRelative())
            throw AssistantException(QStringLiteral("The endpoint is not an address: ") + Shown(trimmed));
        const QString tidy = EndpointOrDefault();
        if (tidy.size() < 8 || !tidy.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
            throw AssistantException(QStringLiteral(
                "The endpoint must start with https://, so the key and your schema never travel in the clear."));
        }
    }
    AssistantSettings checked;
    checked.Provider = Provider;
    if (!IsBlank(Endpoint))
        checked.Endpoint = EndpointOrDefault();
    checked.Model = Model.trimmed();
    return checked;
}

QString AssistantSettings::Shown(const QString &text)
{
    // The user information of an address ends at the last "@" before the path, query or fragment.
    // A password, after the user name and its colon, may hold blanks and control characters.
    static const QRegularExpression withScheme(
        QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)(?:[^\\s/?#:@]*:[^/?#]*|[^\\s/?#]*)@"));
    if (text.contains(QLatin1String("://"))) {
        QString shown = text;
        return shown.replace(withScheme, QStringLiteral("\\1***@"));
    }
    // No scheme: the text may still begin with "user:password@host".
    // Here the password must not begin with a blank, so that a sentence such as "Overloaded: write
    // to help@example.com" is not taken for one.
    static const QRegularExpression bare(QStringLiteral("^(\\s*(?://)?)(?:[^\\s/?#:@]*:(?!\\s)[^/?#]*|[^\\s/?#]*)@"));
    QString shown = text;
    return shown.replace(bare, QStringLiteral("\\1***@"));
}

} // namespace Tarnwick::Assistant
