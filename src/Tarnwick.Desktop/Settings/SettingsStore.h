#pragma once

#include "DesktopSettings.h"

#include "Tarnwick.Core/Errors.h"

#include <QObject>
#include <QString>

namespace Tarnwick::Desktop {

// The settings file cannot be opened or read (locked, refused access): not a damaged file.
class SettingsReadException : public Core::Error
{
public:
    using Core::Error::Error;
};

// The one reader and writer of desktop.json.
class SettingsStore : public QObject
{
    Q_OBJECT

public:
    explicit SettingsStore(QString path, QObject *parent = nullptr);

    const QString &Path() const { return m_path; }
    const DesktopSettings &Current() const { return m_current; }
    void SetCurrent(DesktopSettings settings) { m_current = std::move(settings); }

    // The file's settings: the defaults when it is missing or holds null; a damaged file is
    // copied aside with ".damaged" and gives the defaults. Throws SettingsReadException when
    // the file exists but cannot be read. Does not change Current.
    DesktopSettings Load() const;

    // Load for the start of the program, which has nothing that could show a failure yet: an
    // unreadable file gives the defaults and a log line, and stays untouched until a save.
    DesktopSettings LoadAtStart() const;

    // Writes the settings safely, then makes them Current, then announces `changed` (even for
    // equal settings). A failed write throws FileAccessException and changes nothing.
    void Save(const DesktopSettings &settings);

    // The file's exact text for the settings.
    static QString Serialize(const DesktopSettings &settings);
    // The settings of a text; std::nullopt for a damaged one.
    static std::optional<DesktopSettings> Parse(const QByteArray &bytes);

signals:
    void changed();

private:
    QString m_path;
    DesktopSettings m_current;
};

} // namespace Tarnwick::Desktop
