#pragma once

#include "fakes/FakeAssistantProviders.h"
#include "fakes/FakeAzureResourceManager.h"
#include "fakes/FakeGraphPhotos.h"
#include "fakes/FakeIdentityProvider.h"
#include "fakes/FakeKeyVault.h"
#include "fakes/FakeLogAnalytics.h"
#include "fakes/FakeUpdateServer.h"
#include "fakes/FakeWebApp.h"

#include "support/MemorySecretStore.h"

#include "Tarnwick.KeyVault.Desktop/App/KeyVaultEnvironment.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Tarnwick::Testing {

// The browser sign-in's refresh token kept in memory: the harness never touches a keyring.
class MemoryTokenCacheStorage final : public Core::ITokenCacheStorage
{
public:
    std::optional<QByteArray> Read() override;
    void Write(const QByteArray &blob) override;
    void Clear() override;

private:
    std::mutex m_lock;
    std::optional<QByteArray> m_blob;
};

// The Azure the application meets in the end-to-end harness, all on loopback HTTPS trusted
// through the test authority: the identity provider (with a browser that signs in at once),
// Resource Graph listing the vaults, several Key Vault vaults with secrets, the first vault's
// audit logs in a Log Analytics workspace, and the profile photo; besides Azure, the AI providers
// the assistant asks (answering what a test queues) and the maker's update manifest. One temporary data folder per world.
class FakeAzure
{
public:
    // A secret by name, besides secret-1 to secret-n; a certificate's is the one Key Vault keeps for
    // a certificate (managed, PKCS #12).
    struct NamedSecret
    {
        std::string name;
        std::string value;
        bool certificate = false;
    };
    struct VaultSeed
    {
        QString name;
        QString location;
        int secrets = 0;
        bool denyList = false; // the signed-in user may not list its secrets
        std::vector<NamedSecret> named = {};
    };

    // Five vaults in four regions, one that refuses the listing; `CertificateName` is a
    // certificate's secret in the first and a plain secret in the second.
    static std::vector<VaultSeed> StandardVaults();
    static constexpr const char *CertificateName = "tls-cert";
    // The changes the first vault's audit logs hold, newest first, as rows of TimeGenerated, Who,
    // OperationName and SecretName.
    static nlohmann::json AuditRows();

    // A web or function app, or one slot of it; every one answers its health path on `webApp`.
    struct AppSeed
    {
        QString name;
        std::optional<QString> slot;
        QString kind;
        QString location;
        std::optional<std::string> healthPath; // none: no health check path configured
    };
    // Three sites, one with a slot, one without a health check path.
    static std::vector<AppSeed> StandardApps();
    // The Resource Manager id of a seeded app.
    static std::string AppId(const AppSeed &app);

    // The first 25 extra vaults are vaults of their own; any further ones share the first
    // vault's address.
    explicit FakeAzure(std::vector<VaultSeed> seeds = StandardVaults(), int extraVaults = 0);
    ~FakeAzure();

    // Lists one more app (or slot) in Resource Graph, answering its health path on `webApp`.
    void AddApp(const AppSeed &app);

    // The application pointed at this world: the only things that differ from the product.
    KeyVault::Desktop::KeyVaultEnvironment Environment();

    // Replaces the changes the first vault's audit logs hold (rows shaped as AuditRows gives them).
    void SetAuditRows(const nlohmann::json &rows);

    QString DataFolder() const { return m_data.path(); }
    QStringList Clipboard() const;

    FakeIdentityProvider identity;
    FakeAzureResourceManager resourceManager;
    FakeGraphPhotos photos;
    FakeLogAnalytics logs;
    FakeWebApp webApp;
    std::vector<std::unique_ptr<FakeKeyVault>> vaults;
    FakeAssistantProviders assistant;
    // The maker's download server, publishing the running version as the latest.
    FakeUpdateServer updates;
    FakeBrowser browser;
    std::shared_ptr<MemoryTokenCacheStorage> tokens = std::make_shared<MemoryTokenCacheStorage>();
    // The assistant's key, kept in memory like the refresh token.
    std::shared_ptr<MemorySecretStore> assistantKeys = std::make_shared<MemorySecretStore>();

private:
    QTemporaryDir m_data;
    mutable std::mutex m_clipboardLock;
    QStringList m_clipboard;
};

} // namespace Tarnwick::Testing
