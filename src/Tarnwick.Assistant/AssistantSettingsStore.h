#pragma once

#include "AssistantSettings.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Tarnwick::Assistant {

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

    static std::optional<AssistantSettings> Parse(const QByteArray &bytes);
    static QString Serialize(const AssistantSettings &checked);

private:
    QString m_path;
};

} // namespace Tarnwick::Assistant
