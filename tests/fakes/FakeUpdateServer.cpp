#include "fakes/FakeUpdateServer.h"

#include <nlohmann/json.hpp>

namespace Tarnwick::Testing {

namespace {

FakeServerOptions Deferred(FakeServerOptions options)
{
    options.startNow = false;
    return options;
}

} // namespace

FakeUpdateServer::FakeUpdateServer(FakeServerOptions options) : FakeServer(Deferred(options))
{
    Route("GET", ".*", [this](const httplib::Request &request, httplib::Response &response) {
        std::optional<FakeResponse> answer;
        {
            std::lock_guard lock(m_tableGate);
            if (const auto found = m_table.find(request.path); found != m_table.end())
                answer = found->second;
        }
        if (!answer) {
            response.status = 404;
            response.set_content("not published", "text/plain");
            return;
        }
        if (answer->delay.count() > 0 && !Sleep(answer->delay))
            return;
        if (answer->hang && !Hang())
            return;
        Apply(*answer, response);
    });
    if (options.startNow)
        Start();
}

void FakeUpdateServer::Publish(const std::string &path, FakeResponse answer)
{
    std::lock_guard lock(m_tableGate);
    m_table.insert_or_assign(path, std::move(answer));
}

std::string FakeUpdateServer::Manifest(const std::string &version, const std::string &date,
                                       const std::string &downloads)
{
    nlohmann::json manifest = nlohmann::json::object();
    if (!version.empty())
        manifest["version"] = version;
    if (!date.empty())
        manifest["date"] = date;
    if (!downloads.empty())
        manifest["downloads"] = downloads;
    manifest["notes"] = "Fixes.";
    return manifest.dump();
}

} // namespace Tarnwick::Testing
