#pragma once

#include "Tarnwick.Core/MakerInfo.h"

#include "Tarnwick.Core/Http/IHttpTransport.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>
#include <QUrl>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

namespace Tarnwick::Core {

// The update manifest: every member may be missing or null. Notes are read and not used.
struct UpdateAnswer
{
    std::optional<QString> Version;
    std::optional<QString> Date;
    std::optional<QString> Downloads;
    std::optional<QString> Notes;
};

struct UpdateCheckResult
{
    bool Ok = false;
    QString Running;               // the running version as the client holds it (may be "unknown")
    std::optional<QString> Latest; // the manifest's version text, unchanged
    std::optional<QDate> Date;     // the manifest's release day, when it reads as yyyy-MM-dd
    std::optional<QString> Downloads;
    bool IsNewer = false;
    std::optional<QString> Problem; // when not Ok: the whole sentence saying why

    bool operator==(const UpdateCheckResult &) const = default;
    QString ToString() const;
};

// Two to four dot-separated whole numbers. A missing build or revision counts lower than any
// present one (1.2 is older than 1.2.0).
class ReleaseVersion
{
public:
    static std::optional<ReleaseVersion> Parse(const QString &text);
    auto operator<=>(const ReleaseVersion &) const = default;

private:
    std::array<qint64, 4> m_parts{-1, -1, -1, -1};
};

// Asks the maker's download server, on the user's request only, whether a newer release exists.
// Reads one small manifest; never downloads or installs anything.
class UpdateClient
{
public:
    // Where the user downloads a release (the update window's Download button) and its host,
    // named in the problem sentences whatever address a client was given.
    static constexpr const char *DownloadPage = MakerInfo::DownloadPage;
    static QString DownloadHost();

    static constexpr std::chrono::seconds SharedClientTimeout{30};

    // Defaults: the process-wide 30-second client; TARNWICK_UPDATE_URL (read here) or the
    // built-in manifest address; RunningVersion(). A refused address fails with
    // std::invalid_argument.
    explicit UpdateClient(std::shared_ptr<Http::IHttpTransport> http = nullptr,
                          std::optional<QString> address = std::nullopt, std::optional<QString> running = std::nullopt);

    // Fails only with the caller's cancellation; every other outcome is a result.
    QCoro::Task<UpdateCheckResult> CheckAsync(std::stop_token stop) const;

    // An absolute https address, or http to this machine's loopback only; std::invalid_argument
    // for anything else.
    static QUrl AddressOf(const QString &text);

    // The build's product version up to its first "+"; "unknown" when there is none.
    static QString RunningVersion();
    static QString RunningVersionFrom(const QString &informational);

    // The manifest of a fetched answer; none for a JSON null. Throws for a body that is not
    // text in its declared character set or not a manifest.
    static std::optional<UpdateAnswer> ReadAnswer(const Http::HttpResponse &response);

    // "network" or "answer".
    static QString Describe(const QString &problem);
    UpdateCheckResult Fail(const QString &problem) const;

    const QUrl &Address() const { return m_address; }
    const QString &Running() const { return m_running; }

private:
    std::shared_ptr<Http::IHttpTransport> m_http;
    QUrl m_address;
    QString m_running;
};

} // namespace Tarnwick::Core
