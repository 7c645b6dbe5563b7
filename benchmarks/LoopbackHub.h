#pragma once

#include "KeyVaultDesktop/StandIns.h"
#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"

#include "Tarnwick.Desktop/Settings/SettingsStore.h"
#include "Tarnwick.Desktop/ViewModels/AccountViewModel.h"

#include "Tarnwick.Core/Azure/IResourceGraphService.h"
#include "Tarnwick.Core/Http/HttpClient.h"
#include "Tarnwick.Vault/KeyVault/SecretClient.h"
#include "Tarnwick.Vault/VaultService.h"

#include "fakes/TestCa.h"
#include "support/TestEnvironment.h"

#include <QTemporaryDir>

#include <memory>

namespace Tarnwick::Benchmarks {

// The screens' hub as the application composes it, signed in, over loopback Key Vault fakes: one
// long-lived transport trusting the test authority, and what the first request learns of each
// vault's challenge kept for the later ones. No resource graph, web apps, dialogs or windows.
class LoopbackHub
{
public:
    LoopbackHub()
        : settings(m_data.filePath(QStringLiteral("desktop.json"))), account(m_signIn, settings, m_photos),
          services(
              VaultServices(),
              [](std::shared_ptr<Core::TokenCredential>) { return std::shared_ptr<Core::WebAppService>(); }, account,
              settings, m_dialogs, [](const QString &) { return false; }, m_windows)
    {
        Testing::Await(account.RefreshAsync());
    }

private:
    class NoResourceGraph final : public Core::IResourceGraphService
    {
    public:
        QCoro::Task<std::vector<nlohmann::json>> QueryAsync(QString, std::optional<QString>, std::stop_token) override
        {
            co_return std::vector<nlohmann::json>{};
        }
    };

    static KeyVault::Desktop::KeyVaultServices::VaultServiceFactoryFunction VaultServices()
    {
        Core::Http::HttpClientOptions transportOptions;
        transportOptions.trustedRoots = Testing::TestCa::TrustedRoots();
        const auto transport = std::make_shared<Core::Http::HttpClient>(transportOptions);
        auto challenges = std::make_shared<Vault::ChallengeCache>();
        return [transport, challenges](
                   std::shared_ptr<Core::TokenCredential> credential) -> std::shared_ptr<Vault::IVaultService> {
            Vault::SecretClientOptions options;
            options.transport = transport;
            options.disableChallengeResourceVerification = true;
            options.challengeCache = challenges;
            return std::make_shared<Vault::VaultService>(Vault::MakeSecretClientFactory(std::move(credential), options),
                                                         std::make_shared<NoResourceGraph>());
        };
    }

    QTemporaryDir m_data;
    Testing::SignedIn m_signIn;
    Testing::NoPhotos m_photos;
    Testing::NoDialogs m_dialogs;
    Testing::NoWindows m_windows;

public:
    Desktop::SettingsStore settings;
    Desktop::AccountViewModel account;
    KeyVault::Desktop::KeyVaultServices services;
};

} // namespace Tarnwick::Benchmarks
