#include "StoreFile.h"

#include "Tarnwick.Core/Platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Tarnwick::Core {

namespace {

[[noreturn]] void Fail(const QString &path, int error)
{
    if (error == EACCES || error == EPERM || error == EROFS)
        throw FileAccessException(QStringLiteral("Access to the path '%1' is denied.").arg(path));
    throw FileAccessException(
        QStringLiteral("Could not write '%1': %2.").arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

void WriteAll(const QString &temporary, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(temporary);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        Fail(temporary, errno);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            Fail(temporary, error);
        }
        done += n;
    }
    // The rename below is only safe once the bytes are on disk.
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        Fail(temporary, error);
    }
    if (::close(fd) != 0)
        Fail(temporary, errno);
}

} // namespace

void StoreFile::Write(const QString &path, const QString &text)
{
    const QString folder = QFileInfo(path).path();
    if (!folder.isEmpty() && !PrivateFiles::MakeFolder(folder))
        throw FileAccessException(QStringLiteral("Could not create the folder '%1'.").arg(folder));
    const QString temporary =
        path + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
    try {
        WriteAll(temporary, text.toUtf8());
        if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
            Fail(path, errno);
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    QFile::remove(temporary);
}

void StoreFile::KeepDamaged(const QString &path)
{
    const QString copy = path + QStringLiteral(".damaged");
    QFile::remove(copy);
    QFile::copy(path, copy);
}

} // namespace Tarnwick::Core
