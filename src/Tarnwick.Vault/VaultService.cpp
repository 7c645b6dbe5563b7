#include "VaultService.h"
#include "VaultServiceReads.h"

#include "SecretAge.h"
#include "SecretNames.h"

#include "Tarnwick.Core/Async/AsyncGate.h"
#include "Tarnwick.Core/Async/Delay.h"
#include "Tarnwick.Core/Async/WhenAll.h"
#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Text/JsonMembers.h"

#include <QStringList>

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace Tarnwick::Vault {

using Core::Async::AsyncGate;
using Core::Async::WhenAll;
using Core::Text::MemberTextOrEmpty;

namespace {

using ServiceFrame::ClientPtr;
using ServiceFrame::FramePtr;
using ServiceFrame::GatePtr;
using ServiceFrame::KeyPtr;
using ServiceFrame::MakeClient;

// The rows of a value comparison built in one turn of the UI thread's event loop: a report of
// thousands of names over many vaults, built in one go, would freeze the window.
constexpr std::size_t DriftRowsPerTurn = 1000;

const QString UnreadableSuffix =
    QStringLiteral(" value(s) could not be read. Check you have Get permission on secrets in this vault.");

// What Key Vault's refusal of a read says about the value: 404, there is no such secret (or
// version); 403, it may not be read (a disabled secret is refused so too, and only the message
// tells it apart). Any other failure says nothing about the value: none.
std::optional<ValueState> RefusedState(const KeyVaultRequestException &failure)
{
    if (failure.Status() == 404)
        return ValueState::Missing;
    if (failure.Status() == 403)
        return failure.Message().contains(QLatin1String("disabled"), Qt::CaseInsensitive) ? ValueState::Disabled
                                                                                          : ValueState::Unreadable;
    return std::nullopt;
}

using ServiceFrame::GetSecretPropertiesAsync;
using ServiceFrame::KeyWipe;

QCoro::Task<std::vector<QString>> GetSecretNamesAsync(FramePtr frame, QUrl vaultUri, bool includeCertificates,
                                                      std::stop_token stop)
{
    auto client = MakeClient(frame, vaultUri);
    const auto secrets = co_await GetSecretPropertiesAsync(client, includeCertificates, stop);
    std::vector<QString> names;
    names.reserve(secrets.size());
    for (const auto &secret : secrets)
        names.push_back(secret.Name);
    SecretNames::Sort(names);
    co_return names;
}

QCoro::Task<SecretValue> ReadOneValueAsync(ClientPtr client, QString name, GatePtr gate, std::stop_token stop)
{
    const auto slot = co_await gate->WaitAsync(stop);
    ValueState refused = ValueState::Missing;
    try {
        auto secret = co_await client->GetSecretAsync(name, QString(), stop);
        const QString returnedName = secret.Properties.Name.isEmpty() ? name : secret.Properties.Name;
        co_return SecretValue{returnedName, ValueState::Present, std::move(secret.Value), secret.Properties.Version,
                              secret.Properties.UpdatedOn};
    } catch (const KeyVaultRequestException &failure) {
        const auto state = RefusedState(failure);
        if (!state)
            throw;
        refused = *state;
    }
    co_return SecretValue{name, refused, std::nullopt, std::nullopt, std::nullopt};
}

QCoro::Task<SecretVersionValue> ReadOneVersionValueAsync(ClientPtr client, QString name, QString version, GatePtr gate,
                                                         std::stop_token stop)
{
    // A blank id would read the current version; it names no version, so it is missing.
    if (version.trimmed().isEmpty())
        co_return SecretVersionValue{version, ValueState::Missing, std::nullopt};
    const auto slot = co_await gate->WaitAsync(stop);
    ValueState refused = ValueState::Missing;
    try {
        auto secret = co_await client->GetSecretAsync(name, version, stop);
        co_return SecretVersionValue{version, ValueState::Present, std::move(secret.Value)};
    } catch (const KeyVaultRequestException &failure) {
        const auto state = RefusedState(failure);
        if (!state)
            throw;
        refused = *state;
    }
    co_return SecretVersionValue{version, refused, std::nullopt};
}

// One read per distinct key (names or version ids) of one vault, at most ReadsPerVault at once,
// answers in the keys' order. `read` starts one read: (client, key, gate) -> task.
template<typename T, typename Read>
QCoro::Task<std::vector<T>> ReadEachAsync(FramePtr frame, QUrl vaultUri, std::vector<QString> keys, Read read)
{
    keys = SecretNames::Distinct(keys);
    if (keys.empty())
        co_return std::vector<T>{};
    auto client = MakeClient(frame, vaultUri);
    auto gate = std::make_shared<AsyncGate>(VaultService::ReadsPerVault);
    std::vector<QCoro::Task<T>> reads;
    reads.reserve(keys.size());
    for (const auto &key : keys)
        reads.push_back(read(client, key, gate));
    co_return co_await WhenAll(std::move(reads));
}

struct SearchListing
{
    VaultInfo vault;
    std::vector<SecretNames::Folded> found; // in the listing's order
    std::optional<QString> error;
};

// One vault's names that hold the needle, picked as soon as that vault's listing ends, so the
// end of the search only has the matches left to order.
QCoro::Task<SearchListing> ListForSearchAsync(FramePtr frame, VaultInfo vault, QString needle, bool includeCertificates,
                                              std::stop_token stop)
{
    std::optional<QString> error;
    try {
        auto client = MakeClient(frame, vault.VaultUri);
        const auto secrets = co_await GetSecretPropertiesAsync(client, includeCertificates, stop);
        std::vector<SecretNames::Folded> found;
        for (const auto &secret : secrets) {
            if (needle.isEmpty() || secret.Name.contains(needle, Qt::CaseInsensitive))
                found.push_back(SecretNames::Folded::Of(secret.Name));
        }
        co_return SearchListing{std::move(vault), std::move(found), std::nullopt};
    } catch (const KeyVaultRequestException &failure) {
        // Only Key Vault's own refusal is this vault's problem; anything else (no token, a
        // cancellation) fails the whole search.
        error = VaultService::FirstLine(failure.Message());
    }
    co_return SearchListing{std::move(vault), {}, std::move(error)};
}

struct VaultFingerprints
{
    FingerprintMap fingerprints;
    std::optional<QString> error;
};

using ServiceFrame::Fingerprinted;

QCoro::Task<SecretFingerprint> ReadFingerprintAsync(ClientPtr client, SecretProperties listed, KeyPtr key,
                                                    std::stop_token stop)
{
    // The listing already says a secret is disabled; reading it would only be refused.
    if (listed.Enabled == false)
        co_return SecretFingerprint{ValueState::Disabled, std::nullopt};
    try {
        auto secret = co_await client->GetSecretAsync(listed.Name, QString(), stop);
        co_return Fingerprinted(*key, secret.Value);
    } catch (const KeyVaultRequestException &failure) {
        // A 404 here means the secret went away after the listing: the comparison is stale and
        // fails rather than report a value as missing that was listed.
        if (failure.Status() != 403)
            throw;
    }
    co_return SecretFingerprint{ValueState::Unreadable, std::nullopt};
}

// One vault's reads, shared by its readers.
struct FingerprintReads
{
    std::vector<SecretProperties> listed;
    std::vector<SecretFingerprint> fingerprints;
    std::vector<std::exception_ptr> failures;
    std::size_t next = 0;
};

// One of a vault's ReadsPerVault readers: it takes the next secret as soon as its read ends, so
// the vault keeps that many reads in flight without a waiting task and a turn of the event loop
// per secret. Every secret is read, whatever failed before it, as a task per secret would.
QCoro::Task<void> ReadNextFingerprintsAsync(ClientPtr client, std::shared_ptr<FingerprintReads> reads, KeyPtr key,
                                            std::stop_token stop)
{
    while (reads->next < reads->listed.size()) {
        const std::size_t i = reads->next++;
        try {
            if (stop.stop_requested())
                throw Core::OperationCanceled();
            SecretProperties listed = reads->listed[i];
            reads->fingerprints[i] = co_await ReadFingerprintAsync(client, std::move(listed), key, stop);
        } catch (...) {
            reads->failures[i] = std::current_exception();
        }
    }
}

QCoro::Task<VaultFingerprints> ReadFingerprintsAsync(FramePtr frame, QUrl vaultUri, bool includeCertificates,
                                                     KeyPtr key, std::stop_token stop)
{
    auto client = MakeClient(frame, vaultUri);
    auto reads = std::make_shared<FingerprintReads>();
    reads->listed = co_await GetSecretPropertiesAsync(client, includeCertificates, stop);
    const std::size_t count = reads->listed.size();
    reads->fingerprints.resize(count);
    reads->failures.resize(count);
    std::vector<QCoro::Task<void>> readers;
    for (int r = 0; r < VaultService::ReadsPerVault; ++r)
        readers.push_back(ReadNextFingerprintsAsync(client, reads, key, stop));
    co_await WhenAll(std::move(readers));
    // The first failure in the listing's order, as when every read was a task of its own.
    for (const std::exception_ptr &failure : reads->failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
    VaultFingerprints result;
    int unreadable = 0;
    for (std::size_t i = 0; i < count; ++i) {
        result.fingerprints.Set(reads->listed[i].Name, reads->fingerprints[i]);
        if (reads->fingerprints[i].State == ValueState::Unreadable)
            ++unreadable;
    }
    if (unreadable != 0)
        result.error = QString::number(unreadable) + UnreadableSuffix;
    co_return result;
}

// One vault's state of one secret: no fingerprint when the vault has no such secret.
struct OneFingerprint
{
    std::optional<SecretFingerprint> fingerprint;
    bool certificate = false;
};

// A certificate's secret is not fingerprinted: it takes no part in the letters.
QCoro::Task<OneFingerprint> ReadOneFingerprintAsync(FramePtr frame, QUrl vaultUri, QString name, KeyPtr key,
                                                    std::stop_token stop)
{
    auto client = MakeClient(frame, vaultUri);
    OneFingerprint refused;
    try {
        auto secret = co_await client->GetSecretAsync(name, QString(), stop);
        if (VaultService::IsCertificateSecret(secret.Properties)) {
            WipeText(secret.Value);
            co_return OneFingerprint{SecretFingerprint{ValueState::Unreadable, std::nullopt}, true};
        }
        co_return OneFingerprint{Fingerprinted(*key, secret.Value), false};
    } catch (const KeyVaultRequestException &failure) {
        const auto state = RefusedState(failure);
        if (!state)
            throw;
        // A vault without the secret has no fingerprint of it.
        if (*state != ValueState::Missing)
            refused.fingerprint = SecretFingerprint{*state, std::nullopt};
    }
    co_return refused;
}

FingerprintMap ToFingerprintMap(const QString &name, const std::optional<SecretFingerprint> &fingerprint)
{
    FingerprintMap map;
    if (fingerprint)
        map.Set(name, *fingerprint);
    return map;
}

} // namespace

VaultService::VaultService(SecretClientFactory secretClients,
                           std::shared_ptr<Core::IResourceGraphService> resourceGraph, Clock clock,
                           VaultAuditAccess audit)
{
    if (!secretClients)
        throw std::invalid_argument("The vault service needs a secrets client factory.");
    if (!resourceGraph)
        throw std::invalid_argument("The vault service needs a Resource Graph service.");
    if (!clock)
        clock = [] { return QDateTime::currentDateTimeUtc(); };
    m_frame = std::make_shared<const Frame>(
        Frame{std::move(secretClients), std::move(resourceGraph), std::move(clock), std::move(audit)});
}

QString VaultService::VaultsQuery()
{
    return QStringList{
        QStringLiteral("resources"),
        QStringLiteral("| where type =~ \"microsoft.keyvault/vaults\""),
        QStringLiteral(
            "| join kind=leftouter (resourcecontainers | where type =~ \"microsoft.resources/subscriptions\" "
            "| project subscriptionId, subscriptionName = name) on subscriptionId"),
        QStringLiteral("| project id, name, vaultUri = tostring(properties.vaultUri), location, resourceGroup, "
                       "subscriptionId, subscriptionName, tenantId"),
        QStringLiteral("| order by name asc"),
    }
        .join(QStringLiteral("\r\n"));
}

QString VaultService::FirstLine(const QString &text)
{
    return text.section(QLatin1Char('\n'), 0, 0).trimmed();
}

bool VaultService::IsCertificateSecret(const SecretProperties &properties)
{
    if (properties.Managed)
        return true;
    const QString contentType = properties.ContentType.value_or(QString());
    return contentType.compare(QLatin1String("application/x-pkcs12"), Qt::CaseInsensitive) == 0 ||
           contentType.compare(QLatin1String("application/x-pem-file"), Qt::CaseInsensitive) == 0;
}

QCoro::Task<std::vector<VaultInfo>> VaultService::GetVaultsAsync(std::optional<QString> tenantId, std::stop_token stop)
{
    return ServiceFrame::ListVaultsAsync(m_frame, std::move(tenantId), stop);
}

QCoro::Task<std::vector<VaultInfo>> ServiceFrame::ListVaultsAsync(FramePtr frame, std::optional<QString> tenantId,
                                                                  std::stop_token stop)
{
    const auto rows = co_await frame->resourceGraph->QueryAsync(VaultService::VaultsQuery(), std::move(tenantId), stop);
    std::vector<VaultInfo> vaults;
    for (const auto &row : rows) {
        // A vault is reached only through its address; without a usable one it is left out.
        const QUrl vaultUri(MemberTextOrEmpty(row, "vaultUri"), QUrl::StrictMode);
        if (!vaultUri.isValid() || vaultUri.isRelative() || vaultUri.host().isEmpty())
            continue;
        vaults.push_back(VaultInfo{MemberTextOrEmpty(row, "name"), vaultUri, MemberTextOrEmpty(row, "location"),
                                   MemberTextOrEmpty(row, "resourceGroup"), MemberTextOrEmpty(row, "subscriptionId"),
                                   MemberTextOrEmpty(row, "subscriptionName"), MemberTextOrEmpty(row, "tenantId"),
                                   MemberTextOrEmpty(row, "id")});
    }
    co_return vaults;
}

QCoro::Task<std::vector<SecretSummary>> VaultService::GetSecretsAsync(QUrl vaultUri, bool includeCertificates,
                                                                      std::stop_token stop)
{
    const FramePtr frame = m_frame;
    auto client = MakeClient(frame, vaultUri);
    const auto secrets = co_await GetSecretPropertiesAsync(client, includeCertificates, stop);
    // One instant for the whole listing, so every secret is judged against the same moment.
    const QDateTime now = frame->clock();
    std::vector<SecretSummary> summaries;
    summaries.reserve(secrets.size());
    for (const auto &secret : secrets) {
        summaries.push_back(SecretSummary{secret.Name, secret.UpdatedOn, secret.ContentType, secret.Enabled != false,
                                          secret.ExpiresOn,
                                          SecretAge::Classify(secret.UpdatedOn, secret.ExpiresOn, now)});
    }
    std::stable_sort(summaries.begin(), summaries.end(),
                     [](const SecretSummary &a, const SecretSummary &b) { return SecretNames::Less(a.Name, b.Name); });
    co_return summaries;
}

QCoro::Task<RevealedSecret> VaultService::GetSecretValueAsync(QUrl vaultUri, QString name, std::stop_token stop)
{
    const FramePtr frame = m_frame;
    auto client = MakeClient(frame, vaultUri);
    auto secret = co_await client->GetSecretAsync(std::move(name), QString(), stop);
    co_return RevealedSecret{secret.Properties.Name, std::move(secret.Value), secret.Properties.Version,
                             secret.Properties.UpdatedOn};
}

QCoro::Task<std::vector<SecretValue>> VaultService::GetSecretValuesAsync(QUrl vaultUri, std::vector<QString> names,
                                                                         std::stop_token stop)
{
    return ReadEachAsync<SecretValue>(m_frame, std::move(vaultUri), std::move(names),
                                      [stop](ClientPtr client, const QString &name, GatePtr gate) {
                                          return ReadOneValueAsync(std::move(client), name, std::move(gate), stop);
                                      });
}

QCoro::Task<std::vector<SecretVersionValue>> VaultService::GetSecretVersionValuesAsync(QUrl vaultUri, QString name,
                                                                                       std::vector<QString> versions,
                                                                                       std::stop_token stop)
{
    return ReadEachAsync<SecretVersionValue>(m_frame, std::move(vaultUri), std::move(versions),
                                             [name, stop](ClientPtr client, const QString &version, GatePtr gate) {
                                                 return ReadOneVersionValueAsync(std::move(client), name, version,
                                                                                 std::move(gate), stop);
                                             });
}

QCoro::Task<SecretSearchResult> VaultService::FindSecretsAsync(std::vector<VaultInfo> vaults, QString text,
                                                               bool includeCertificates, std::stop_token stop)
{
    const FramePtr frame = m_frame;
    // Names in Key Vault cannot hold ":"; configuration keys written with it map to "--".
    const QString needle = text.trimmed().replace(QLatin1String(":"), QLatin1String("--"));
    std::vector<QCoro::Task<SearchListing>> listings;
    listings.reserve(vaults.size());
    for (const auto &vault : vaults)
        listings.push_back(ListForSearchAsync(frame, vault, needle, includeCertificates, stop));
    const auto listed = co_await WhenAll(std::move(listings));

    // By secret name, then by vault name, both without regard to case; ties keep the listings'
    // order (vaults as given, each vault's names as listed). The vaults' own order is settled
    // once, so each comparison of two matches compares one pair of names.
    std::vector<std::size_t> vaultsByName(listed.size());
    std::iota(vaultsByName.begin(), vaultsByName.end(), std::size_t(0));
    std::stable_sort(vaultsByName.begin(), vaultsByName.end(), [&listed](std::size_t a, std::size_t b) {
        return SecretNames::Less(listed[a].vault.Name, listed[b].vault.Name);
    });
    std::vector<std::size_t> vaultRank(listed.size());
    for (std::size_t rank = 0; rank < vaultsByName.size(); ++rank)
        vaultRank[vaultsByName[rank]] = rank;
    struct Entry
    {
        const SecretNames::Folded *name;
        std::size_t vault;
    };
    std::vector<Entry> entries;
    std::size_t count = 0;
    for (const auto &listing : listed)
        count += listing.found.size();
    entries.reserve(count);
    for (std::size_t v = 0; v < listed.size(); ++v) {
        for (const auto &found : listed[v].found)
            entries.push_back(Entry{&found, v});
    }
    std::stable_sort(entries.begin(), entries.end(), [&vaultRank](const Entry &a, const Entry &b) {
        if (const int byName = SecretNames::Compare(*a.name, *b.name); byName != 0)
            return byName < 0;
        return vaultRank[a.vault] < vaultRank[b.vault];
    });

    SecretSearchResult result;
    result.Matches.reserve(entries.size());
    for (const Entry &entry : entries) {
        const VaultInfo &vault = listed[entry.vault].vault;
        result.Matches.push_back(SecretMatch{vault.Name, vault.VaultUri, vault.Location, entry.name->name});
    }
    for (const auto &listing : listed) {
        if (listing.error)
            result.Problems.push_back(listing.vault.Name + QStringLiteral(": ") + *listing.error);
    }
    co_return result;
}

QCoro::Task<NameDriftReport> VaultService::GetNameDriftAsync(std::vector<VaultReference> vaults,
                                                             bool includeCertificates, std::stop_token stop)
{
    const FramePtr frame = m_frame;
    std::vector<QCoro::Task<std::vector<QString>>> listings;
    listings.reserve(vaults.size());
    for (const auto &vault : vaults)
        listings.push_back(GetSecretNamesAsync(frame, vault.VaultUri, includeCertificates, stop));
    const auto names = co_await WhenAll(std::move(listings));
    co_return NameDriftReport::Build(std::move(vaults), names);
}

QCoro::Task<ValueDriftReport> VaultService::GetValueDriftAsync(std::vector<VaultReference> vaults,
                                                               bool includeCertificates, std::stop_token stop)
{
    const FramePtr frame = m_frame;
    const KeyWipe key{std::make_shared<ComparisonKey>()};
    std::vector<QCoro::Task<VaultFingerprints>> reads;
    reads.reserve(vaults.size());
    for (const auto &vault : vaults)
        reads.push_back(ReadFingerprintsAsync(frame, vault.VaultUri, includeCertificates, key.key, stop));
    auto perVault = co_await WhenAll(std::move(reads));
    std::vector<FingerprintMap> maps;
    std::vector<std::optional<QString>> errors;
    maps.reserve(perVault.size());
    errors.reserve(perVault.size());
    for (auto &vault : perVault) {
        maps.push_back(std::move(vault.fingerprints));
        errors.push_back(std::move(vault.error));
    }
    ValueDriftReport::Builder builder(maps);
    for (;;) {
        builder.BuildRows(DriftRowsPerTurn);
        if (builder.Done())
            break;
        co_await Core::Async::Delay(std::chrono::milliseconds(0), stop);
    }
    ValueDriftReport report(std::move(vaults), builder.TakeRows(), std::move(errors));
    co_return report;
}

QCoro::Task<ValueDriftReport> VaultService::GetSecretStateAsync(std::vector<VaultReference> vaults, QString name,
                                                                std::stop_token stop)
{
    const FramePtr frame = m_frame;
    const KeyWipe key{std::make_shared<ComparisonKey>()};
    std::vector<QCoro::Task<OneFingerprint>> reads;
    reads.reserve(vaults.size());
    for (const auto &vault : vaults)
        reads.push_back(ReadOneFingerprintAsync(frame, vault.VaultUri, name, key.key, stop));
    const auto perVault = co_await WhenAll(std::move(reads));
    std::vector<FingerprintMap> maps;
    std::vector<std::optional<QString>> errors(vaults.size());
    for (std::size_t i = 0; i < perVault.size(); ++i) {
        maps.push_back(ToFingerprintMap(name, perVault[i].fingerprint));
        if (perVault[i].certificate)
            errors[i] = CertificateNotWrittenOver(name, vaults[i].Name);
    }
    co_return ValueDriftReport::Build(std::move(vaults), maps, std::move(errors));
}

} // namespace Tarnwick::Vault
