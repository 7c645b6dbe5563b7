// The vault service's writes, deletes and recoveries. Every write adds a new version through the
// client's set (value and content type only); nothing here, or anywhere in the service, purges.

#include "VaultService.h"
#include "VaultServiceClients.h"

#include "SecretFingerprint.h"
#include "SecretNames.h"

#include "Tarnwick.Core/Async/AsyncGate.h"
#include "Tarnwick.Core/Async/WhenAll.h"

#include <algorithm>
#include <stdexcept>

namespace Tarnwick::Vault {

using Core::Async::AsyncGate;
using Core::Async::WhenAll;
using ServiceFrame::ClientPtr;
using ServiceFrame::FramePtr;
using ServiceFrame::MakeClient;

namespace {

using RetryPtr = std::shared_ptr<const VaultService::WriteRetry>;
using GatePtr = std::shared_ptr<AsyncGate>;

// Clears the one copy of a value that a call owns when the call ends, on every path out. Only
// the last holder of a shared buffer clears it in place, so sub-tasks that merely share the
// caller's value leave this to the call that owns it.
struct WipeOnExit
{
    QString &text;
    ~WipeOnExit() { WipeText(text); }
};

QString FirstLineOf(const KeyVaultRequestException &failure)
{
    return VaultService::FirstLine(failure.Message());
}

std::optional<QString> TrimmedContentType(const std::optional<QString> &contentType)
{
    if (!contentType)
        return std::nullopt;
    const QString trimmed = contentType->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// One vault's write with the status of the request that failed it (0 when none did), which only
// the write after a recovery looks at.
struct SetAttempt
{
    SecretWriteResult result;
    int failedStatus = 0;
};

SetAttempt Failed(const VaultReference &vault, const QString &error, int status)
{
    return SetAttempt{SecretWriteResult{vault, SecretWriteOutcome::Failed, std::nullopt, error}, status};
}

// The newest version by creation time (the first listed wins ties and versions without a time).
// A listing Key Vault refuses only means it is not known.
QCoro::Task<std::optional<SecretProperties>> TryGetLatestVersionAsync(ClientPtr client, QString name,
                                                                      std::stop_token stop)
{
    std::vector<SecretProperties> versions;
    try {
        versions = co_await client->GetPropertiesOfSecretVersionsAsync(name, stop);
    } catch (const KeyVaultRequestException &) {
        versions.clear();
    }
    const SecretProperties *latest = nullptr;
    for (const auto &version : versions) {
        if (!latest || (latest->CreatedOn && version.CreatedOn && *version.CreatedOn > *latest->CreatedOn))
            latest = &version;
    }
    std::optional<SecretProperties> found = latest ? std::optional<SecretProperties>(*latest) : std::nullopt;
    co_return found;
}

// `spareCertificates`: a secret that belongs to a certificate is not written over, even with an
// equal value; where its value may not be read, its newest version tells.
QCoro::Task<SetAttempt> SetOneAsync(FramePtr frame, VaultReference vault, QString name, QString value,
                                    std::optional<QString> contentType, bool exactContentType, std::stop_token stop,
                                    bool spareCertificates = false)
{
    auto client = MakeClient(frame, vault.VaultUri);
    std::optional<QString> knownContentType;
    bool readRefused = false;
    std::optional<SetAttempt> failed;
    const auto spared = [&] { return Failed(vault, CertificateNotWrittenOver(name, vault.Name), 0); };
    try {
        auto current = co_await client->GetSecretAsync(name, QString(), stop);
        const bool sameValue = current.Value == value;
        WipeText(current.Value);
        if (spareCertificates && VaultService::IsCertificateSecret(current.Properties))
            co_return spared();
        const bool typesTakePart = exactContentType || contentType.has_value();
        if (sameValue && (!typesTakePart || current.Properties.ContentType == contentType))
            co_return SetAttempt{
                SecretWriteResult{vault, SecretWriteOutcome::AlreadySame, current.Properties.Version, std::nullopt}};
        knownContentType = current.Properties.ContentType;
    } catch (const KeyVaultRequestException &failure) {
        // 404: the write creates the secret. 403: the value may not be read (no right, or the
        // current version is disabled), so equality cannot be known and the write goes ahead.
        if (failure.Status() == 403)
            readRefused = true;
        else if (failure.Status() != 404)
            failed = Failed(vault, FirstLineOf(failure), failure.Status());
    }
    if (failed)
        co_return *failed;

    if (readRefused) {
        const auto latest = co_await TryGetLatestVersionAsync(client, name, stop);
        if (spareCertificates && latest && VaultService::IsCertificateSecret(*latest))
            co_return spared();
        knownContentType = latest ? latest->ContentType : std::nullopt;
    }
    const std::optional<QString> written =
        exactContentType ? contentType : (contentType ? contentType : knownContentType);
    try {
        auto secret = co_await client->SetSecretAsync(name, value, written, stop);
        WipeText(secret.Value);
        co_return SetAttempt{
            SecretWriteResult{vault, SecretWriteOutcome::Written, secret.Properties.Version, std::nullopt}};
    } catch (const KeyVaultRequestException &failure) {
        failed = Failed(vault, FirstLineOf(failure), failure.Status());
    }
    co_return *failed;
}

QCoro::Task<SecretWriteResult> SetOneResultAsync(FramePtr frame, VaultReference vault, QString name, QString value,
                                                 std::optional<QString> contentType, bool exactContentType,
                                                 std::stop_token stop, bool spareCertificates = false)
{
    auto attempt = co_await SetOneAsync(std::move(frame), std::move(vault), std::move(name), std::move(value),
                                        std::move(contentType), exactContentType, stop, spareCertificates);
    co_return std::move(attempt.result);
}

QCoro::Task<SecretRecoverResult> RecoverOneAsync(FramePtr frame, VaultReference vault, QString name,
                                                 std::stop_token stop)
{
    auto client = MakeClient(frame, vault.VaultUri);
    std::optional<SecretRecoverResult> refused;
    try {
        // The client waits for the recovery itself, within its bound; past the bound the
        // recovery has still been accepted and completes on its own, so it counts as done.
        co_await client->RecoverDeletedSecretAndWaitAsync(name, stop);
    } catch (const KeyVaultRequestException &failure) {
        refused = failure.Status() == 404
                      ? SecretRecoverResult{vault, SecretRecoverOutcome::NotDeleted, std::nullopt}
                      : SecretRecoverResult{vault, SecretRecoverOutcome::Failed, FirstLineOf(failure)};
    }
    if (refused)
        co_return *refused;
    co_return SecretRecoverResult{vault, SecretRecoverOutcome::Recovered, std::nullopt};
}

QCoro::Task<SecretDeleteResult> DeleteOneAsync(FramePtr frame, VaultReference vault, QString name, std::stop_token stop)
{
    auto client = MakeClient(frame, vault.VaultUri);
    std::optional<SecretDeleteResult> refused;
    try {
        // A failure while the client waits for the delete never reaches us: the delete was
        // accepted, and the purge date is the one reported when it was.
        const auto deleted = co_await client->DeleteSecretAndWaitAsync(name, stop);
        co_return SecretDeleteResult{vault, SecretDeleteOutcome::Deleted, deleted.ScheduledPurgeDate, std::nullopt};
    } catch (const KeyVaultRequestException &failure) {
        refused = failure.Status() == 404
                      ? SecretDeleteResult{vault, SecretDeleteOutcome::NotFound, std::nullopt, std::nullopt}
                      : SecretDeleteResult{vault, SecretDeleteOutcome::Failed, std::nullopt, FirstLineOf(failure)};
    }
    co_return *refused;
}

SecretAddResult AddResult(const VaultReference &vault, SecretAddOutcome outcome,
                          std::optional<QString> version = std::nullopt, std::optional<QString> error = std::nullopt)
{
    return SecretAddResult{vault, outcome, std::move(version), std::move(error)};
}

QCoro::Task<SecretAddResult> RecoverThenSetAsync(FramePtr frame, RetryPtr retry, VaultReference vault, QString name,
                                                 QString value, std::optional<QString> contentType,
                                                 std::stop_token stop)
{
    const auto recovered = co_await RecoverOneAsync(frame, vault, name, stop);
    if (recovered.Outcome == SecretRecoverOutcome::Failed)
        co_return AddResult(vault, SecretAddOutcome::Failed, std::nullopt,
                            QStringLiteral("Not recovered: ") + recovered.Error.value_or(QString()));

    // No content type given keeps the recovered secret's own.
    const auto trimmed = TrimmedContentType(contentType);
    const auto wait = retry->delay ? retry->delay : Core::Async::RealDelay();
    for (int attempt = 0;; ++attempt) {
        const auto set = co_await SetOneAsync(frame, vault, name, value, trimmed, false, stop);
        if (set.result.Outcome != SecretWriteOutcome::Failed)
            co_return AddResult(vault, SecretAddOutcome::Recovered, set.result.Version);
        // Key Vault answers 409 while it still finishes the recovery (the client's wait may
        // have ended at its bound before the secret showed).
        if (set.failedStatus != 409 || attempt >= retry->conflictRetries)
            co_return AddResult(vault, SecretAddOutcome::Failed, std::nullopt,
                                QStringLiteral("Recovered, but the new value was not saved: ") +
                                    set.result.Error.value_or(QString()));
        co_await wait(retry->interval, stop);
    }
}

QCoro::Task<SecretAddResult> AddOneAsync(FramePtr frame, RetryPtr retry, VaultReference vault, QString name,
                                         QString value, std::optional<QString> contentType, bool recoverDeleted,
                                         std::stop_token stop)
{
    auto client = MakeClient(frame, vault.VaultUri);
    bool deletedWaits = false;
    std::optional<QString> error;
    try {
        try {
            // Any version, enabled or not, means the name is taken.
            const auto versions = co_await client->GetPropertiesOfSecretVersionsAsync(name, stop);
            if (!versions.empty())
                co_return AddResult(vault, SecretAddOutcome::AlreadyExists);
        } catch (const KeyVaultRequestException &failure) {
            if (failure.Status() != 404)
                throw;
        }
        auto secret = co_await client->SetSecretAsync(name, value, TrimmedContentType(contentType), stop);
        WipeText(secret.Value);
        co_return AddResult(vault, SecretAddOutcome::Added, secret.Properties.Version);
    } catch (const KeyVaultRequestException &failure) {
        // 409: a deleted secret of that name waits to be purged and holds the name.
        if (failure.Status() == 409)
            deletedWaits = true;
        else
            error = FirstLineOf(failure);
    }
    if (error)
        co_return AddResult(vault, SecretAddOutcome::Failed, std::nullopt, std::move(error));
    if (deletedWaits && !recoverDeleted)
        co_return AddResult(vault, SecretAddOutcome::Deleted, std::nullopt,
                            QStringLiteral("A deleted secret named ") + name +
                                QStringLiteral(" is waiting to be purged. Recover it to save the new value."));
    co_return co_await RecoverThenSetAsync(std::move(frame), std::move(retry), std::move(vault), std::move(name),
                                           std::move(value), std::move(contentType), stop);
}

QCoro::Task<std::vector<SecretWriteResult>> CopyAsync(FramePtr frame, VaultReference source,
                                                      std::vector<VaultReference> targets, QString name,
                                                      std::stop_token stop)
{
    // Not caught: without the source there is nothing to copy.
    auto sourceClient = MakeClient(frame, source.VaultUri);
    auto secret = co_await sourceClient->GetSecretAsync(name, QString(), stop);
    const WipeOnExit wipe{secret.Value};
    if (VaultService::IsCertificateSecret(secret.Properties)) {
        std::vector<SecretWriteResult> refused;
        refused.reserve(targets.size());
        const QString reason = CertificateNotCopied(name, source.Name);
        for (const auto &target : targets)
            refused.push_back(SecretWriteResult{target, SecretWriteOutcome::Failed, std::nullopt, reason});
        co_return refused;
    }
    std::vector<QCoro::Task<SecretWriteResult>> writes;
    writes.reserve(targets.size());
    for (const auto &target : targets)
        writes.push_back(
            SetOneResultAsync(frame, target, name, secret.Value, secret.Properties.ContentType, true, stop, true));
    co_return co_await WhenAll(std::move(writes));
}

QCoro::Task<SecretSyncResult> SyncOneAsync(FramePtr frame, VaultReference source, std::vector<VaultReference> targets,
                                           QString name, GatePtr gate, std::stop_token stop)
{
    const auto slot = co_await gate->WaitAsync(stop);
    std::optional<QString> error;
    try {
        auto results = co_await CopyAsync(frame, source, targets, name, stop);
        co_return SecretSyncResult{name, std::move(results)};
    } catch (const KeyVaultRequestException &failure) {
        error = failure.Status() == 404 ? name + QStringLiteral(" was not found in ") + source.Name + QLatin1Char('.')
                                        : FirstLineOf(failure);
    }
    std::vector<SecretWriteResult> failed;
    failed.reserve(targets.size());
    for (const auto &target : targets)
        failed.push_back(SecretWriteResult{target, SecretWriteOutcome::Failed, std::nullopt, error});
    co_return SecretSyncResult{name, std::move(failed)};
}

} // namespace

void VaultService::SetWriteRetry(WriteRetry retry)
{
    m_writeRetry = std::make_shared<const WriteRetry>(std::move(retry));
}

QCoro::Task<std::vector<SecretWriteResult>> VaultService::SetSecretAsync(std::vector<VaultReference> vaults,
                                                                         QString name, QString value,
                                                                         std::optional<QString> contentType,
                                                                         std::stop_token stop)
{
    const WipeOnExit wipe{value};
    const FramePtr frame = m_frame;
    std::vector<QCoro::Task<SecretWriteResult>> writes;
    writes.reserve(vaults.size());
    for (const auto &vault : vaults)
        writes.push_back(SetOneResultAsync(frame, vault, name, value, contentType, false, stop));
    co_return co_await WhenAll(std::move(writes));
}

QCoro::Task<std::vector<SecretAddResult>> VaultService::AddSecretAsync(std::vector<VaultReference> vaults, QString name,
                                                                       QString value,
                                                                       std::optional<QString> contentType,
                                                                       bool recoverDeleted, std::stop_token stop)
{
    const WipeOnExit wipe{value};
    const FramePtr frame = m_frame;
    const RetryPtr retry = m_writeRetry;
    std::vector<QCoro::Task<SecretAddResult>> adds;
    adds.reserve(vaults.size());
    for (const auto &vault : vaults)
        adds.push_back(AddOneAsync(frame, retry, vault, name, value, contentType, recoverDeleted, stop));
    co_return co_await WhenAll(std::move(adds));
}

QCoro::Task<std::vector<SecretWriteResult>> VaultService::CopySecretAsync(VaultReference source,
                                                                          std::vector<VaultReference> targets,
                                                                          QString name, std::stop_token stop)
{
    const FramePtr frame = m_frame;
    co_return co_await CopyAsync(frame, std::move(source), std::move(targets), std::move(name), stop);
}

QCoro::Task<std::vector<SecretSyncResult>> VaultService::SyncSecretsAsync(VaultReference source,
                                                                          std::vector<VaultReference> targets,
                                                                          std::vector<QString> names,
                                                                          std::stop_token stop)
{
    const FramePtr frame = m_frame;
    names = SecretNames::Distinct(names);
    auto gate = std::make_shared<AsyncGate>(NamesPerSync);
    std::vector<QCoro::Task<SecretSyncResult>> syncs;
    syncs.reserve(names.size());
    for (const auto &name : names)
        syncs.push_back(SyncOneAsync(frame, source, targets, name, gate, stop));
    co_return co_await WhenAll(std::move(syncs));
}

QCoro::Task<SecretWriteResult> VaultService::RollbackSecretAsync(VaultReference vault, QString name, QString version,
                                                                 std::stop_token stop)
{
    if (version.trimmed().isEmpty())
        throw std::invalid_argument("A version to roll back to is required. (Parameter 'Version')");
    const FramePtr frame = m_frame;
    auto client = MakeClient(frame, vault.VaultUri);
    std::optional<QString> error;
    KeyVaultSecret older;
    try {
        older = co_await client->GetSecretAsync(name, version, stop);
    } catch (const KeyVaultRequestException &failure) {
        error = failure.Status() == 404 ? QStringLiteral("Version ") + version + QStringLiteral(" of ") + name +
                                              QStringLiteral(" was not found.")
                                        : FirstLineOf(failure);
    }
    const WipeOnExit wipe{older.Value};
    if (error)
        co_return SecretWriteResult{vault, SecretWriteOutcome::Failed, std::nullopt, std::move(error)};
    co_return co_await SetOneResultAsync(frame, vault, name, older.Value, older.Properties.ContentType, true, stop);
}

QCoro::Task<std::vector<SecretDeleteResult>> VaultService::DeleteSecretAsync(std::vector<VaultReference> vaults,
                                                                             QString name, std::stop_token stop)
{
    const FramePtr frame = m_frame;
    std::vector<QCoro::Task<SecretDeleteResult>> deletes;
    deletes.reserve(vaults.size());
    for (const auto &vault : vaults)
        deletes.push_back(DeleteOneAsync(frame, vault, name, stop));
    co_return co_await WhenAll(std::move(deletes));
}

QCoro::Task<std::vector<DeletedSecretInfo>> VaultService::GetDeletedSecretsAsync(QUrl vaultUri, std::stop_token stop)
{
    const FramePtr frame = m_frame;
    auto client = MakeClient(frame, vaultUri);
    const auto deleted = co_await client->GetDeletedSecretsAsync(stop);
    std::vector<DeletedSecretInfo> infos;
    infos.reserve(deleted.size());
    for (const auto &secret : deleted)
        infos.push_back(DeletedSecretInfo{secret.Properties.Name, secret.DeletedOn, secret.ScheduledPurgeDate});
    std::stable_sort(infos.begin(), infos.end(), [](const DeletedSecretInfo &a, const DeletedSecretInfo &b) {
        return SecretNames::Less(a.Name, b.Name);
    });
    co_return infos;
}

QCoro::Task<std::vector<SecretRecoverResult>> VaultService::RecoverSecretAsync(std::vector<VaultReference> vaults,
                                                                               QString name, std::stop_token stop)
{
    const FramePtr frame = m_frame;
    std::vector<QCoro::Task<SecretRecoverResult>> recoveries;
    recoveries.reserve(vaults.size());
    for (const auto &vault : vaults)
        recoveries.push_back(RecoverOneAsync(frame, vault, name, stop));
    co_return co_await WhenAll(std::move(recoveries));
}

} // namespace Tarnwick::Vault
