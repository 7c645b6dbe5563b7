#include "fakes/FakeWebApp.h"

namespace Tarnwick::Testing {

FakeWebApp::FakeWebApp(int steadyStatus) : m_steadyStatus(steadyStatus)
{
    Route("GET", HealthPath, [this](const httplib::Request &, httplib::Response &response) {
        response.status = m_steadyStatus.load();
        response.set_content(response.status < 300 ? "Healthy" : "Unhealthy", "text/plain");
    });
}

FakeWebApp::~FakeWebApp()
{
    // The route reads this object's members: no request may run while they go.
    Stop();
}

void FakeWebApp::SetSteadyStatus(int status)
{
    m_steadyStatus = status;
}

QString FakeWebApp::HostName() const
{
    return QStringLiteral("127.0.0.1:%1").arg(Port());
}

void FakeWebApp::ThenAnswer(int status, int count)
{
    for (int i = 0; i < count; ++i)
        Script("GET", HealthPath, FakeResponse(status, "Unhealthy", {}, "text/plain"));
}

void FakeWebApp::ThenHang()
{
    Script("GET", HealthPath, FakeResponse::Hang());
}

void FakeWebApp::ThenRedirect(const std::string &location, int status)
{
    Script("GET", HealthPath, FakeResponse::Redirect(status, location));
}

} // namespace Tarnwick::Testing
