#include "PrivateFiles.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tarnwick::Core {

bool PrivateFiles::MakeFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    QString built;
    for (const QString &part : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        built += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(built);
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(absolute).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::FILE *PrivateFiles::Open(const QString &path, int how)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | how, 0600);
    if (fd < 0)
        return nullptr;
    // A file left by an older run may be readable by others.
    if (::fchmod(fd, 0600) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE *file = ::fdopen(fd, (how & O_APPEND) ? "ab" : "wb");
    if (!file)
        ::close(fd);
    return file;
}

bool PrivateFiles::Write(const QString &path, const QByteArray &bytes)
{
    std::FILE *file = Open(path, O_TRUNC);
    if (!file)
        return false;
    const bool written =
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), file) == static_cast<size_t>(bytes.size());
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

} // namespace Tarnwick::Core
