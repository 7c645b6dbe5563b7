#pragma once

#include "fakes/FakeServer.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Tarnwick::Testing {

// The Log Analytics query API on loopback HTTPS: POST /v1/workspaces/{customer id}/query with a
// JSON body {"query": text}. Each workspace answers every query with the table set for it, in
// the service's positional shape (tables[0].columns[].name, rows[][] in column order), and every
// query text is kept as sent so that tests can compare it whole. Requests without a bearer token,
// with a body that is not such an object, or for an unknown workspace are refused with the
// service's error body. Anything else is scripted with FakeServer::Script on QueryPath.
class FakeLogAnalytics : public FakeServer
{
public:
    struct Query
    {
        std::string workspace; // the customer id in the address
        std::string text;
    };

    FakeLogAnalytics();
    ~FakeLogAnalytics() override;

    // The answer of every query to the workspace: columns by name (TimeGenerated is typed
    // datetime, the others string) and rows of cells in column order.
    void SetTable(const std::string &customerId, std::vector<std::string> columns, nlohmann::json rows);

    std::vector<Query> Queries() const;

    static std::string QueryPath(const std::string &customerId) { return "/v1/workspaces/" + customerId + "/query"; }
    // The body the service answers with for one table.
    static nlohmann::json Answer(const std::vector<std::string> &columns, const nlohmann::json &rows);
    // The service's error body.
    static std::string ErrorBody(const std::string &code, const std::string &message);

private:
    void Run(const httplib::Request &request, httplib::Response &response);

    mutable std::mutex m_mutex;
    std::map<std::string, nlohmann::json> m_answers; // customer id -> answer body
    std::vector<Query> m_queries;
};

} // namespace Tarnwick::Testing
