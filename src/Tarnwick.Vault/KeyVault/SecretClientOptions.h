#pragma once

#include "ChallengeCache.h"
#include "Tarnwick.Core/Async/Delay.h"
#include "Tarnwick.Core/Http/HttpClient.h"
#include "Tarnwick.Core/Http/IHttpTransport.h"
#include "Tarnwick.Core/Http/RetryPolicy.h"

#include <QString>

#include <chrono>
#include <memory>

namespace Tarnwick::Vault {

struct SecretClientOptions
{
    // The Key Vault REST version every request asks for.
    QString serviceVersion = QStringLiteral("2025-07-01");

    // Where requests go. None: an HTTP client made with `httpClientOptions` (its trusted roots
    // and time-out), shared by the clients of one factory.
    std::shared_ptr<Core::Http::IHttpTransport> transport;
    Core::Http::HttpClientOptions httpClientOptions;

    // Tries, backoff and jitter. Its `wait`, when unset, is `delay` below.
    Core::Http::RetryOptions retry;

    // Every wait of the client (retries and the delete and recover polls); the real wait by default.
    Core::Async::DelayFunction delay;
    std::chrono::milliseconds pollInterval = std::chrono::seconds(2);
    // How long a delete or a recovery is polled before the client answers what it knows.
    std::chrono::milliseconds maxWait = std::chrono::minutes(5);

    // The challenges learnt per vault host. None: the process-wide cache.
    std::shared_ptr<ChallengeCache> challengeCache;

    // Skips the check that the vault's host lies below the challenge's resource host. Only for
    // vaults that cannot have such a name (the loopback fakes of the tests).
    bool disableChallengeResourceVerification = false;
};

} // namespace Tarnwick::Vault
