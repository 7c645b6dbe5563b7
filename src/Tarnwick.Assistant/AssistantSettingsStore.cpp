#include "AssistantSettingsStore.h"

#include "JsonText.h"

#include "Tarnwick.Core/StoreFile.h"
#include "Tarnwick.Core/Text/JsonMembers.h"

#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace Tarnwick::Assistant {

namespace {

struct WrongShape
{
};

std::optional<QString> Member(const nlohmann::json &object, const char *name)
{
    return Core::Text::StrictMemberText(object, name, [] { return WrongShape(); });
}

} // namespace

std::optional<AssistantSettingsFile> AssistantSettingsStore::Read(const QByteArray &bytes)
{
    // The parser's defaults refuse comments and trailing commas and skip a byte-order mark.
    const auto document = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return std::nullopt;
    try {
        return AssistantSettingsFile{Member(document, "provider"), Member(document, "endpoint"),
                                     Member(document, "model")};
    } catch (const WrongShape &) {
        return std::nullopt;
    }
}

std::optional<AssistantSettings> AssistantSettingsStore::SettingsOf(const AssistantSettingsFile &file)
{
    const auto provider = AssistantSettings::Parse(file.Provider);
    if (!provider)
        return std::nullopt;
    AssistantSettings settings;
    settings.Provider = *provider;
    if (file.Endpoint && !file.Endpoint->trimmed().isEmpty())
        settings.Endpoint = file.Endpoint;
    if (file.Model)
        settings.Model = *file.Model;
    else if (*provider == AssistantProvider::Anthropic)
        settings.Model = QString::fromLatin1(AssistantSettings::DefaultAnthropicModel);
    return settings;
}

QString AssistantSettingsStore::Serialize(const AssistantSettings &checked)
{
    const QLatin1String lineEnd("\r\n");
    QString text = QStringLiteral("{") + lineEnd;
    text += QStringLiteral("  \"provider\": ") + JsonText::Quote(checked.ProviderName().toLower());
    if (checked.Endpoint)
        text += QLatin1Char(',') + lineEnd + QStringLiteral("  \"endpoint\": ") + JsonText::Quote(*checked.Endpoint);
    text += QLatin1Char(',') + lineEnd + QStringLiteral("  \"model\": ") + JsonText::Quote(checked.Model);
    text += lineEnd + QStringLiteral("}") + lineEnd;
    return text;
}

std::optional<AssistantSettings> AssistantSettingsStore::Load() const
{
    if (!QFileInfo::exists(m_path))
        return std::nullopt;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        throw Core::FileAccessException(QStringLiteral("Could not read '%1': %2.").arg(m_path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Core::FileAccessException(QStringLiteral("Could not read '%1': %2.").arg(m_path, file.errorString()));
    const auto members = Read(bytes);
    return members ? SettingsOf(*members) : std::nullopt;
}

AssistantSettings AssistantSettingsStore::Save(const AssistantSettings &settings) const
{
    const AssistantSettings checked = settings.Checked();
    Core::StoreFile::Write(m_path, Serialize(checked));
    return checked;
}

} // namespace Tarnwick::Assistant
