#pragma once

#include "fakes/FakeServer.h"

#include <map>
#include <mutex>
#include <string>

namespace Tarnwick::Testing {

// The maker's download server: a table of published answers by path (a manifest, an error
// status, a hang), each answered to every GET of its path; other paths answer 404. HTTPS by
// default, plain HTTP with FakeServerOptions::Plain().
class FakeUpdateServer : public FakeServer
{
public:
    explicit FakeUpdateServer(FakeServerOptions options = {});

    void Publish(const std::string &path, FakeResponse answer);

    // A manifest body with the members given (an empty text leaves a member out).
    static std::string Manifest(const std::string &version, const std::string &date = {},
                                const std::string &downloads = {});

private:
    mutable std::mutex m_tableGate;
    std::map<std::string, FakeResponse> m_table;
};

} // namespace Tarnwick::Testing
