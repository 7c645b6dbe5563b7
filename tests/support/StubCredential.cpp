#include "support/StubCredential.h"

#include "Tarnwick.Core/Errors.h"

namespace Tarnwick::Testing {

QCoro::Task<Core::AccessToken> StubCredential::GetTokenAsync(Core::TokenRequestContext context, std::stop_token stop)
{
    if (stop.stop_requested())
        throw Core::OperationCanceled();
    requests.push_back(context);
    co_return Core::AccessToken{prefix + QLatin1Char(':') + context.Scopes.join(QLatin1Char(' ')) + QLatin1Char(':') +
                                    context.TenantId,
                                QDateTime::currentDateTimeUtc().addSecs(3600)};
}

} // namespace Tarnwick::Testing
