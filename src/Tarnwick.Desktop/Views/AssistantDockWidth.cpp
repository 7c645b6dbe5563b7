#include "AssistantDockWidth.h"

#include "Tarnwick.Core/StoreFile.h"
#include "Tarnwick.Core/TarnwickPaths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace Tarnwick::Desktop {

QString AssistantDockWidth::File()
{
    return QDir(Core::TarnwickPaths::AppDataFolder()).filePath(QStringLiteral("assistant-dock.txt"));
}

double AssistantDockWidth::Parse(const QString &text)
{
    // A sign, digits with an optional point, an optional exponent: nothing else (no separators).
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch())
        return Default;
    bool ok = false;
    const double width = trimmed.toDouble(&ok);
    return ok && std::isfinite(width) && width >= Smallest ? width : Default;
}

double AssistantDockWidth::Load(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return Default;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Default;
    return Parse(QString::fromUtf8(bytes));
}

void AssistantDockWidth::Save(const QString &path, double width)
{
    const double rounded = std::nearbyint(width); // the default rounding mode: halves to even
    try {
        Core::StoreFile::Write(path, QString::number(static_cast<qint64>(rounded)));
    } catch (const std::exception &) {
        // The width holds until the application closes; the next start reads the old file.
    }
}

double AssistantDockWidth::Dragged(double width, double movement, double windowWidth, double roomKept)
{
    double next = std::max(Smallest, width - movement);
    if (windowWidth > 0)
        next = std::min(next, std::max(Smallest, windowWidth - roomKept));
    return next;
}

} // namespace Tarnwick::Desktop
