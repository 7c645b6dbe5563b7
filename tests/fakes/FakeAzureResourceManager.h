#pragma once

#include "fakes/FakeServer.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Tarnwick::Testing {

// Resource Manager and Resource Graph on loopback HTTPS. Resource Graph pages the rows it holds
// by "$top" with "$skipToken"; sites answer restart and their web configuration; resources
// answer their diagnostic settings and Log Analytics workspaces their own record. Requests
// without a bearer token or with the wrong api-version are refused with Azure's error body.
// A query for sites answers the site rows, any other query the other rows.
// Anything else (failures, a hung answer) is scripted with FakeServer::Script on GraphPath or a
// site's path.
class FakeAzureResourceManager : public FakeServer
{
public:
    static constexpr const char *GraphPath = "/providers/Microsoft.ResourceGraph/resources";

    FakeAzureResourceManager();
    ~FakeAzureResourceManager() override;

    // Rows that every query answers with, in this order.
    void SetRows(std::vector<nlohmann::json> rows);
    // Answer every page with the token that asked for it (a service fault that would loop).
    void RepeatTokens(bool on = true);

    // A site or slot: its Resource Graph row (with "id") and its configured health check path
    // (none: the configuration has no such member).
    void AddSite(nlohmann::json row, std::optional<std::string> healthCheckPath = std::nullopt);
    // Resource ids restarted, in order.
    std::vector<std::string> Restarts() const;

    // The diagnostic settings of a resource (a vault), as the "value" list of the answer. A
    // resource without any is answered 404, as Resource Manager answers for an unknown one.
    void SetDiagnosticSettings(const std::string &resourceId, nlohmann::json settings);
    // A Log Analytics workspace; none: its customer id is null.
    void AddWorkspace(const std::string &workspaceId, std::optional<std::string> customerId);

    // One diagnostic setting that sends the audit logs to a workspace, or only to a storage account.
    static nlohmann::json WorkspaceSetting(const std::string &name, const std::string &workspaceId);
    static nlohmann::json StorageSetting(const std::string &name, const std::string &storageAccountId);
    // The path of a resource's diagnostic settings, as scripts name it.
    static std::string DiagnosticSettingsPath(const std::string &resourceId)
    {
        return resourceId + "/providers/Microsoft.Insights/diagnosticSettings";
    }

    // Azure's standard error body.
    static std::string ErrorBody(const std::string &code, const std::string &message);
    // The path of a resource id's sub-resource, as scripts name it.
    static std::string SitePath(const std::string &resourceId, const std::string &suffix)
    {
        return resourceId + suffix;
    }

private:
    void Query(const httplib::Request &request, httplib::Response &response);
    bool Authorised(const httplib::Request &request, httplib::Response &response, const char *apiVersion) const;

    mutable std::mutex m_mutex;
    std::vector<nlohmann::json> m_rows;
    bool m_repeatTokens = false;
    std::map<std::string, std::optional<std::string>> m_sites; // resource id -> health check path
    std::vector<std::string> m_restarts;
    std::map<std::string, nlohmann::json> m_diagnosticSettings;     // resource id -> settings
    std::map<std::string, std::optional<std::string>> m_workspaces; // workspace id -> customer id
};

} // namespace Tarnwick::Testing
