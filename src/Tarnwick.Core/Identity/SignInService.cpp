#include "SignInService.h"

#include "AuthenticationFailedException.h"
#include "DiagnosticCredential.h"
#include "PersistentTokenCache.h"
#include "TokenCache.h"
#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"
#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Platform/ISecretStore.h"
#include "Tarnwick.Core/Platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace Tarnwick::Core {

namespace {

// A record is a few hundred bytes; anything far larger is not one.
constexpr qint64 MaxRecordBytes = 64 * 1024;

const QString SignInCategory = QStringLiteral("SignIn");

QString Reason(const QFile &file)
{
    const QString reason = file.errorString();
    return reason.isEmpty() ? QStringLiteral("unknown error") : reason;
}

std::optional<AuthenticationRecord> ReadRecord(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Tarnwick could not read the saved sign-in ") + QDir::toNativeSeparators(path) +
                    QStringLiteral(": ") + Reason(file));
    const QByteArray bytes = file.read(MaxRecordBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Tarnwick could not read the saved sign-in ") + QDir::toNativeSeparators(path) +
                    QStringLiteral(": ") + Reason(file));
    if (bytes.size() > MaxRecordBytes)
        return std::nullopt;
    return AuthenticationRecord::Deserialize(bytes);
}

} // namespace

SignInService::SignInService(QString recordPath, bool allowPrompting, SignInServiceOptions options)
    : m_recordPath(std::move(recordPath)), m_allowPrompting(allowPrompting), m_options(std::move(options))
{
    if (!m_options.Transport)
        m_options.Transport = std::make_shared<Http::HttpClient>(m_options.Http);
    if (!m_options.TokenCacheStorage)
        m_options.TokenCacheStorage =
            std::make_shared<KeyringTokenCacheStorage>(QString::fromLatin1(PersistentTokenCache::DefaultName));
    m_tokenCache = std::make_shared<PersistentTokenCache>(m_options.TokenCacheStorage);
}

SignInService::~SignInService() = default;

QCoro::Task<std::shared_ptr<TokenCredential>> SignInService::GetCredentialAsync(SignInMode mode, std::stop_token stop)
{
    if (stop.stop_requested())
        throw OperationCanceled();
    if (mode == SignInMode::AzureCli) {
        auto cli = std::make_shared<AzureCliCredential>(m_options.AzureCli);
        co_return std::make_shared<DiagnosticCredential>(std::make_shared<TokenCache>(cli, m_options.Clock),
                                                         QString::fromLatin1(AzureCliLabel));
    }

    const bool allowPrompting = m_allowPrompting;
    const auto clock = m_options.Clock;
    std::optional<AuthenticationRecord> record = co_await LoadRecordAsync(stop);
    if (!record && !allowPrompting) {
        DiagnosticLog::Write(SignInCategory, QStringLiteral("No remembered browser sign-in, so sign in is needed."));
        throw SignInRequiredException();
    }
    auto browser = CreateBrowserCredential(record);
    if (!record)
        co_await AuthenticateAndSaveAsync(browser, stop);
    co_return std::make_shared<DiagnosticCredential>(std::make_shared<TokenCache>(browser, clock),
                                                     QString::fromLatin1(BrowserLabel));
}

QCoro::Task<SignInAccount> SignInService::SignInAsync(std::stop_token stop)
{
    if (stop.stop_requested())
        throw OperationCanceled();
    auto browser = CreateBrowserCredential(std::nullopt);
    DiagnosticLog::Write(SignInCategory, QStringLiteral("Opening the browser to sign in."));
    const AuthenticationRecord record = co_await AuthenticateAndSaveAsync(browser, stop);
    DiagnosticLog::Write(SignInCategory,
                         QStringLiteral("Signed in, in ") +
                             (record.TenantId.trimmed().isEmpty() ? QStringLiteral("the home tenant")
                                                                  : QStringLiteral("tenant ") + record.TenantId) +
                             QLatin1Char('.'));
    co_return ToAccount(record);
}

QCoro::Task<std::optional<SignInAccount>> SignInService::GetAccountAsync(std::stop_token stop)
{
    const auto record = co_await LoadRecordAsync(stop);
    if (!record)
        co_return std::nullopt;
    co_return ToAccount(*record);
}

bool SignInService::SignOut()
{
    QFile file(m_recordPath);
    if (!file.exists())
        return false;
    // The refresh tokens would still sign the account in: they go first, and while they cannot
    // be removed the record stays, so the user stays signed in and sees why.
    if (const std::optional<AuthenticationRecord> record = ReadRecord(m_recordPath)) {
        try {
            m_tokenCache->RemoveAccount(record->HomeAccountId);
        } catch (const TokenCachePersistenceException &) {
            throw SecureStoreUnavailableException(std::current_exception());
        }
    }
    if (!file.remove())
        throw Error(QStringLiteral("Tarnwick could not delete the saved sign-in ") +
                    QDir::toNativeSeparators(m_recordPath) + QStringLiteral(": ") + Reason(file));
    return true;
}

std::shared_ptr<InteractiveBrowserCredential>
SignInService::CreateBrowserCredential(std::optional<AuthenticationRecord> record) const
{
    InteractiveBrowserCredentialOptions options;
    options.Cloud = m_options.Cloud;
    options.Record = std::move(record);
    options.AdditionallyAllowedTenants = {QStringLiteral("*")};
    options.TokenCache = m_tokenCache;
    options.Transport = m_options.Transport;
    options.Launcher = m_options.Launcher;
    options.Clock = m_options.Clock;
    return std::make_shared<InteractiveBrowserCredential>(std::move(options));
}

QCoro::Task<AuthenticationRecord>
SignInService::AuthenticateAndSaveAsync(std::shared_ptr<InteractiveBrowserCredential> credential, std::stop_token stop)
{
    const TokenRequestContext context{{m_options.Cloud.ResourceManagerScope()}, QString()};
    AuthenticationRecord record;
    std::exception_ptr storeFailure;
    try {
        record = co_await credential->AuthenticateAsync(context, stop);
    } catch (const OperationCanceled &) {
        throw;
    } catch (...) {
        if (!IsSecureStoreFailure(std::current_exception()))
            throw;
        storeFailure = std::current_exception();
    }
    if (storeFailure)
        throw SecureStoreUnavailableException(storeFailure);
    co_await SaveRecordAsync(record, stop);
    co_return record;
}

bool SignInService::IsSecureStoreFailure(const std::exception_ptr &failure)
{
    std::exception_ptr current = failure;
    while (current) {
        try {
            std::rethrow_exception(current);
        } catch (const TokenCachePersistenceException &) {
            return true;
        } catch (const std::nested_exception &nested) {
            current = nested.nested_ptr();
        } catch (...) {
            return false;
        }
    }
    return false;
}

QCoro::Task<std::optional<AuthenticationRecord>> SignInService::LoadRecordAsync(std::stop_token stop) const
{
    if (stop.stop_requested())
        throw OperationCanceled();
    co_return ReadRecord(m_recordPath);
}

QCoro::Task<void> SignInService::SaveRecordAsync(AuthenticationRecord record, std::stop_token stop) const
{
    if (stop.stop_requested())
        throw OperationCanceled();
    const QString path = m_recordPath;
    const auto fail = [&path](const QString &reason) {
        throw Error(QStringLiteral("Tarnwick could not save the sign-in to ") + QDir::toNativeSeparators(path) +
                    QStringLiteral(": ") + reason);
    };
    const QString folder = QFileInfo(path).path();
    if (!folder.isEmpty() && !PrivateFiles::MakeFolder(folder))
        fail(QStringLiteral("its folder cannot be created."));

    const QString temporary =
        path + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128).toLower() + QStringLiteral(".tmp");
    // Whatever happens below, the temporary file does not stay behind.
    struct RemoveTemporary
    {
        QString path;
        ~RemoveTemporary() { QFile::remove(path); }
    } cleanup{temporary};

    {
        QFile file(temporary);
        // Says who is signed in, to which tenant: for this user's eyes only, from the first byte.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            fail(Reason(file));
        const QByteArray bytes = record.Serialize();
        if (file.write(bytes) != bytes.size() || !file.flush())
            fail(Reason(file));
        // On disk before it replaces the old record, so a crash cannot leave an empty record.
        if (::fsync(file.handle()) != 0)
            fail(QStringLiteral("it could not be written to disk."));
        file.close();
    }
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(temporary).toStdString(), QFile::encodeName(path).toStdString(), ec);
    if (ec)
        fail(QString::fromStdString(ec.message()));
    co_return;
}

SignInAccount SignInService::ToAccount(const AuthenticationRecord &record)
{
    return SignInAccount{record.Username, record.TenantId};
}

} // namespace Tarnwick::Core
