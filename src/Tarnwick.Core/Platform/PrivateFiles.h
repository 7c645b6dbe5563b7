#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace Tarnwick::Core {

// Files and folders that name vaults, secrets and the signed-in user: this user's alone,
// whatever the umask would allow, and never written through a link planted at their name.
class PrivateFiles
{
public:
    // Creates the folder and every missing folder above it, each new one 0700; folders that
    // already exist are left as they are. True when the folder exists afterwards.
    static bool MakeFolder(const QString &path);

    // Opens the file for writing (`how`: O_APPEND or O_TRUNC), created 0600; an existing file
    // is made 0600. None when it cannot be opened or the name is a symbolic link.
    static std::FILE *Open(const QString &path, int how);

    // Writes the whole file through Open with O_TRUNC; false when any step fails.
    static bool Write(const QString &path, const QByteArray &bytes);
};

} // namespace Tarnwick::Core
