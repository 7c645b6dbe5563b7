#include "DiagnosticCredential.h"

#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"
#include "Tarnwick.Core/Errors.h"

#include <QElapsedTimer>
#include <QLocale>

#include <cmath>

namespace Tarnwick::Core {

DiagnosticCredential::DiagnosticCredential(std::shared_ptr<TokenCredential> inner, QString label)
    : m_inner(std::move(inner)), m_label(std::move(label))
{
}

QString DiagnosticCredential::Describe(const TokenRequestContext &context)
{
    return context.Scopes.join(QLatin1Char(' ')) + QStringLiteral(" in ") +
           (context.TenantId.trimmed().isEmpty() ? QStringLiteral("the home tenant")
                                                 : QStringLiteral("tenant ") + context.TenantId);
}

QCoro::Task<AccessToken> DiagnosticCredential::GetTokenAsync(TokenRequestContext context, std::stop_token stop)
{
    // Copies: the credential may be dropped while the token is on its way.
    const std::shared_ptr<TokenCredential> inner = m_inner;
    const QString label = m_label;
    const QString description = Describe(context);
    QElapsedTimer watch;
    watch.start();
    try {
        AccessToken token = co_await inner->GetTokenAsync(std::move(context), stop);
        const qint64 ms = static_cast<qint64>(std::llround(static_cast<double>(watch.nsecsElapsed()) / 1e6));
        DiagnosticLog::Write(QStringLiteral("Token"),
                             QStringLiteral("Got a token for ") + description + QStringLiteral(" with ") + label +
                                 QStringLiteral(" in ") + QString::number(ms) + QStringLiteral(" ms, good until ") +
                                 QLocale::c().toString(token.ExpiresOn.toUTC(), QStringLiteral("HH:mm:ss")) +
                                 QStringLiteral(" UTC"));
        co_return token;
    } catch (const OperationCanceled &) {
        throw;
    } catch (const std::exception &failure) {
        DiagnosticLog::Error(QStringLiteral("Token"),
                             QStringLiteral("A token for ") + description + QStringLiteral(" with ") + label, failure);
        throw;
    }
}

} // namespace Tarnwick::Core
