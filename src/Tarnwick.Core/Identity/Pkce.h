#pragma once

#include <QByteArray>

namespace Tarnwick::Core::Identity {

// Proof key for the authorization code exchange (RFC 7636, method S256), and the random texts
// the browser sign-in needs. Randomness comes from OpenSSL's generator.
struct Pkce
{
    QByteArray Verifier;  // 43 characters of base64url: 32 random bytes
    QByteArray Challenge; // base64url of the verifier's SHA-256, without padding

    static Pkce Create();
    static QByteArray ChallengeOf(const QByteArray &verifier);
};

// Base64url of `bytes` random bytes, without padding. Throws when the generator fails.
QByteArray RandomUrlSafe(int bytes);

QByteArray Base64Url(const QByteArray &data);

} // namespace Tarnwick::Core::Identity
