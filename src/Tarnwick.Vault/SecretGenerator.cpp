#include "SecretGenerator.h"

#include "Tarnwick.Core/Errors.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

namespace Tarnwick::Vault {

namespace {

// Uniform indexes below `size` from RAND_bytes. A byte at or above the largest multiple of
// `size` is thrown away rather than folded in with a modulo, which would favour the first
// characters of the alphabet.
class UniformIndexes
{
public:
    explicit UniformIndexes(int size) : m_size(size), m_limit(256 - 256 % size) {}
    ~UniformIndexes() { OPENSSL_cleanse(m_buffer.data(), m_buffer.size()); }

    int Next()
    {
        for (;;) {
            if (m_next == m_buffer.size()) {
                if (RAND_bytes(m_buffer.data(), static_cast<int>(m_buffer.size())) != 1)
                    throw Core::Error(QStringLiteral("The secure random generator failed. Try again."));
                m_next = 0;
            }
            const int byte = m_buffer[m_next++];
            if (byte < m_limit)
                return byte % m_size;
        }
    }

private:
    int m_size;
    int m_limit;
    std::array<unsigned char, 256> m_buffer{};
    std::size_t m_next = 256;
};

} // namespace

QString SecretGenerator::Generate(int length, bool withSymbols)
{
    if (length < MinimumLength || length > MaximumLength)
        throw std::out_of_range("The length must be from 8 to 256.");
    std::vector<QString> classes{Upper, Lower, Digits};
    if (withSymbols)
        classes.push_back(Symbols);
    QString alphabet;
    std::vector<int> classOf; // alphabet index -> class index
    for (std::size_t c = 0; c < classes.size(); ++c) {
        alphabet += classes[c];
        classOf.insert(classOf.end(), classes[c].size(), static_cast<int>(c));
    }
    UniformIndexes indexes(static_cast<int>(alphabet.size()));
    for (int attempt = 0; attempt < MaximumTries; ++attempt) {
        QString candidate(length, Qt::Uninitialized);
        std::vector<bool> seen(classes.size(), false);
        for (int i = 0; i < length; ++i) {
            const int index = indexes.Next();
            candidate[i] = alphabet[index];
            seen[static_cast<std::size_t>(classOf[static_cast<std::size_t>(index)])] = true;
        }
        if (std::find(seen.begin(), seen.end(), false) == seen.end())
            return candidate;
        OPENSSL_cleanse(candidate.data(), static_cast<std::size_t>(candidate.size()) * sizeof(QChar));
    }
    throw Core::Error(QStringLiteral("A password could not be made. Try again."));
}

} // namespace Tarnwick::Vault
