#include "UpdateViewModel.h"

#include "Tarnwick.Core/Async/Spawn.h"
#include "Tarnwick.Core/Errors.h"

#include <QLocale>
#include <QPointer>

#include <stdexcept>

namespace Tarnwick::Desktop {

namespace {

QString CheckingText()
{
    return QStringLiteral("Checking ") + Core::UpdateClient::DownloadHost() + QStringLiteral("...");
}

} // namespace

UpdateViewModel::UpdateViewModel(QObject *parent) : ScreenViewModel(parent), m_text(CheckingText())
{
    UseClient([] { return std::make_shared<const Core::UpdateClient>(); });
}

void UpdateViewModel::UseClient(const std::function<std::shared_ptr<const Core::UpdateClient>()> &make)
{
    try {
        m_client = make();
        SetText(CheckingText());
    } catch (const std::invalid_argument &refused) {
        // A bad TARNWICK_UPDATE_URL is the user's own setting: say so in the window.
        m_client.reset();
        SetText(QString::fromUtf8(refused.what()));
    }
}

void UpdateViewModel::SetChecks(UpdateChecks *checks)
{
    if (m_checks == checks || m_started)
        return;
    m_checks = checks;
    if (checks)
        UseClient([checks] { return checks->MakeClient(); });
    emit checksChanged();
}

UpdateViewModel::UpdateViewModel(std::shared_ptr<const Core::UpdateClient> client, QObject *parent)
    : ScreenViewModel(parent), m_client(std::move(client)), m_text(CheckingText())
{
}

UpdateViewModel::~UpdateViewModel()
{
    m_stop.request_stop();
}

QString UpdateViewModel::DownloadPage()
{
    return QString::fromLatin1(Core::UpdateClient::DownloadPage);
}

void UpdateViewModel::SetText(QString text)
{
    SetProperty(m_text, std::move(text), &UpdateViewModel::textChanged);
}

void UpdateViewModel::SetCanDownload(bool canDownload)
{
    SetProperty(m_canDownload, canDownload, &UpdateViewModel::canDownloadChanged);
}

QString UpdateViewModel::TextOf(const Core::UpdateCheckResult &result)
{
    if (!result.Ok)
        return result.Problem.value_or(QStringLiteral("The check for updates failed."));
    if (!result.IsNewer)
        return QStringLiteral("You have Tarnwick ") + result.Running + QStringLiteral(", the latest.");
    QString text = QStringLiteral("Tarnwick ") + result.Latest.value_or(QString()) + QStringLiteral(" is out");
    if (result.Date)
        text += QStringLiteral(", released ") + QLocale::c().toString(*result.Date, QStringLiteral("d MMMM yyyy"));
    return text + QStringLiteral(". You have ") + result.Running + QStringLiteral(".");
}

QCoro::Task<void> UpdateViewModel::CheckAsync(std::stop_token stop)
{
    const auto client = m_client;
    if (!client)
        co_return;
    QPointer<UpdateViewModel> self(this);
    SetIsBusy(true);
    try {
        const Core::UpdateCheckResult result = co_await client->CheckAsync(stop);
        if (!self)
            co_return;
        SetText(TextOf(result));
        SetCanDownload(result.IsNewer);
    } catch (...) {
        if (self)
            SetIsBusy(false);
        throw;
    }
    SetIsBusy(false);
}

void UpdateViewModel::startCheck()
{
    if (m_started)
        return;
    m_started = true;
    auto run = [](QPointer<UpdateViewModel> self, std::stop_token stop) -> QCoro::Task<void> {
        try {
            co_await self->CheckAsync(stop);
        } catch (const Core::OperationCanceled &) {
            // The window closed before the answer came: nothing more to show.
        }
    };
    Core::Async::spawn(run(QPointer<UpdateViewModel>(this), m_stop.get_token()), QStringLiteral("Update check"));
}

void UpdateViewModel::cancelCheck()
{
    m_stop.request_stop();
}

} // namespace Tarnwick::Desktop
