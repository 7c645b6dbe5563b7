#include "Pkce.h"

#include "Tarnwick.Core/Errors.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace Tarnwick::Core::Identity {

QByteArray Base64Url(const QByteArray &data)
{
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray RandomUrlSafe(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(raw.data()), bytes) != 1)
        throw Error(std::string("The system's random generator failed, so Tarnwick cannot start a sign-in."));
    QByteArray text = Base64Url(raw);
    OPENSSL_cleanse(raw.data(), static_cast<size_t>(raw.size()));
    return text;
}

QByteArray Pkce::ChallengeOf(const QByteArray &verifier)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(verifier.constData()), static_cast<size_t>(verifier.size()), digest);
    return Base64Url(QByteArray(reinterpret_cast<const char *>(digest), SHA256_DIGEST_LENGTH));
}

Pkce Pkce::Create()
{
    Pkce pkce;
    pkce.Verifier = RandomUrlSafe(32);
    pkce.Challenge = ChallengeOf(pkce.Verifier);
    return pkce;
}

} // namespace Tarnwick::Core::Identity
