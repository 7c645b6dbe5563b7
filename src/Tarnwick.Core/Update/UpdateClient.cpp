#include "UpdateClient.h"

#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"
#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Http/HttpClient.h"
#include "Tarnwick.Core/Http/HttpErrors.h"
#include "Tarnwick.Core/MakerInfo.h"
#include "Tarnwick.Core/Text/JsonMembers.h"

#include <QStringDecoder>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>

namespace Tarnwick::Core {

namespace {

const QString LogCategory = QStringLiteral("Update");

// The class name alone ("HttpRequestException"), for a log line that says what kind of failure
// it was without its message.
QString ShortTypeName(const std::exception &failure)
{
    const QString name = DiagnosticLog::TypeName(failure);
    const auto colons = name.lastIndexOf(QStringLiteral("::"));
    return colons < 0 ? name : name.mid(colons + 2);
}

bool IsWhite(QChar c)
{
    return c == QLatin1Char(' ') || (c.unicode() >= 0x09 && c.unicode() <= 0x0D);
}

// A non-negative whole number that fits in 32 bits, with white space around it and an optional
// leading plus sign.
std::optional<qint64> VersionPart(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && IsWhite(text[start]))
        ++start;
    while (end > start && IsWhite(text[end - 1]))
        --end;
    if (start < end && text[start] == QLatin1Char('+'))
        ++start;
    if (start == end)
        return std::nullopt;
    qint64 value = 0;
    for (qsizetype i = start; i < end; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > std::numeric_limits<qint32>::max())
            return std::nullopt;
    }
    return value;
}

std::optional<QDate> DayOf(const std::optional<QString> &text)
{
    if (!text || text->size() != 10 || text->at(4) != QLatin1Char('-') || text->at(7) != QLatin1Char('-'))
        return std::nullopt;
    for (qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text->at(i) < QLatin1Char('0') || text->at(i) > QLatin1Char('9'))
            return std::nullopt;
    }
    const QDate day(text->mid(0, 4).toInt(), text->mid(5, 2).toInt(), text->mid(8, 2).toInt());
    if (!day.isValid() || day.year() < 1)
        return std::nullopt;
    return day;
}

// A member of the manifest: a JSON string, or null / missing for none; anything else is a
// format error.
std::optional<QString> TextMember(const nlohmann::json &manifest, const char *name)
{
    return Text::StrictMemberText(manifest, name, [name] {
        return Error(QStringLiteral("The update manifest's \"%1\" is not a text.").arg(QLatin1String(name)));
    });
}

QByteArray CharsetOf(const Http::HttpResponse &response)
{
    const QByteArray type = response.Header("Content-Type").value_or(QByteArray());
    const auto parameters = type.split(';');
    for (qsizetype i = 1; i < parameters.size(); ++i) {
        const QByteArray parameter = parameters[i].trimmed();
        const auto equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return "utf-8";
}

UpdateCheckResult FailFor(const QString &running, const QString &problem)
{
    UpdateCheckResult result;
    result.Running = running;
    result.Problem = UpdateClient::Describe(problem);
    return result;
}

QString Optional(const std::optional<QString> &text)
{
    return text ? *text : QString();
}

} // namespace

QString UpdateCheckResult::ToString() const
{
    auto flag = [](bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); };
    return QStringLiteral("UpdateCheckResult { Ok = %1, Running = %2, Latest = %3, Date = %4, Downloads = %5, "
                          "IsNewer = %6, Problem = %7 }")
        .arg(flag(Ok), Running, Optional(Latest), Date ? Date->toString(Qt::ISODate) : QString(), Optional(Downloads),
             flag(IsNewer), Optional(Problem));
}

std::optional<ReleaseVersion> ReleaseVersion::Parse(const QString &text)
{
    const auto parts = QStringView(text).split(QLatin1Char('.'));
    if (parts.size() < 2 || parts.size() > 4)
        return std::nullopt;
    ReleaseVersion version;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const auto part = VersionPart(parts[i]);
        if (!part)
            return std::nullopt;
        version.m_parts[static_cast<std::size_t>(i)] = *part;
    }
    return version;
}

QString UpdateClient::DownloadHost()
{
    return QUrl(QString::fromLatin1(MakerInfo::UpdateManifestAddress)).host();
}

UpdateClient::UpdateClient(std::shared_ptr<Http::IHttpTransport> http, std::optional<QString> address,
                           std::optional<QString> running)
    : m_http(http ? std::move(http) : Http::SharedHttpClient(SharedClientTimeout))
{
    if (!address) {
        // On Windows an empty variable does not exist; take an empty one here as unset too.
        const QString fromEnvironment = qEnvironmentVariable("TARNWICK_UPDATE_URL");
        address = fromEnvironment.isEmpty() ? QString::fromLatin1(MakerInfo::UpdateManifestAddress) : fromEnvironment;
    }
    m_address = AddressOf(*address);
    m_running = running ? *running : RunningVersion();
}

QUrl UpdateClient::AddressOf(const QString &text)
{
    const QUrl address(text.trimmed(), QUrl::StrictMode);
    // Plain http only to this machine, where nobody on the way can change the answer.
    if (Http::IsSecureAddress(address))
        return address;
    throw std::invalid_argument(QStringLiteral("TARNWICK_UPDATE_URL must be an https:// address, such as %1.")
                                    .arg(QString::fromLatin1(MakerInfo::UpdateManifestAddress))
                                    .toStdString());
}

QString UpdateClient::RunningVersion()
{
#ifdef TARNWICK_VERSION
    return RunningVersionFrom(QStringLiteral(TARNWICK_VERSION));
#else
    return RunningVersionFrom(QString());
#endif
}

QString UpdateClient::RunningVersionFrom(const QString &informational)
{
    if (informational.trimmed().isEmpty())
        return QStringLiteral("unknown");
    const auto plus = informational.indexOf(QLatin1Char('+'));
    return plus < 0 ? informational : informational.left(plus);
}

std::optional<UpdateAnswer> UpdateClient::ReadAnswer(const Http::HttpResponse &response)
{
    QStringDecoder decoder(CharsetOf(response).constData());
    if (!decoder.isValid())
        throw Error(QStringLiteral("The update manifest is in a character set this program cannot read."));
    const QString text = decoder.decode(response.body);

    // Strict JSON: no comments, no trailing commas, nothing after the value.
    const nlohmann::json manifest = nlohmann::json::parse(text.toStdString(), nullptr, true, false);
    if (manifest.is_null())
        return std::nullopt;
    if (!manifest.is_object())
        throw Error(QStringLiteral("The update manifest is not a JSON object."));
    return UpdateAnswer{TextMember(manifest, "version"), TextMember(manifest, "date"),
                        TextMember(manifest, "downloads"), TextMember(manifest, "notes")};
}

QString UpdateClient::Describe(const QString &problem)
{
    const QString host = DownloadHost();
    const QString page = QString::fromLatin1(DownloadPage);
    if (problem == QLatin1String("network"))
        return QStringLiteral("%1 could not be reached. Check the connection, or see %2 in a browser.").arg(host, page);
    return QStringLiteral("%1 gave an answer Tarnwick could not read. See %2 in a browser.").arg(host, page);
}

UpdateCheckResult UpdateClient::Fail(const QString &problem) const
{
    return FailFor(m_running, problem);
}

QCoro::Task<UpdateCheckResult> UpdateClient::CheckAsync(std::stop_token stop) const
{
    // The client may be dropped while the request is under way.
    const std::shared_ptr<Http::IHttpTransport> http = m_http;
    const QString running = m_running;

    Http::HttpRequest request;
    request.url = m_address;
    request.SetHeader("Accept", "application/json");

    Http::HttpResponse response;
    try {
        response = co_await http->SendAsync(std::move(request), stop);
    } catch (const std::exception &failure) {
        const bool unreachable = dynamic_cast<const Http::HttpRequestException *>(&failure) ||
                                 dynamic_cast<const TimeoutException *>(&failure);
        if (stop.stop_requested())
            throw OperationCanceled();
        if (!unreachable)
            throw;
        DiagnosticLog::Write(LogCategory, QStringLiteral("GET version.json failed: ") + ShortTypeName(failure));
        co_return FailFor(running, QStringLiteral("network"));
    }

    DiagnosticLog::Write(LogCategory, QStringLiteral("GET version.json ") + QString::number(response.status));
    if (!response.IsSuccess())
        co_return FailFor(running, QStringLiteral("answer"));

    std::optional<UpdateAnswer> answer;
    try {
        answer = ReadAnswer(response);
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &) {
        co_return FailFor(running, QStringLiteral("answer"));
    }
    if (stop.stop_requested())
        throw OperationCanceled();
    if (!answer || !answer->Version || !ReleaseVersion::Parse(*answer->Version))
        co_return FailFor(running, QStringLiteral("answer"));

    const auto latest = ReleaseVersion::Parse(*answer->Version);
    const auto current = ReleaseVersion::Parse(running);

    UpdateCheckResult result;
    result.Ok = true;
    result.Running = running;
    result.Latest = answer->Version;
    result.Date = DayOf(answer->Date);
    result.Downloads = answer->Downloads;
    result.IsNewer = current && *current < *latest;
    co_return result;
}

} // namespace Tarnwick::Core
