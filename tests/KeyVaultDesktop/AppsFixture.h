#pragma once

#include "DialogsFixture.h"

#include "support/ScriptedTransport.h"
#include "support/StubCredential.h"

#include "Tarnwick.Core/Async/CompletionEvent.h"
#include "Tarnwick.Core/Azure/IResourceGraphService.h"
#include "Tarnwick.Core/Azure/WebAppService.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace Tarnwick::Testing {

// Resource Graph's web-app rows. Each query answers the rows (or the failure) set when it was
// asked; a held query waits until released, so tests decide the order in which loads answer.
class AppsGraph final : public Core::IResourceGraphService
{
public:
    QCoro::Task<std::vector<nlohmann::json>> QueryAsync(QString query, std::optional<QString> tenantId,
                                                        std::stop_token stop) override;

    void Hold() { ++m_holdNext; }
    // Lets the held query with this number (0 = the first held) answer.
    void Release(int held) { m_held.at(static_cast<std::size_t>(held))->Set(); }
    int HeldCount() const { return static_cast<int>(m_held.size()); }

    std::vector<nlohmann::json> rows;
    std::optional<QString> failure;
    std::vector<std::optional<QString>> tenants;

private:
    int m_holdNext = 0;
    std::vector<std::shared_ptr<Core::Async::CompletionEvent>> m_held;
};

// The health wait's clock: only its pauses move it, so minutes pass at once. While `hold` is
// on, each pause waits until the test releases it: a restart stays under way meanwhile.
struct HealthClock
{
    std::chrono::steady_clock::time_point now{};
    std::vector<std::chrono::milliseconds> pauses;
    bool hold = false;
    std::vector<std::shared_ptr<Core::Async::CompletionEvent>> held;

    void ReleaseAll()
    {
        for (auto &pause : held)
            pause->Set();
    }
};

// What the Apps screen's web-app service meets: Resource Graph, Resource Manager (restarts and
// site configurations, scripted in order) and the health probes (scripted in order), all
// without a network.
struct AppsWorld
{
    std::shared_ptr<StubCredential> credential = std::make_shared<StubCredential>();
    std::shared_ptr<AppsGraph> graph = std::make_shared<AppsGraph>();
    std::shared_ptr<ScriptedTransport> arm = std::make_shared<ScriptedTransport>();
    std::shared_ptr<ScriptedTransport> probe = std::make_shared<ScriptedTransport>();
    std::shared_ptr<HealthClock> clock = std::make_shared<HealthClock>();
    int servicesMade = 0;

    std::shared_ptr<Core::WebAppService> Make();

    // A site's row; with a slot, the slot's row of that site.
    struct Site
    {
        QString name;
        std::optional<QString> slot{};
        QString resourceGroup = QStringLiteral("rg-shop");
        QString subscription = QStringLiteral("s1");
        QString kind = QStringLiteral("app");
        QString state = QStringLiteral("Running");
        QString location = QStringLiteral("westeurope");
    };
    static nlohmann::json Row(const Site &site);
    static QString IdOf(const Site &site);

    // Resource Manager's answers: the restart accepted, then the configuration's health path.
    void ThenRestarted(std::optional<QString> healthPath);
};

// A hub whose web-app service meets the world above, with a signed-in account and a recording
// confirmation (Yes unless told otherwise).
struct AppsHub
{
    AppsHub();
    ~AppsHub();

    StubSignIn signIn;
    NoPhotos photos;
    DialogsConfirm dialogs;
    NoWindows windows;
    AppsWorld world;
    std::unique_ptr<Desktop::SettingsStore> settings;
    std::unique_ptr<Desktop::AccountViewModel> account;
    std::unique_ptr<KeyVault::Desktop::KeyVaultServices> services;

    void SetSites(const std::vector<AppsWorld::Site> &sites);
};

} // namespace Tarnwick::Testing
