#pragma once

#include "Tarnwick.Desktop/ViewModels/ObjectListModel.h"
#include "Tarnwick.Desktop/ViewModels/RelayCommand.h"
#include "Tarnwick.Desktop/ViewModels/ScreenViewModel.h"
#include "Tarnwick.Desktop/ViewModels/ViewModelBase.h"

#include "Tarnwick.Core/Azure/WebAppService.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

#include <chrono>
#include <optional>
#include <stop_token>
#include <vector>

namespace Tarnwick::KeyVault::Desktop {

class KeyVaultServices;
class AppsViewModel;
class AppGroupViewModel;

// One restart button of an entry: the production site or one of its slots.
class RestartTargetViewModel : public Tarnwick::Desktop::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the apps list.")
    Q_PROPERTY(QString label READ Label CONSTANT)
    Q_PROPERTY(QString buttonText READ ButtonText CONSTANT)
    Q_PROPERTY(QString tip READ Tip CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *restartCommand READ RestartCommand CONSTANT)

public:
    RestartTargetViewModel(Core::WebAppInfo app, AppGroupViewModel *group, AppsViewModel *owner,
                           QObject *parent = nullptr);

    const Core::WebAppInfo &App() const { return m_app; }
    // The slot's name, or "Production" for the site itself.
    QString Label() const;
    QString ButtonText() const { return QStringLiteral("Restart ") + Label(); }
    QString Tip() const { return m_app.DefaultHostName; }
    // For the entry's list of buttons.
    QString Name() const { return Label(); }
    Tarnwick::Desktop::AsyncRelayCommand *RestartCommand();

private:
    Core::WebAppInfo m_app;
    QPointer<AppGroupViewModel> m_group;
    QPointer<AppsViewModel> m_owner;
    Tarnwick::Desktop::AsyncRelayCommand *m_restartCommand = nullptr;
};

class RestartTargetListModel final : public Tarnwick::Desktop::ObjectListModel<RestartTargetViewModel>
{
    Q_OBJECT

public:
    explicit RestartTargetListModel(QObject *parent = nullptr) : ObjectListModel("target", parent) {}
};

// One site with its deployment slots, and the outcome of its last restart.
class AppGroupViewModel : public Tarnwick::Desktop::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the apps list.")
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QString description READ Description CONSTANT)
    Q_PROPERTY(QString placement READ Placement CONSTANT)
    Q_PROPERTY(QObject *targets READ TargetsModel CONSTANT)
    Q_PROPERTY(QVariant result READ ResultValue NOTIFY resultChanged)
    Q_PROPERTY(bool isRestarting READ IsRestarting NOTIFY isRestartingChanged)
    Q_PROPERTY(bool resultIsError READ ResultIsError NOTIFY resultIsErrorChanged)

public:
    // `apps` are the site's records in slot order, the production site first when listed.
    AppGroupViewModel(QString key, const std::vector<Core::WebAppInfo> &apps, AppsViewModel *owner,
                      QObject *parent = nullptr);

    // Which site this is: its resource id without a slot, in lower case.
    const QString &Key() const { return m_key; }
    QString Name() const { return m_name; }
    QString Description() const { return m_description; }
    QString Placement() const { return m_placement; }
    const std::vector<RestartTargetViewModel *> &Targets() const { return m_targets->Rows(); }
    RestartTargetListModel *TargetsModel() const { return m_targets; }
    const std::optional<QString> &Result() const { return m_result; }
    bool IsRestarting() const { return m_isRestarting; }
    bool ResultIsError() const { return m_resultIsError; }
    // What the filter matches: name, placement, region and the buttons' labels.
    QString SearchText() const;

    void SetResult(std::optional<QString> result, bool isError);
    void SetIsRestarting(bool restarting);

    // The site's key of one record: the resource id without "/slots/<slot>", in lower case, so
    // that same-named sites of other groups or subscriptions stay apart.
    static QString KeyOf(const Core::WebAppInfo &app);

signals:
    void resultChanged();
    void isRestartingChanged();
    void resultIsErrorChanged();

private:
    QVariant ResultValue() const { return Tarnwick::Desktop::NullableText(m_result); }

    QString m_key;
    QString m_name;
    QString m_region;
    QString m_description;
    QString m_placement;
    RestartTargetListModel *m_targets;
    std::optional<QString> m_result;
    bool m_isRestarting = false;
    bool m_resultIsError = false;
};

class AppGroupListModel final : public Tarnwick::Desktop::ObjectListModel<AppGroupViewModel>
{
    Q_OBJECT

public:
    static constexpr int MaxIncrementalRuns = 8;

    explicit AppGroupListModel(QObject *parent = nullptr) : ObjectListModel("group", parent) {}
};

// The Apps tab: the tenant's web and function apps, one entry per site with its slots; restarts
// one after a confirmation and waits for its health check.
class AppsViewModel : public Tarnwick::Desktop::ScreenViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main view model.")
    Q_PROPERTY(QObject *apps READ AppsModel CONSTANT)
    Q_PROPERTY(QString filter READ Filter WRITE SetFilter NOTIFY filterChanged)
    Q_PROPERTY(QString summary READ Summary NOTIFY summaryChanged)
    Q_PROPERTY(bool isLoaded READ IsLoaded NOTIFY isLoadedChanged)
    Q_PROPERTY(Tarnwick::Desktop::Command *refreshCommand READ RefreshCommand CONSTANT)

public:
    static constexpr std::chrono::milliseconds DefaultFirstWait = std::chrono::seconds(15);
    static constexpr std::chrono::milliseconds DefaultProbeInterval = std::chrono::seconds(5);
    static constexpr std::chrono::milliseconds HealthTimeout = std::chrono::minutes(3);

    // The health wait's pauses; an absent one takes its default.
    struct Timings
    {
        std::optional<std::chrono::milliseconds> firstWait;
        std::optional<std::chrono::milliseconds> probeInterval;
    };

    // Absent timings of the health wait take their defaults.
    explicit AppsViewModel(KeyVaultServices &services, std::optional<std::chrono::milliseconds> firstWait = {},
                           std::optional<std::chrono::milliseconds> probeInterval = {}, QObject *parent = nullptr);

    AppGroupListModel *AppsModel() const { return m_apps; }
    const std::vector<AppGroupViewModel *> &Apps() const { return m_apps->Rows(); }
    const std::vector<AppGroupViewModel *> &AllGroups() const { return m_all; }
    QString Filter() const { return m_filter; }
    void SetFilter(const QString &filter);
    QString Summary() const { return m_summary; }
    bool IsLoaded() const { return m_isLoaded; }

    Tarnwick::Desktop::AsyncRelayCommand *RefreshCommand();

    // Never fails: a failure ends in `error`; a load superseded by a newer one or by Clear
    // changes nothing.
    QCoro::Task<void> LoadAsync(std::stop_token stop = {});
    QCoro::Task<void> RefreshAsync() { return LoadAsync(); }
    // Empties the list and voids a load under way; the error stays.
    void Clear();
    // Asks, restarts the target and waits for its health; the outcome lands on the group.
    QCoro::Task<void> RestartAsync(AppGroupViewModel *group, RestartTargetViewModel *target);

    // The entry's text for a finished restart, and whether it reports a problem.
    static std::pair<QString, bool> Outcome(const Core::AppRestartReport &report);
    // Whole seconds, halves to the even neighbour.
    static int RoundSeconds(std::chrono::milliseconds elapsed);

signals:
    void filterChanged();
    void summaryChanged();
    void isLoadedChanged();

private:
    void SetSummary(const QString &summary);
    void SetIsLoaded(bool loaded);
    void ReplaceGroups(std::vector<Core::WebAppInfo> apps);
    void ApplyFilter(bool newList);
    bool IsListed(const AppGroupViewModel *group) const;

    KeyVaultServices &m_services;
    std::chrono::milliseconds m_firstWait;
    std::chrono::milliseconds m_probeInterval;
    std::vector<AppGroupViewModel *> m_all;
    // Entries whose restart runs: a reload keeps them in place of new ones for the same site.
    std::vector<QPointer<AppGroupViewModel>> m_restarting;
    // Entries of the list before the last one, kept until the view has let go of them.
    std::vector<QPointer<AppGroupViewModel>> m_retired;
    AppGroupListModel *m_apps;
    QString m_filter;
    QString m_summary;
    bool m_isLoaded = false;
    Tarnwick::Desktop::AsyncRelayCommand *m_refreshCommand = nullptr;
};

} // namespace Tarnwick::KeyVault::Desktop
