#include "AssistantImages.h"

#include "AssistantException.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <limits>

namespace Tarnwick::Assistant {

const std::vector<QString> &AssistantImages::MediaTypes()
{
    static const std::vector<QString> types{QStringLiteral("image/png"), QStringLiteral("image/jpeg"),
                                            QStringLiteral("image/gif"), QStringLiteral("image/webp")};
    return types;
}

void AssistantImages::Check(const std::optional<std::vector<AssistantImage>> &images)
{
    if (!images || images->empty())
        return;
    CheckCount(static_cast<std::int64_t>(images->size()));
    for (const AssistantImage &image : *images) {
        const auto &types = MediaTypes();
        const bool known = std::any_of(types.begin(), types.end(), [&](const QString &type) {
            return type.compare(image.MediaType, Qt::CaseInsensitive) == 0;
        });
        if (!known) {
            throw AssistantException(QStringLiteral("An image must be a PNG, JPEG, GIF or WebP, not ") +
                                     image.MediaType + QStringLiteral("."));
        }
        if (image.Data.trimmed().isEmpty() || !IsBase64(image.Data))
            throw AssistantException(QStringLiteral("An image's data is not base64."));
        CheckSize(BytesOf(image.Data));
    }
}

void AssistantImages::CheckCount(std::int64_t count)
{
    if (count > MaxCount) {
        throw AssistantException(
            QStringLiteral("A question can carry up to %1 images; this one has %2.").arg(MaxCount).arg(count));
    }
}

void AssistantImages::CheckSize(std::int64_t bytes)
{
    if (bytes > MaxBytes) {
        throw AssistantException(QStringLiteral("An image can be up to 4 MB; this one is ") + Megabytes(bytes) +
                                 QStringLiteral(" MB."));
    }
}

QByteArray AssistantImages::ReadFile(const QString &path)
{
    const QFileInfo info(path);
    // Tested before opening: opening a pipe waits for its writer. A missing file fails to open.
    if (info.exists() && !info.isFile())
        throw AssistantException(info.fileName() + QStringLiteral(" is not a regular file."));
    // Refused like any other image the checks turn down: a file can be gone by the time it is read
    // (a link to a removed file, a file removed after it was picked), which is no fault of the program.
    const auto unreadable = [&](const QFile &file) {
        return AssistantException(QStringLiteral("The image ") + info.fileName() +
                                  QStringLiteral(" could not be read: ") + file.errorString());
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable(file);
    // The size a file reports can be wrong (it may grow while it is read), so the read has its own bound.
    QByteArray bytes = file.read(MaxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw unreadable(file);
    return bytes;
}

std::int32_t AssistantImages::BytesOf(const QString &base64)
{
    const std::int64_t length = base64.size();
    std::int64_t bytes = length * 3 / 4;
    if (length > 1 && base64.endsWith(QLatin1String("==")))
        bytes -= 2;
    else if (base64.endsWith(QLatin1Char('=')))
        bytes -= 1;
    return static_cast<std::int32_t>(std::min<std::int64_t>(bytes, std::numeric_limits<std::int32_t>::max()));
}

QString AssistantImages::Megabytes(std::int64_t bytes)
{
    // Whole tenths first, so 1,250,000 bytes is 1.3 (the platform's printf would round to even).
    const std::int64_t tenths = (bytes + 50'000) / 100'000;
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(static_cast<qlonglong>(tenths / 10));
    if (tenths % 10 != 0)
        text += locale.decimalPoint() + locale.toString(static_cast<int>(tenths % 10));
    return text;
}

bool AssistantImages::IsBase64(const QString &text)
{
    qsizetype count = 0;
    int padding = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u' ' || u == u'\t' || u == u'\r' || u == u'\n')
            continue;
        if (u == u'=') {
            ++padding;
        } else {
            const bool alphabet = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
                                  u == u'+' || u == u'/';
            // A character after padding, or one outside the alphabet.
            if (!alphabet || padding > 0)
                return false;
        }
        ++count;
    }
    return count > 0 && count % 4 == 0 && padding <= 2;
}

} // namespace Tarnwick::Assistant
