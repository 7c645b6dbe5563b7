#include "AzureCliCredential.h"

#include "AuthenticationFailedException.h"
#include "TokenEndpoint.h"
#include "Tarnwick.Core/Async/EventLoop.h"
#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Text/JsonMembers.h"

#include <QCoro/QCoroProcess>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <nlohmann/json.hpp>

#include <openssl/crypto.h>

#include <optional>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace Tarnwick::Core {

namespace {

const char *const Unreadable = "The Azure command-line tool gave an answer Tarnwick cannot read. Update the Azure CLI "
                               "(az upgrade), then try again.";

// az is a launcher that runs Python as its own child: stopping only the direct child would
// leave the real work running. The tool leads a process group of its own (set up below), and
// the whole group is ended.
void EndGroup(QProcess *process)
{
    const qint64 pid = process->processId();
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    process->kill();
}

void Cleanse(QByteArray &bytes)
{
    if (!bytes.isEmpty() && !bytes.isDetached())
        bytes.detach();
    OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

QString FirstLine(const QByteArray &text)
{
    for (const QString &line : QString::fromLocal8Bit(text).split(QRegularExpression(QStringLiteral("[\\r\\n]")))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            return trimmed.left(300);
    }
    return {};
}

std::optional<QDateTime> ExpiryOf(const nlohmann::json &answer)
{
    if (const auto it = answer.find("expires_on"); it != answer.end()) {
        std::optional<qint64> seconds;
        if (it->is_number_integer())
            seconds = it->get<qint64>();
        else if (it->is_string()) {
            bool ok = false;
            const qint64 value = QString::fromStdString(it->get<std::string>()).toLongLong(&ok);
            if (ok)
                seconds = value;
        }
        if (seconds && *seconds > 0)
            return QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC);
    }
    if (const std::optional<QString> expiresOn = Text::MemberText(answer, "expiresOn")) {
        // "2024-01-31 11:59:36.000000" in the local time of the machine az ran on. Qt reads at
        // most milliseconds, so the fraction is dropped.
        QString text = expiresOn->trimmed();
        text = text.section(QLatin1Char('.'), 0, 0);
        QDateTime local = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (local.isValid()) {
            local.setTimeSpec(Qt::LocalTime);
            return local.toUTC();
        }
    }
    return std::nullopt;
}

} // namespace

AzureCliCredential::AzureCliCredential(AzureCliCredentialOptions options) : m_options(std::move(options))
{
}

std::optional<QString> AzureCliCredential::ResourceOf(const QString &scope)
{
    // An address of letters, digits and the punctuation of a host and path: nothing that a
    // process could read as an option, a second argument or a shell word.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_.:/\\-]{0,511}$"));
    if (!pattern.match(scope).hasMatch())
        return std::nullopt;
    QString resource = scope;
    if (resource.endsWith(QStringLiteral("/.default")))
        resource.chop(int(sizeof("/.default")) - 1);
    if (resource.isEmpty())
        return std::nullopt;
    return resource;
}

AccessToken AzureCliCredential::ParseAnswer(const QByteArray &json)
{
    const auto answer = nlohmann::json::parse(json.constBegin(), json.constEnd(), nullptr, false);
    if (!answer.is_object())
        throw AuthenticationFailedException(std::string(Unreadable));
    const std::optional<QString> token = Text::MemberText(answer, "accessToken");
    if (!token || token->isEmpty())
        throw AuthenticationFailedException(std::string(Unreadable));
    const auto expiry = ExpiryOf(answer);
    if (!expiry)
        throw AuthenticationFailedException(std::string(Unreadable));
    return AccessToken{*token, *expiry};
}

QCoro::Task<AccessToken> AzureCliCredential::GetTokenAsync(TokenRequestContext context, std::stop_token stop)
{
    if (stop.stop_requested())
        throw OperationCanceled();
    const AzureCliCredentialOptions options = m_options;

    if (context.Scopes.size() != 1)
        throw AuthenticationFailedException(std::string("az login can give a token for exactly one scope at a time."));
    const auto resource = ResourceOf(context.Scopes.front());
    if (!resource)
        throw AuthenticationFailedException(std::string(
            "Tarnwick refused to ask az login for a token: the requested scope is not a valid Azure scope."));
    const QString tenant = context.TenantId.trimmed();
    if (!tenant.isEmpty() && !Identity::TokenEndpoint::IsValidTenant(tenant))
        throw AuthenticationFailedException(
            std::string("Tarnwick refused to ask az login for a token: the requested tenant id is not valid."));

    const QString program =
        QFileInfo(options.Program).isAbsolute() ? options.Program : QStandardPaths::findExecutable(options.Program);
    if (program.isEmpty() || !QFileInfo(program).isExecutable())
        throw AuthenticationFailedException(std::string(
            "Tarnwick could not find the Azure command-line tool (az). Install the Azure CLI and run az login, "
            "or turn off Use az login in Settings to sign in with the browser."));

    QStringList arguments = {QStringLiteral("account"), QStringLiteral("get-access-token"), QStringLiteral("--output"),
                             QStringLiteral("json"),    QStringLiteral("--resource"),       *resource};
    if (!tenant.isEmpty())
        arguments << QStringLiteral("--tenant") << tenant;

    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    // Runs in the child between fork and exec: async-signal-safe calls only.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    QPointer<QProcess> guard(process.get());
    // A cancellation stops the tool at once; the wait below then ends.
    std::stop_callback killOnCancel(stop, [guard] {
        Async::Post([guard] {
            if (guard)
                EndGroup(guard.data());
        });
    });

    process->start();
    const bool started = co_await qCoro(process.get()).waitForStarted(options.ProcessTimeout);
    if (started && stop.stop_requested()) {
        EndGroup(process.get());
        process->waitForFinished(1000);
        throw OperationCanceled();
    }
    bool finished = false;
    if (started)
        finished = co_await qCoro(process.get()).waitForFinished(options.ProcessTimeout);

    if (!started || !finished || process->exitStatus() != QProcess::NormalExit) {
        const bool timedOut = started && !finished;
        EndGroup(process.get());
        process->waitForFinished(1000);
        if (stop.stop_requested())
            throw OperationCanceled();
        if (timedOut) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(options.ProcessTimeout).count();
            throw AuthenticationFailedException(
                QStringLiteral("The Azure command-line tool did not answer within %1 seconds. Check that "
                               "\"az account get-access-token\" works in a terminal, then try again.")
                    .arg(seconds));
        }
        if (!started)
            throw AuthenticationFailedException(std::string(
                "Tarnwick could not start the Azure command-line tool (az). Check that the Azure CLI is installed "
                "and can run, or turn off Use az login in Settings to sign in with the browser."));
        throw AuthenticationFailedException(
            std::string("The Azure command-line tool stopped before it gave a token. Try again."));
    }
    if (stop.stop_requested())
        throw OperationCanceled();

    QByteArray output = process->readAllStandardOutput();
    const QByteArray errors = process->readAllStandardError();
    if (process->exitCode() != 0) {
        Cleanse(output);
        const QString reason = FirstLine(errors);
        if (QString::fromLocal8Bit(errors).contains(QStringLiteral("az login"), Qt::CaseInsensitive))
            throw AuthenticationFailedException(std::string(
                "You are not signed in to the Azure command-line tool, or its sign-in has expired. Run az login "
                "in a terminal, then try again."));
        throw AuthenticationFailedException(QStringLiteral("The Azure command-line tool could not get a token") +
                                            (reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reason));
    }
    try {
        AccessToken token = ParseAnswer(output);
        Cleanse(output);
        co_return token;
    } catch (...) {
        Cleanse(output);
        throw;
    }
}

} // namespace Tarnwick::Core
