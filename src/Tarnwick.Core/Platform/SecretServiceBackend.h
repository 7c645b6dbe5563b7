#pragma once

// Plain C++ on purpose: the Secret Service client (libsecret) brings glib's headers, whose
// macros clash with Qt's, so they stay inside SecretServiceBackend.cpp.

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Tarnwick::Core::SecretService {

// Which keyring item holds the blob: found by its schema and attributes, created in the
// collection with the label.
struct ItemSettings
{
    std::string schemaName;
    std::string collection;
    std::string label;
    std::vector<std::pair<std::string, std::string>> attributes;
};

// The Secret Service could not be reached, or refused the operation; the message is the
// service's (or the D-Bus library's) own.
class SecretServiceError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One keyring item holding one binary blob. Every call is synchronous; callers serialise them.
class SecretServiceBackend
{
public:
    explicit SecretServiceBackend(ItemSettings settings);
    ~SecretServiceBackend();

    SecretServiceBackend(const SecretServiceBackend &) = delete;
    SecretServiceBackend &operator=(const SecretServiceBackend &) = delete;

    // The blob, or none when there is no such item.
    std::optional<std::vector<unsigned char>> Read() const;

    // Replaces the item's blob (creating the item when there is none).
    void Write(const std::vector<unsigned char> &blob) const;

    // Deletes the item; nothing to delete is no failure.
    void Clear() const;

    const ItemSettings &Settings() const { return m_settings; }

private:
    struct Schema;
    ItemSettings m_settings;
    Schema *m_schema;
};

} // namespace Tarnwick::Core::SecretService
