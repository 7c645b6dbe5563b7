#pragma once

#include <QString>

#include <optional>

namespace Tarnwick::Core {

// The per-user data folder shared by the maker's desktop tools. Computed on each read, never
// created here: each writer creates what it needs below it.
class TarnwickPaths
{
public:
    static QString AppDataFolder();

    // The composition root (and the test harness) can put the folder elsewhere for the whole
    // process; std::nullopt goes back to the user's folder.
    static void SetAppDataFolderOverride(std::optional<QString> folder);
};

// The maker's help pages and support address.
class TarnwickLinks
{
public:
    static QString Help(const QString &topic);
    static QString SupportMail(const std::optional<QString> &subject);
};

} // namespace Tarnwick::Core
