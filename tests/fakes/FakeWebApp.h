#pragma once

#include "fakes/FakeServer.h"

#include <QString>

namespace Tarnwick::Testing {

// A web app's health endpoint on loopback HTTPS. It answers its health path with a steady
// status; scripted answers (FakeServer::Script on HealthPath) go first, so "503 twice, then 200"
// or a hung probe is a few lines of a test.
class FakeWebApp : public FakeServer
{
public:
    static constexpr const char *HealthPath = "/health";

    explicit FakeWebApp(int steadyStatus = 200);
    ~FakeWebApp() override;

    void SetSteadyStatus(int status);

    // "127.0.0.1:PORT", what Resource Graph would give as the app's default host name.
    QString HostName() const;

    // The next `count` probes answer `status` before the steady status takes over.
    void ThenAnswer(int status, int count = 1);
    void ThenHang();
    void ThenRedirect(const std::string &location, int status = 302);
    std::size_t Probes() const { return Requests("GET", HealthPath).size(); }

private:
    std::atomic<int> m_steadyStatus;
};

} // namespace Tarnwick::Testing
