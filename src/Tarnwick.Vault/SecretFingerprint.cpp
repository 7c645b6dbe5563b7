#include "SecretFingerprint.h"

#include "Tarnwick.Core/Errors.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace Tarnwick::Vault {

void FingerprintMap::Set(const QString &name, SecretFingerprint fingerprint)
{
    const QString key = name.toCaseFolded();
    if (auto it = m_index.constFind(key); it != m_index.constEnd()) {
        m_entries[*it].second = std::move(fingerprint);
        return;
    }
    m_index.insert(key, m_entries.size());
    m_entries.emplace_back(name, std::move(fingerprint));
}

const SecretFingerprint *FingerprintMap::Find(const QString &name) const
{
    auto it = m_index.constFind(name.toCaseFolded());
    return it == m_index.constEnd() ? nullptr : &m_entries[*it].second;
}

ComparisonKey::ComparisonKey()
{
    if (RAND_bytes(m_bytes.data(), static_cast<int>(m_bytes.size())) != 1) {
        Wipe();
        throw Core::Error(QStringLiteral("The random key for the comparison could not be made."));
    }
}

ComparisonKey::~ComparisonKey()
{
    Wipe();
}

void ComparisonKey::Wipe()
{
    OPENSSL_cleanse(m_bytes.data(), m_bytes.size());
}

namespace {

struct Cleanse
{
    void *data;
    std::size_t size;
    ~Cleanse() { OPENSSL_cleanse(data, size); }
};

} // namespace

QString ComparisonKey::Fingerprint(const QString &value) const
{
    QByteArray utf8 = value.toUtf8();
    const Cleanse wipeValue{utf8.data(), static_cast<std::size_t>(utf8.size())};
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    const Cleanse wipeMac{mac, sizeof mac};
    if (!HMAC(EVP_sha256(), m_bytes.data(), static_cast<int>(m_bytes.size()),
              reinterpret_cast<const unsigned char *>(utf8.constData()), static_cast<std::size_t>(utf8.size()), mac,
              &macLength))
        throw Core::Error(QStringLiteral("A value could not be fingerprinted for the comparison."));
    static constexpr char Digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(static_cast<qsizetype>(macLength) * 2);
    for (unsigned int i = 0; i < macLength; ++i) {
        text.append(QLatin1Char(Digits[mac[i] >> 4]));
        text.append(QLatin1Char(Digits[mac[i] & 0x0F]));
    }
    return text;
}

void WipeText(QString &text)
{
    if (text.isEmpty())
        return;
    OPENSSL_cleanse(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    text.clear();
}

} // namespace Tarnwick::Vault
