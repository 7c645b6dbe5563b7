#pragma once

#include <QString>

#include <optional>

class QWindow;

namespace Tarnwick::Desktop {

class SettingsStore;

// Turns the diagnostics log on and off from the settings.
class DiagnosticsSwitch
{
public:
    // Applies the store's setting now and after every save, always with the folder.
    static void Follow(SettingsStore &store, const std::optional<QString> &folder = std::nullopt);

    // On turns the log on. Off turns it off only when TARNWICK_DIAGNOSTICS does not ask for it.
    static void Apply(bool on, const std::optional<QString> &folder = std::nullopt);
};

// The logs folder, for the user to open.
class LogsFolder
{
public:
    static QString Path();
    // Creates the folder when missing (a failure is ignored) and opens it in the file browser.
    // Does nothing without a window.
    static void Open(QWindow *window);
};

} // namespace Tarnwick::Desktop
