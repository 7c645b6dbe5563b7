#include "AssistantSettingsStore.h"

#include "JsonText.h"

#include "Tarnwick.Core/StoreFile.h"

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
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw WrongShape();
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

std::optional<AssistantSettings> AssistantSettingsStore::Parse(const QByteArray &bytes)
{
    // The parser's defaults refuse comments and trailing commas and skip a byte-order mark.
    const auto document = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return std::nullopt;
    std::optional<QString> provider;
    std::optional<QString> endpoint;
    std::optional<QString> model;
    try {
        provider = Member(document, "provider");
        endpoint = Member(document, "endpoint");
        model = Member(document, "model");
    } catch (const WrongShape &) {
        return std::nullopt;
    }
    const auto parsed = AssistantSettings::Parse(provider);
    if (!parsed)
        return std::nullopt;
    AssistantSettings settings;
    settings.Provider = *parsed;
    if (endpoint && !endpoint->trimmed().isEmpty())
        settings.Endpoint = endpoint;
    if (model)
        settings.Model = *model;
    else if (*parsed == AssistantProvider::Anthropic)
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
    return Parse(bytes);
}

AssistantSettings AssistantSettingsStore::Save(const AssistantSettings &settings) const
{
    const AssistantSettings checked = settings.Checked();
    Core::StoreFile::Write(m_path, Serialize(checked));
    return checked;
}

} // namespace Tarnwick::Assistant
