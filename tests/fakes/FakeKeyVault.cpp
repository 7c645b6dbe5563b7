#include "fakes/FakeKeyVault.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <regex>

namespace Tarnwick::Testing {

namespace {

using nlohmann::json;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

void Answer(httplib::Response &response, int status, const json &body)
{
    response.status = status;
    response.set_content(body.dump(), "application/json; charset=utf-8");
}

void Fail(httplib::Response &response, int status, const std::string &code, const std::string &message,
          const std::string &inner = {})
{
    json error = {{"code", code}, {"message", message}};
    if (!inner.empty())
        error["innererror"] = {{"code", inner}};
    Answer(response, status, json{{"error", error}});
}

bool ValidName(const std::string &name)
{
    static const std::regex pattern("^[0-9A-Za-z-]{1,127}$");
    return std::regex_match(name, pattern);
}

} // namespace

FakeKeyVault::FakeKeyVault(std::string name, std::string tenant)
    : FakeServer(FakeServerOptions::Deferred()), m_name(std::move(name)), m_tenant(std::move(tenant)),
      m_clock(1767225600) // 2026-01-01T00:00:00Z
{
    for (const char *method : {"GET", "PUT", "POST", "DELETE", "PATCH"})
        Route(method, "/.*",
              [this](const httplib::Request &request, httplib::Response &response) { Handle(request, response); });
    Start();
}

FakeKeyVault::~FakeKeyVault()
{
    Stop();
}

QUrl FakeKeyVault::VaultUri() const
{
    return QUrl(BaseUrl() + QStringLiteral("/"));
}

std::string FakeKeyVault::Base() const
{
    return BaseUrl().toStdString();
}

FakeKeyVault::Secret *FakeKeyVault::Find(const std::string &name)
{
    const auto found = m_secrets.find(Lower(name));
    return found == m_secrets.end() ? nullptr : &found->second;
}

const FakeKeyVault::Secret *FakeKeyVault::Find(const std::string &name) const
{
    const auto found = m_secrets.find(Lower(name));
    return found == m_secrets.end() ? nullptr : &found->second;
}

std::string FakeKeyVault::AddVersionLocked(const std::string &name, const std::string &value,
                                           std::optional<std::string> contentType, bool enabled, bool managed)
{
    Secret &secret = m_secrets[Lower(name)];
    if (secret.name.empty())
        secret.name = name;
    secret.managed = secret.managed || managed;
    char id[33];
    std::snprintf(id, sizeof id, "%032llx", static_cast<unsigned long long>(m_nextVersion++ * 0x9e3779b97f4a7c15ULL));
    Version version;
    version.id = id;
    version.value = value;
    version.contentType = std::move(contentType);
    version.enabled = enabled;
    version.created = version.updated = ++m_clock;
    secret.versions.push_back(std::move(version));
    return id;
}

std::string FakeKeyVault::AddSecret(const std::string &name, const std::string &value,
                                    std::optional<std::string> contentType, bool enabled)
{
    std::lock_guard lock(m_state);
    return AddVersionLocked(name, value, std::move(contentType), enabled, false);
}

std::string FakeKeyVault::AddManagedSecret(const std::string &name, const std::string &value, std::string contentType)
{
    std::lock_guard lock(m_state);
    return AddVersionLocked(name, value, std::move(contentType), true, true);
}

void FakeKeyVault::SetEnabled(const std::string &name, const std::string &version, bool enabled)
{
    std::lock_guard lock(m_state);
    if (Secret *secret = Find(name)) {
        for (Version &v : secret->versions) {
            if (v.id == version || (version.empty() && &v == &secret->versions.back()))
                v.enabled = enabled;
        }
    }
}

void FakeKeyVault::SetTimes(const std::string &name, std::optional<std::int64_t> updated,
                            std::optional<std::int64_t> expires)
{
    std::lock_guard lock(m_state);
    if (Secret *secret = Find(name); secret && !secret->versions.empty()) {
        if (updated)
            secret->versions.back().updated = *updated;
        secret->versions.back().expires = expires;
    }
}

void FakeKeyVault::Delete(const std::string &name)
{
    std::lock_guard lock(m_state);
    if (Secret *secret = Find(name)) {
        secret->deleted = true;
        secret->deletePollsLeft = 0;
        secret->deletedOn = ++m_clock;
        secret->purgeOn = secret->deletedOn + 90 * 24 * 3600;
    }
}

void FakeKeyVault::DenyAll(bool deny)
{
    std::lock_guard lock(m_state);
    m_denyAll = deny;
}

void FakeKeyVault::Deny(const std::string &permission, bool deny)
{
    std::lock_guard lock(m_state);
    if (deny)
        m_denied.insert(permission);
    else
        m_denied.erase(permission);
}

void FakeKeyVault::DenyRead(const std::string &name)
{
    std::lock_guard lock(m_state);
    if (Secret *secret = Find(name))
        secret->denyRead = true;
}

void FakeKeyVault::SetFirewall(bool on, std::string clientAddress)
{
    std::lock_guard lock(m_state);
    m_firewall = on;
    m_clientAddress = std::move(clientAddress);
}

void FakeKeyVault::SetDeleteVisibleAfterPolls(int polls)
{
    std::lock_guard lock(m_state);
    m_deletePolls = polls;
}

void FakeKeyVault::SetRecoverVisibleAfterPolls(int polls)
{
    std::lock_guard lock(m_state);
    m_recoverPolls = polls;
}

void FakeKeyVault::SetPageSize(int size)
{
    std::lock_guard lock(m_state);
    m_pageSize = std::max(1, size);
}

void FakeKeyVault::SetEmptyFirstPage(bool on)
{
    std::lock_guard lock(m_state);
    m_emptyFirstPage = on;
}

void FakeKeyVault::RequireTokenContaining(std::string text)
{
    std::lock_guard lock(m_state);
    m_tokenText = std::move(text);
}

void FakeKeyVault::QueueFault(FakeResponse answer)
{
    std::lock_guard lock(m_state);
    m_faults.push_back(std::move(answer));
}

FakeResponse FakeKeyVault::TooManyRequests(std::optional<int> retryAfterSeconds)
{
    FakeHeaders headers;
    if (retryAfterSeconds)
        headers.emplace_back("Retry-After", std::to_string(*retryAfterSeconds));
    return FakeResponse(429,
                        json{{"error",
                              {{"code", "Throttled"},
                               {"message", "Request was not processed because too many requests were received."}}}}
                            .dump(),
                        std::move(headers));
}

FakeResponse FakeKeyVault::Unavailable()
{
    return FakeResponse(
        503, json{{"error", {{"code", "ServiceUnavailable"}, {"message", "The service is unavailable."}}}}.dump());
}

std::vector<std::string> FakeKeyVault::Versions(const std::string &name) const
{
    std::lock_guard lock(m_state);
    std::vector<std::string> ids;
    if (const Secret *secret = Find(name)) {
        for (const Version &v : secret->versions)
            ids.push_back(v.id);
    }
    return ids;
}

std::optional<std::string> FakeKeyVault::CurrentValue(const std::string &name) const
{
    std::lock_guard lock(m_state);
    const Secret *secret = Find(name);
    if (!secret || secret->deleted || secret->versions.empty())
        return std::nullopt;
    return secret->versions.back().value;
}

std::optional<std::string> FakeKeyVault::ContentType(const std::string &name, const std::string &version) const
{
    std::lock_guard lock(m_state);
    const Secret *secret = Find(name);
    if (!secret)
        return std::nullopt;
    for (const Version &v : secret->versions) {
        if (v.id == version || (version.empty() && &v == &secret->versions.back()))
            return v.contentType;
    }
    return std::nullopt;
}

bool FakeKeyVault::IsDeleted(const std::string &name) const
{
    std::lock_guard lock(m_state);
    const Secret *secret = Find(name);
    return secret && secret->deleted;
}

bool FakeKeyVault::Exists(const std::string &name) const
{
    std::lock_guard lock(m_state);
    const Secret *secret = Find(name);
    return secret && !secret->deleted;
}

int FakeKeyVault::ChallengeCount() const
{
    std::lock_guard lock(m_state);
    return m_challenges;
}

int FakeKeyVault::PurgeAttempts() const
{
    int count = 0;
    for (const FakeRequest &request : Requests()) {
        if (request.method == "DELETE" && request.path.rfind("/deletedsecrets/", 0) == 0)
            ++count;
    }
    return count;
}

void FakeKeyVault::Page(const httplib::Request &request, httplib::Response &response, const std::string &path,
                        std::size_t count, const std::function<json(std::size_t)> &itemAt)
{
    const std::string link = Base() + path + "?api-version=" + ApiVersion + "&$skiptoken=";
    json page = {{"value", json::array()}};
    if (!request.has_param("$skiptoken") && m_emptyFirstPage) {
        page["nextLink"] = link + "0";
        return Answer(response, 200, page);
    }
    const std::size_t start = request.has_param("$skiptoken")
                                  ? static_cast<std::size_t>(std::stoul(request.get_param_value("$skiptoken")))
                                  : 0;
    // Only this page's items are written out: the latency a test sets should be the page's cost,
    // not that of serialising the whole listing again for every page.
    const std::size_t end = std::min(count, start + static_cast<std::size_t>(m_pageSize));
    for (std::size_t i = start; i < end; ++i)
        page["value"].push_back(itemAt(i));
    page["nextLink"] = end < count ? json(link + std::to_string(end)) : json(nullptr);
    Answer(response, 200, page);
}

void FakeKeyVault::Handle(const httplib::Request &request, httplib::Response &response)
{
    std::lock_guard lock(m_state);
    const std::string base = Base();

    if (request.get_param_value("api-version") != ApiVersion)
        return Fail(response, 400, "BadParameter",
                    "The specified version (" + request.get_param_value("api-version") + ") is not recognized.");

    const std::string authorization = request.get_header_value("Authorization");
    const bool bearer = authorization.rfind("Bearer ", 0) == 0 && authorization.size() > 7;
    if (!bearer || (!m_tokenText.empty() && authorization.find(m_tokenText) == std::string::npos)) {
        ++m_challenges;
        response.status = 401;
        response.set_header("WWW-Authenticate", "Bearer authorization=\"https://login.microsoftonline.com/" + m_tenant +
                                                    "\", resource=\"" + Resource + "\"");
        response.set_content(
            json{{"error",
                  {{"code", "Unauthorized"}, {"message", "AKV10000: Request is missing a Bearer or PoP token."}}}}
                .dump(),
            "application/json; charset=utf-8");
        return;
    }

    if (!m_faults.empty()) {
        const FakeResponse fault = std::move(m_faults.front());
        m_faults.pop_front();
        return Apply(fault, response);
    }
    if (m_firewall)
        return Fail(response, 403, "Forbidden",
                    "Client address is not authorized and caller is not a trusted service.\r\nClient address: " +
                        m_clientAddress + "\r\nCaller: appid=00000000-0000-0000-0000-000000000000\r\nVault: " + m_name +
                        ";location=westeurope",
                    "ForbiddenByFirewall");

    const auto denied = [&](const std::string &operation) {
        Fail(response, 403, "Forbidden",
             "The user, group or application 'appid=00000000-0000-0000-0000-000000000000' does not have secrets " +
                 operation + " permission on key vault '" + m_name + ";location=westeurope'.",
             "AccessDenied");
    };
    const auto refused = [&](const std::string &permission) {
        if (!m_denyAll && !m_denied.count(permission))
            return false;
        denied(permission);
        return true;
    };

    const auto attributes = [](const Version &v) {
        json a = {{"enabled", v.enabled},
                  {"created", v.created},
                  {"updated", v.updated},
                  {"recoveryLevel", "Recoverable+Purgeable"},
                  {"recoverableDays", 90}};
        if (v.expires)
            a["exp"] = *v.expires;
        return a;
    };
    const auto item = [&](const Secret &s, const Version &v, bool withVersion) {
        json j = {{"id", base + "/secrets/" + s.name + (withVersion ? "/" + v.id : "")}, {"attributes", attributes(v)}};
        if (v.contentType)
            j["contentType"] = *v.contentType;
        if (s.managed)
            j["managed"] = true;
        return j;
    };
    const auto bundle = [&](const Secret &s, const Version &v, bool withValue) {
        json j = item(s, v, true);
        if (withValue)
            j["value"] = v.value;
        return j;
    };
    const auto deletedItem = [&](const Secret &s, bool withValue) {
        json j = withValue ? bundle(s, s.versions.back(), true) : item(s, s.versions.back(), false);
        j["recoveryId"] = base + "/deletedsecrets/" + s.name;
        j["deletedDate"] = s.deletedOn;
        j["scheduledPurgeDate"] = s.purgeOn;
        return j;
    };
    const auto notFound = [&](const std::string &what) {
        Fail(response, 404, "SecretNotFound",
             "A secret with (name/id) " + what +
                 " was not found in this key vault. If you recently deleted this secret you may be able to "
                 "recover it using the correct recovery command.");
    };
    // Visible to reads: present and not waiting for its recovery to show.
    const auto visible = [](const Secret *s) { return s && !s->deleted && s->recoverPollsLeft == 0; };

    std::smatch m;
    const std::string &path = request.path;
    const std::string &method = request.method;
    static const std::regex secretsList("^/secrets/?$");
    static const std::regex versionsList("^/secrets/([^/]+)/versions/?$");
    static const std::regex oneSecret("^/secrets/([^/]+)(?:/([^/]*))?$");
    static const std::regex deletedList("^/deletedsecrets/?$");
    static const std::regex oneDeleted("^/deletedsecrets/([^/]+)/?$");
    static const std::regex recover("^/deletedsecrets/([^/]+)/recover/?$");

    if (method == "GET" && std::regex_match(path, secretsList)) {
        if (refused("list"))
            return;
        std::vector<const Secret *> listed;
        for (const auto &[key, s] : m_secrets) {
            if (visible(&s) && !s.versions.empty())
                listed.push_back(&s);
        }
        return Page(request, response, "/secrets", listed.size(),
                    [&](std::size_t i) { return item(*listed[i], listed[i]->versions.back(), false); });
    }
    if (method == "GET" && std::regex_match(path, m, versionsList)) {
        if (refused("list"))
            return;
        const Secret *s = Find(m[1]);
        if (!visible(s))
            return notFound(m[1]);
        return Page(request, response, "/secrets/" + std::string(m[1]) + "/versions", s->versions.size(),
                    [&](std::size_t i) { return item(*s, s->versions[i], true); });
    }
    if (method == "GET" && std::regex_match(path, m, oneSecret)) {
        if (refused("get"))
            return;
        Secret *s = Find(m[1]);
        if (s && !s->deleted && s->recoverPollsLeft > 0 && !m[2].matched) {
            --s->recoverPollsLeft;
            return notFound(m[1]);
        }
        if (!visible(s))
            return notFound(m[1]);
        const std::string version = m[2].matched ? std::string(m[2]) : std::string();
        const Version *chosen = version.empty() ? &s->versions.back() : nullptr;
        for (const Version &v : s->versions) {
            if (v.id == version)
                chosen = &v;
        }
        if (!chosen)
            return notFound(std::string(m[1]) + "/" + version);
        if (s->denyRead)
            return denied("get");
        if (!chosen->enabled)
            return Fail(response, 403, "Forbidden", "Operation get is not allowed on a disabled secret.",
                        "SecretDisabled");
        return Answer(response, 200, bundle(*s, *chosen, true));
    }
    if (method == "PUT" && std::regex_match(path, m, oneSecret) && !m[2].matched) {
        if (refused("set"))
            return;
        const std::string name = m[1];
        if (!ValidName(name))
            return Fail(response, 400, "BadParameter", "The request URI contains an invalid name: " + name);
        const auto body = json::parse(request.body, nullptr, false);
        if (!body.is_object() || !body.contains("value") || !body["value"].is_string())
            return Fail(response, 400, "BadParameter", "Property value is required.");
        if (Secret *s = Find(name)) {
            if (s->deleted)
                return Fail(response, 409, "Conflict",
                            "Secret " + name +
                                " is currently in a deleted but recoverable state, and its name cannot be reused; "
                                "in this state, the secret can only be recovered or purged.",
                            "ObjectIsDeletedButRecoverable");
            if (s->recoverPollsLeft > 0)
                return Fail(response, 409, "Conflict", "Secret " + name + " is currently being recovered.",
                            "ObjectIsBeingRecovered");
        }
        std::optional<std::string> contentType;
        if (body.contains("contentType") && body["contentType"].is_string())
            contentType = body["contentType"].get<std::string>();
        AddVersionLocked(name, body["value"].get<std::string>(), contentType, true, false);
        const Secret *s = Find(name);
        return Answer(response, 200, bundle(*s, s->versions.back(), true));
    }
    if (method == "DELETE" && std::regex_match(path, m, oneSecret) && !m[2].matched) {
        if (refused("delete"))
            return;
        Secret *s = Find(m[1]);
        if (!visible(s))
            return notFound(m[1]);
        s->deleted = true;
        s->deletePollsLeft = m_deletePolls;
        s->deletedOn = ++m_clock;
        s->purgeOn = s->deletedOn + 90 * 24 * 3600;
        return Answer(response, 200, deletedItem(*s, false));
    }
    if (method == "GET" && std::regex_match(path, deletedList)) {
        if (refused("list"))
            return;
        std::vector<const Secret *> listed;
        for (const auto &[key, s] : m_secrets) {
            if (s.deleted && s.deletePollsLeft == 0)
                listed.push_back(&s);
        }
        return Page(request, response, "/deletedsecrets", listed.size(),
                    [&](std::size_t i) { return deletedItem(*listed[i], false); });
    }
    if (method == "GET" && std::regex_match(path, m, oneDeleted)) {
        if (refused("get"))
            return;
        Secret *s = Find(m[1]);
        if (!s || !s->deleted)
            return Fail(response, 404, "SecretNotFound", "Deleted Secret not found: " + std::string(m[1]));
        if (s->deletePollsLeft > 0) {
            --s->deletePollsLeft;
            return Fail(response, 404, "SecretNotFound", "Deleted Secret not found: " + std::string(m[1]));
        }
        return Answer(response, 200, deletedItem(*s, true));
    }
    if (method == "POST" && std::regex_match(path, m, recover)) {
        if (refused("recover"))
            return;
        Secret *s = Find(m[1]);
        if (!s || !s->deleted)
            return Fail(response, 404, "SecretNotFound", "Deleted Secret not found: " + std::string(m[1]));
        s->deleted = false;
        s->deletePollsLeft = 0;
        s->recoverPollsLeft = m_recoverPolls;
        return Answer(response, 200, bundle(*s, s->versions.back(), false));
    }
    if (method == "DELETE" && std::regex_match(path, oneDeleted))
        return Fail(response, 400, "NotSupported", "This vault never purges.");
    Fail(response, 400, "BadParameter", "Unknown operation " + method + " " + path);
}

} // namespace Tarnwick::Testing
