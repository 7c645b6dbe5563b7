#include "fakes/FakeAzureResourceManager.h"

#include <algorithm>
#include <cctype>

namespace Tarnwick::Testing {

namespace {

void Fail(httplib::Response &response, int status, const std::string &code, const std::string &message)
{
    response.status = status;
    response.set_content(FakeAzureResourceManager::ErrorBody(code, message), "application/json");
}

} // namespace

FakeAzureResourceManager::FakeAzureResourceManager()
{
    Route("POST", GraphPath,
          [this](const httplib::Request &request, httplib::Response &response) { Query(request, response); });
    Route("POST", "(/subscriptions/.+)/restart", [this](const httplib::Request &request, httplib::Response &response) {
        if (!Authorised(request, response, "2023-12-01"))
            return;
        const std::string id = request.matches[1];
        std::lock_guard lock(m_mutex);
        if (!m_sites.contains(id))
            return Fail(response, 404, "ResourceNotFound", "The Resource '" + id + "' was not found.");
        m_restarts.push_back(id);
        response.status = 200;
    });
    Route("GET", "(/subscriptions/.+)/config/web",
          [this](const httplib::Request &request, httplib::Response &response) {
              if (!Authorised(request, response, "2023-12-01"))
                  return;
              const std::string id = request.matches[1];
              std::lock_guard lock(m_mutex);
              const auto site = m_sites.find(id);
              if (site == m_sites.end())
                  return Fail(response, 404, "ResourceNotFound", "The Resource '" + id + "' was not found.");
              nlohmann::json properties = {{"numberOfWorkers", 1}, {"alwaysOn", false}};
              if (site->second)
                  properties["healthCheckPath"] = *site->second;
              const nlohmann::json body = {{"id", id + "/config/web"}, {"name", "web"}, {"properties", properties}};
              response.set_content(body.dump(), "application/json");
          });
    Route("GET", "(/subscriptions/.+)/providers/Microsoft\\.Insights/diagnosticSettings",
          [this](const httplib::Request &request, httplib::Response &response) {
              if (!Authorised(request, response, "2021-05-01-preview"))
                  return;
              const std::string id = request.matches[1];
              std::lock_guard lock(m_mutex);
              const auto settings = m_diagnosticSettings.find(id);
              if (settings == m_diagnosticSettings.end())
                  return Fail(response, 404, "ResourceNotFound", "The Resource '" + id + "' was not found.");
              response.set_content(nlohmann::json{{"value", settings->second}}.dump(), "application/json");
          });
    Route("GET",
          "/subscriptions/[^/]+/resource[Gg]roups/[^/]+/providers/Microsoft\\.OperationalInsights/workspaces/[^/]+",
          [this](const httplib::Request &request, httplib::Response &response) {
              if (!Authorised(request, response, "2023-09-01"))
                  return;
              const std::string id = request.path;
              std::lock_guard lock(m_mutex);
              const auto workspace = m_workspaces.find(id);
              if (workspace == m_workspaces.end())
                  return Fail(response, 404, "ResourceNotFound", "The Resource '" + id + "' was not found.");
              nlohmann::json properties = {
                  {"provisioningState", "Succeeded"}, {"customerId", nullptr}, {"retentionInDays", 30}};
              if (workspace->second)
                  properties["customerId"] = *workspace->second;
              const nlohmann::json body = {{"id", id},
                                           {"name", id.substr(id.rfind('/') + 1)},
                                           {"type", "Microsoft.OperationalInsights/workspaces"},
                                           {"properties", properties}};
              response.set_content(body.dump(), "application/json");
          });
}

FakeAzureResourceManager::~FakeAzureResourceManager()
{
    // Handlers use this object's members: no request may run while they go.
    Stop();
}

void FakeAzureResourceManager::SetRows(std::vector<nlohmann::json> rows)
{
    std::lock_guard lock(m_mutex);
    m_rows = std::move(rows);
}

void FakeAzureResourceManager::RepeatTokens(bool on)
{
    std::lock_guard lock(m_mutex);
    m_repeatTokens = on;
}

void FakeAzureResourceManager::AddSite(nlohmann::json row, std::optional<std::string> healthCheckPath)
{
    std::lock_guard lock(m_mutex);
    m_sites[row.at("id").get<std::string>()] = std::move(healthCheckPath);
    m_rows.push_back(std::move(row));
}

std::vector<std::string> FakeAzureResourceManager::Restarts() const
{
    std::lock_guard lock(m_mutex);
    return m_restarts;
}

void FakeAzureResourceManager::SetDiagnosticSettings(const std::string &resourceId, nlohmann::json settings)
{
    std::lock_guard lock(m_mutex);
    m_diagnosticSettings[resourceId] = std::move(settings);
}

void FakeAzureResourceManager::AddWorkspace(const std::string &workspaceId, std::optional<std::string> customerId)
{
    std::lock_guard lock(m_mutex);
    m_workspaces[workspaceId] = std::move(customerId);
}

nlohmann::json FakeAzureResourceManager::WorkspaceSetting(const std::string &name, const std::string &workspaceId)
{
    return {{"id", "/diagnosticSettings/" + name},
            {"name", name},
            {"properties",
             {{"workspaceId", workspaceId},
              {"logAnalyticsDestinationType", nullptr},
              {"logs", nlohmann::json::array({{{"category", "AuditEvent"}, {"enabled", true}}})}}}};
}

nlohmann::json FakeAzureResourceManager::StorageSetting(const std::string &name, const std::string &storageAccountId)
{
    return {{"id", "/diagnosticSettings/" + name},
            {"name", name},
            {"properties",
             {{"storageAccountId", storageAccountId},
              {"logs", nlohmann::json::array({{{"category", "AuditEvent"}, {"enabled", true}}})}}}};
}

std::string FakeAzureResourceManager::ErrorBody(const std::string &code, const std::string &message)
{
    return nlohmann::json{{"error", {{"code", code}, {"message", message}}}}.dump();
}

bool FakeAzureResourceManager::Authorised(const httplib::Request &request, httplib::Response &response,
                                          const char *apiVersion) const
{
    const std::string authorization = request.get_header_value("Authorization");
    if (authorization.rfind("Bearer ", 0) != 0 || authorization.size() <= 7) {
        Fail(response, 401, "AuthenticationFailed", "Authentication failed. The 'Authorization' header is missing.");
        return false;
    }
    if (request.get_param_value("api-version") != apiVersion) {
        Fail(response, 400, "InvalidApiVersionParameter",
             "The api-version '" + request.get_param_value("api-version") + "' is invalid.");
        return false;
    }
    return true;
}

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool IsSiteRow(const nlohmann::json &row)
{
    if (!row.is_object() || !row.contains("type") || !row["type"].is_string())
        return false;
    return Lower(row["type"].get<std::string>()).starts_with("microsoft.web/sites");
}

} // namespace

void FakeAzureResourceManager::Query(const httplib::Request &request, httplib::Response &response)
{
    if (!Authorised(request, response, "2022-10-01"))
        return;
    const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.contains("query") || !body["query"].is_string()) {
        return Fail(response, 400, "BadRequest", "Please provide below info when asking for support: the query.");
    }
    const nlohmann::json options = body.value("options", nlohmann::json::object());
    const auto top = options.value("$top", 1000);
    const std::string format = options.value("resultFormat", std::string("table"));
    if (format != "objectArray" || top <= 0)
        return Fail(response, 400, "BadRequest", "Unsupported options.");

    // A token is the offset of its page, so that a test can read which page was asked for.
    std::size_t offset = 0;
    std::string given;
    if (options.contains("$skipToken")) {
        given = options["$skipToken"].get<std::string>();
        offset = std::stoul(given.substr(given.find('-') + 1));
    }

    // A query for sites answers the site rows; any other query the rest (the vaults), so one
    // fake serves both lists.
    const bool forSites = Lower(body["query"].get<std::string>()).find("microsoft.web/sites") != std::string::npos;
    std::lock_guard lock(m_mutex);
    std::vector<const nlohmann::json *> rows;
    for (const nlohmann::json &row : m_rows) {
        if (IsSiteRow(row) == forSites)
            rows.push_back(&row);
    }
    nlohmann::json data = nlohmann::json::array();
    const std::size_t end = std::min(rows.size(), offset + static_cast<std::size_t>(top));
    for (std::size_t i = offset; i < end; ++i)
        data.push_back(*rows[i]);
    nlohmann::json page = {{"totalRecords", rows.size()},
                           {"count", data.size()},
                           {"data", data},
                           {"facets", nlohmann::json::array()},
                           {"resultTruncated", "false"}};
    if (m_repeatTokens)
        page["$skipToken"] = given.empty() ? std::string("offset-") + std::to_string(end) : given;
    else if (end < rows.size())
        page["$skipToken"] = "offset-" + std::to_string(end);
    response.set_content(page.dump(), "application/json");
}

} // namespace Tarnwick::Testing
