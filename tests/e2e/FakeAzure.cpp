#include "FakeAzure.h"

#include "fakes/TestCa.h"

#include "Tarnwick.Core/Update/UpdateClient.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <chrono>

namespace Tarnwick::Testing {

std::optional<QByteArray> MemoryTokenCacheStorage::Read()
{
    std::lock_guard lock(m_lock);
    return m_blob;
}

void MemoryTokenCacheStorage::Write(const QByteArray &blob)
{
    std::lock_guard lock(m_lock);
    m_blob = blob;
}

void MemoryTokenCacheStorage::Clear()
{
    std::lock_guard lock(m_lock);
    m_blob.reset();
}

namespace {

std::string VaultId(const QString &name)
{
    return "/subscriptions/5f3c0000-0000-4000-8000-000000000001/resourceGroups/rg-" + name.toLower().toStdString() +
           "/providers/Microsoft.KeyVault/vaults/" + name.toStdString();
}

const std::string AuditWorkspaceId =
    "/subscriptions/5f3c0000-0000-4000-8000-000000000001/resourceGroups/rg-logs/providers/"
    "Microsoft.OperationalInsights/workspaces/law-audit";
const std::string AuditCustomerId = "3e1b7c52-0d4a-4f8e-9b6a-2c5d8e7f1a90";

nlohmann::json VaultRow(const QString &name, const QString &location, const QUrl &uri)
{
    const std::string id = VaultId(name);
    return {{"id", id},
            {"name", name.toStdString()},
            {"vaultUri", uri.toString().toStdString()},
            {"location", location.toStdString()},
            {"resourceGroup", "rg-" + name.toLower().toStdString()},
            {"subscriptionId", "5f3c0000-0000-4000-8000-000000000001"},
            {"subscriptionName", "Contoso Production"},
            {"tenantId", "72f988bf-0000-4000-8000-0000000000aa"}};
}

// A round photo with the user's initial, as Graph would send it.
std::string PhotoPng()
{
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(QColor("#3a7bd5"));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font;
    font.setPixelSize(26);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("A"));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

} // namespace

std::vector<FakeAzure::AppSeed> FakeAzure::StandardApps()
{
    return {
        {QStringLiteral("payments-api"), std::nullopt, QStringLiteral("app,linux"), QStringLiteral("westeurope"),
         "/health"},
        {QStringLiteral("payments-api"), QStringLiteral("staging"), QStringLiteral("app,linux"),
         QStringLiteral("westeurope"), "/health"},
        {QStringLiteral("identity-portal"), std::nullopt, QStringLiteral("app"), QStringLiteral("northeurope"),
         std::nullopt},
        {QStringLiteral("analytics-jobs"), std::nullopt, QStringLiteral("functionapp,linux"), QStringLiteral("eastus"),
         "health"},
    };
}

std::string FakeAzure::AppId(const AppSeed &app)
{
    std::string id = "/subscriptions/5f3c0000-0000-4000-8000-000000000001/resourceGroups/rg-" + app.name.toStdString() +
                     "/providers/Microsoft.Web/sites/" + app.name.toStdString();
    if (app.slot)
        id += "/slots/" + app.slot->toStdString();
    return id;
}

std::vector<FakeAzure::VaultSeed> FakeAzure::StandardVaults()
{
    std::vector<VaultSeed> seeds{
        {QStringLiteral("kv-payments-prod"), QStringLiteral("westeurope"), 12, false},
        {QStringLiteral("kv-payments-dev"), QStringLiteral("westeurope"), 5, false},
        {QStringLiteral("KV-Identity"), QStringLiteral("northeurope"), 1, false},
        {QStringLiteral("kv-analytics"), QStringLiteral("eastus"), 8, false},
        {QStringLiteral("kv-legacy"), QStringLiteral("westus2"), 3, true},
    };
    // The copy dialog and Compare's sync meet the certificate's secret from both sides: as the
    // vault it belongs to, and as a plain secret of the same name elsewhere.
    seeds[0].named = {{CertificateName, "private-key", true}};
    seeds[1].named = {{CertificateName, "plain-value", false}};
    return seeds;
}

nlohmann::json FakeAzure::AuditRows()
{
    // Recent enough for every day range: an hour apart, ending an hour ago.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto at = [&now](int hoursAgo) { return now.addSecs(-3600 * hoursAgo).toString(Qt::ISODate).toStdString(); };
    return nlohmann::json::array({
        {at(1), "ada@contoso.example", "SecretSet", "secret-1"},
        {at(2), "deploy-pipeline", "SecretUpdate", "secret-2"},
        {at(3), "ada@contoso.example", "SecretDelete", "secret-old"},
        {at(4), "", "SecretRecover", "secret-old"},
    });
}

FakeAzure::FakeAzure(std::vector<VaultSeed> seeds, int extraVaults)
{
    std::vector<nlohmann::json> rows;
    for (const VaultSeed &seed : seeds) {
        auto vault = std::make_unique<FakeKeyVault>(seed.name.toStdString(), identity.user.homeTenant);
        for (int i = 0; i < seed.secrets; ++i)
            vault->AddSecret("secret-" + std::to_string(i + 1), "value-" + std::to_string(i + 1));
        for (const NamedSecret &secret : seed.named) {
            if (secret.certificate)
                vault->AddManagedSecret(secret.name, secret.value);
            else
                vault->AddSecret(secret.name, secret.value);
        }
        if (seed.denyList)
            vault->Deny("list");
        rows.push_back(VaultRow(seed.name, seed.location, vault->VaultUri()));
        vaults.push_back(std::move(vault));
    }
    // More vaults: the first ones are vaults of their own, so that the screens across vaults meet
    // distinct vaults (the same names in each, one value differing between them); past those,
    // for the list's own measurements, they share the first vault's address.
    static const char *regions[] = {"westeurope", "northeurope", "eastus", "westus2", "uksouth", "australiaeast"};
    constexpr int OwnExtraVaults = 25;
    for (int i = 0; i < extraVaults && !vaults.empty(); ++i) {
        const QString name = QStringLiteral("kv-team%1-%2").arg(i % 37).arg(i);
        const QString region = QString::fromLatin1(regions[i % 6]);
        if (i >= OwnExtraVaults) {
            rows.push_back(VaultRow(name, region, vaults.front()->VaultUri()));
            continue;
        }
        auto vault = std::make_unique<FakeKeyVault>(name.toStdString(), identity.user.homeTenant);
        for (int k = 0; k < 3 + i % 5; ++k)
            vault->AddSecret("secret-" + std::to_string(k + 1), "value-" + std::to_string(k + 1));
        vault->AddSecret("connection-string", "Server=db" + std::to_string(i % 3) + ";");
        rows.push_back(VaultRow(name, region, vault->VaultUri()));
        vaults.push_back(std::move(vault));
    }
    resourceManager.SetRows(std::move(rows));
    for (const AppSeed &app : StandardApps())
        AddApp(app);

    // The first vault sends its audit logs to a workspace; the others send none.
    if (!seeds.empty()) {
        resourceManager.SetDiagnosticSettings(
            VaultId(seeds.front().name),
            nlohmann::json::array({FakeAzureResourceManager::WorkspaceSetting("audit-to-logs", AuditWorkspaceId)}));
        resourceManager.AddWorkspace(AuditWorkspaceId, AuditCustomerId);
        logs.SetTable(AuditCustomerId, {"TimeGenerated", "Who", "OperationName", "SecretName"}, AuditRows());
    }

    updates.Publish("/version.json",
                    FakeResponse(200, FakeUpdateServer::Manifest(Core::UpdateClient::RunningVersion().toStdString())));

    const std::string photo = PhotoPng();
    photos.Route(
        "GET", R"(/v1\.0/me/photos/48x48/\$value)",
        [photo](const httplib::Request &, httplib::Response &response) { response.set_content(photo, "image/png"); });
}

FakeAzure::~FakeAzure() = default;

void FakeAzure::AddApp(const AppSeed &app)
{
    const QString name = app.slot ? app.name + QLatin1Char('/') + *app.slot : app.name;
    resourceManager.AddSite({{"id", AppId(app)},
                             {"name", name.toStdString()},
                             {"type", app.slot ? "Microsoft.Web/sites/slots" : "Microsoft.Web/sites"},
                             {"kind", app.kind.toStdString()},
                             {"location", app.location.toStdString()},
                             {"resourceGroup", "rg-" + app.name.toStdString()},
                             {"subscriptionName", "Contoso Production"},
                             {"defaultHostName", webApp.HostName().toStdString()},
                             {"state", "Running"}},
                            app.healthPath);
}

void FakeAzure::SetAuditRows(const nlohmann::json &rows)
{
    logs.SetTable(AuditCustomerId, {"TimeGenerated", "Who", "OperationName", "SecretName"}, rows);
}

KeyVault::Desktop::KeyVaultEnvironment FakeAzure::Environment()
{
    KeyVault::Desktop::KeyVaultEnvironment environment;
    environment.DataFolder = m_data.path();
    environment.Cloud.AuthorityHost = identity.AuthorityHost();
    environment.Cloud.ResourceManager = QUrl(resourceManager.BaseUrl());
    environment.Cloud.Graph = QUrl(photos.BaseUrl());
    environment.Cloud.LogAnalytics = QUrl(logs.BaseUrl());
    environment.UpdateAddress = updates.Url(QStringLiteral("/version.json")).toString();
    environment.VerifyKeyVaultChallengeResource = false;
    environment.TrustedRoots = TestCa::TrustedRoots();
    environment.Browser = browser.Launcher();
    environment.Clipboard = [this](const QString &text) {
        std::lock_guard lock(m_clipboardLock);
        m_clipboard << text;
        return true;
    };
    environment.TokenCacheStorage = tokens;
    environment.AssistantKeys = assistantKeys;
    environment.KeyVaultPollInterval = std::chrono::milliseconds(50);
    // Restarts need not wait minutes for the fake app's health.
    environment.HealthFirstWait = std::chrono::milliseconds(0);
    environment.HealthProbeInterval = std::chrono::milliseconds(10);
    return environment;
}

QStringList FakeAzure::Clipboard() const
{
    std::lock_guard lock(m_clipboardLock);
    return m_clipboard;
}

} // namespace Tarnwick::Testing
