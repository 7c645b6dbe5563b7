#include "fakes/FakeLogAnalytics.h"

#include <stdexcept>

namespace Tarnwick::Testing {

namespace {

void Fail(httplib::Response &response, int status, const std::string &code, const std::string &message)
{
    response.status = status;
    response.set_content(FakeLogAnalytics::ErrorBody(code, message), "application/json");
}

} // namespace

FakeLogAnalytics::FakeLogAnalytics()
{
    Route("POST", "/v1/workspaces/([^/]+)/query",
          [this](const httplib::Request &request, httplib::Response &response) { Run(request, response); });
}

FakeLogAnalytics::~FakeLogAnalytics()
{
    // Handlers use this object's members: no request may run while they go.
    Stop();
}

void FakeLogAnalytics::SetTable(const std::string &customerId, std::vector<std::string> columns, nlohmann::json rows)
{
    // A list of pairs in braces turns into an object: catch it here rather than in a test's
    // puzzling empty result.
    if (!rows.is_array())
        throw std::invalid_argument("FakeLogAnalytics: the rows must be a JSON array (use nlohmann::json::array).");
    std::lock_guard lock(m_mutex);
    m_answers[customerId] = Answer(columns, rows);
}

std::vector<FakeLogAnalytics::Query> FakeLogAnalytics::Queries() const
{
    std::lock_guard lock(m_mutex);
    return m_queries;
}

nlohmann::json FakeLogAnalytics::Answer(const std::vector<std::string> &columns, const nlohmann::json &rows)
{
    nlohmann::json described = nlohmann::json::array();
    for (const auto &name : columns)
        described.push_back({{"name", name}, {"type", name == "TimeGenerated" ? "datetime" : "string"}});
    return {{"tables", nlohmann::json::array({{{"name", "PrimaryResult"}, {"columns", described}, {"rows", rows}}})}};
}

std::string FakeLogAnalytics::ErrorBody(const std::string &code, const std::string &message)
{
    return nlohmann::json{{"error", {{"code", code}, {"message", message}}}}.dump();
}

void FakeLogAnalytics::Run(const httplib::Request &request, httplib::Response &response)
{
    const std::string authorization = request.get_header_value("Authorization");
    if (authorization.rfind("Bearer ", 0) != 0 || authorization.size() <= 7)
        return Fail(response, 403, "InvalidTokenError", "The provided authentication is not valid for this resource.");
    const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("query") || !body["query"].is_string())
        return Fail(response, 400, "BadArgumentError", "The request had some invalid properties.");

    const std::string workspace = request.matches[1];
    std::lock_guard lock(m_mutex);
    m_queries.push_back({workspace, body["query"].get<std::string>()});
    const auto answer = m_answers.find(workspace);
    if (answer == m_answers.end())
        return Fail(response, 404, "WorkspaceNotFoundError", "The workspace could not be found.");
    response.set_content(answer->second.dump(), "application/json");
}

} // namespace Tarnwick::Testing
