#pragma once

#include "AssistantSettings.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Tarnwick::Assistant {

// The shape of assistant.json: three optional texts under "provider", "endpoint" and "model".
struct AssistantSettingsFile
{
    std::optional<QString> Provider{};
    std::optional<QString> Endpoint{};
    std::optional<QString> Model{};

    bool operator==(const AssistantSettingsFile &) const = default;
};

// The file assistant.json: "provider", "endpoint" and "model". The key is never in it.
class AssistantSettingsStore
{
public:
    explicit AssistantSettingsStore(QString path) : m_path(std::move(path)) {}

    const QString &Path() const { return m_path; }

    // The saved settings, not validated; none when the file is missing, is not JSON of the
    // file's shape or names no known provider. A file that exists but cannot be read throws
    // Core::FileAccessException.
    std::optional<AssistantSettings> Load() const;

    // Validates (AssistantException ends it before anything is written), writes the file
    // safely (never in place) and gives the checked copy.
    AssistantSettings Save(const AssistantSettings &settings) const;

    // The file's members, or none when the bytes are not JSON of the file's shape.
    static std::optional<AssistantSettingsFile> Read(const QByteArray &bytes);
    // The settings a file's members give, or none when they name no known provider.
    static std::optional<AssistantSettings> SettingsOf(const AssistantSettingsFile &file);
    static QString Serialize(const AssistantSettings &checked);

private:
    QString m_path;
};

} // namespace Tarnwick::Assistant
