#pragma once

#include "UpdateChecks.h"
#include "ScreenViewModel.h"

#include "Tarnwick.Core/Update/UpdateClient.h"

#include <QCoro/QCoroTask>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>
#include <stop_token>

namespace Tarnwick::Desktop {

// The update window's one check and its sentence.
class UpdateViewModel : public Tarnwick::Desktop::ScreenViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ Text NOTIFY textChanged)
    Q_PROPERTY(bool canDownload READ CanDownload NOTIFY canDownloadChanged)
    Q_PROPERTY(QString downloadPage READ DownloadPage CONSTANT)
    // Where the client comes from; set before the window opens. None: a client with all defaults.
    Q_PROPERTY(Tarnwick::Desktop::UpdateChecks *checks READ Checks WRITE SetChecks NOTIFY checksChanged)

public:
    // Over a client with all defaults. An address in TARNWICK_UPDATE_URL that the client
    // refuses becomes the window's sentence, and no check runs.
    explicit UpdateViewModel(QObject *parent = nullptr);
    explicit UpdateViewModel(std::shared_ptr<const Core::UpdateClient> client, QObject *parent = nullptr);
    ~UpdateViewModel() override;

    QString Text() const { return m_text; }
    bool CanDownload() const { return m_canDownload; }
    static QString DownloadPage();
    UpdateChecks *Checks() const { return m_checks; }
    void SetChecks(UpdateChecks *checks);

    // One check. A cancellation leaves the texts as they were and reaches the caller.
    QCoro::Task<void> CheckAsync(std::stop_token stop);

    static QString TextOf(const Core::UpdateCheckResult &result);

    // The window opened: one check under the view model's own cancellation, which
    // cancelCheck (the window closed) or the view model's end stops.
    Q_INVOKABLE void startCheck();
    Q_INVOKABLE void cancelCheck();

signals:
    void textChanged();
    void canDownloadChanged();
    void checksChanged();

private:
    void SetText(QString text);
    void SetCanDownload(bool canDownload);

    void UseClient(const std::function<std::shared_ptr<const Core::UpdateClient>()> &make);

    UpdateChecks *m_checks = nullptr;
    std::shared_ptr<const Core::UpdateClient> m_client;
    std::stop_source m_stop;
    bool m_started = false;
    QString m_text;
    bool m_canDownload = false;
};

} // namespace Tarnwick::Desktop
