#include "SecretServiceBackend.h"

#include <libsecret/secret.h>

#include <memory>
#include <new>

namespace Tarnwick::Core::SecretService {

struct SecretServiceBackend::Schema
{
    SecretSchema schema{};
};

namespace {

struct HashTableUnref
{
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

struct ValueUnref
{
    void operator()(SecretValue *value) const { secret_value_unref(value); }
};

// The attribute table borrows the settings' strings; it must not outlive them.
Attributes AttributesOf(const ItemSettings &settings)
{
    Attributes table(g_hash_table_new(g_str_hash, g_str_equal));
    for (const auto &[name, value] : settings.attributes)
        g_hash_table_insert(table.get(), const_cast<char *>(name.c_str()), const_cast<char *>(value.c_str()));
    return table;
}

[[noreturn]] void Fail(GError *error, const char *doing)
{
    std::string message = std::string(doing) + ": " + (error && error->message ? error->message : "unknown failure");
    if (error)
        g_error_free(error);
    throw SecretServiceError(message);
}

struct ListFree
{
    void operator()(GList *items) const { g_list_free_full(items, g_object_unref); }
};

bool HasLockedItem(const SecretSchema &schema, GHashTable *attributes)
{
    GError *error = nullptr;
    // Neither unlocks nor loads a secret: it only lists the matching items with their state.
    std::unique_ptr<GList, ListFree> items(
        secret_service_search_sync(nullptr, &schema, attributes, SECRET_SEARCH_ALL, nullptr, &error));
    if (error)
        Fail(error, "Reading the keyring item failed");
    for (GList *item = items.get(); item; item = item->next) {
        if (secret_item_get_locked(SECRET_ITEM(item->data)))
            return true;
    }
    return false;
}

} // namespace

SecretServiceBackend::SecretServiceBackend(ItemSettings settings)
    : m_settings(std::move(settings)), m_schema(new Schema)
{
    // A schema holds at most 32 attributes; ours has two.
    m_schema->schema.name = m_settings.schemaName.c_str();
    m_schema->schema.flags = SECRET_SCHEMA_NONE;
    std::size_t i = 0;
    for (const auto &attribute : m_settings.attributes) {
        if (i >= 31)
            break;
        m_schema->schema.attributes[i].name = attribute.first.c_str();
        m_schema->schema.attributes[i].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        ++i;
    }
}

SecretServiceBackend::~SecretServiceBackend()
{
    delete m_schema;
}

std::optional<std::vector<unsigned char>> SecretServiceBackend::Read() const
{
    const Attributes attributes = AttributesOf(m_settings);
    GError *error = nullptr;
    std::unique_ptr<SecretValue, ValueUnref> value(
        secret_password_lookupv_binary_sync(&m_schema->schema, attributes.get(), nullptr, &error));
    if (error)
        Fail(error, "Reading the keyring item failed");
    if (!value) {
        // A locked keyring that could not be unlocked (no prompt, or the user dismissed it)
        // answers as if there were no item: look for a locked one before saying there is none.
        if (HasLockedItem(m_schema->schema, attributes.get()))
            throw SecretServiceError("Reading the keyring item failed: the keyring is locked");
        return std::nullopt;
    }
    gsize length = 0;
    const gchar *bytes = secret_value_get(value.get(), &length);
    if (!bytes || length == 0)
        return std::vector<unsigned char>{};
    return std::vector<unsigned char>(reinterpret_cast<const unsigned char *>(bytes),
                                      reinterpret_cast<const unsigned char *>(bytes) + length);
}

void SecretServiceBackend::Write(const std::vector<unsigned char> &blob) const
{
    const Attributes attributes = AttributesOf(m_settings);
    std::unique_ptr<SecretValue, ValueUnref> value(
        secret_value_new(blob.empty() ? "" : reinterpret_cast<const gchar *>(blob.data()),
                         static_cast<gssize>(blob.size()), "application/octet-stream"));
    if (!value)
        throw std::bad_alloc();
    GError *error = nullptr;
    const gboolean stored =
        secret_password_storev_binary_sync(&m_schema->schema, attributes.get(), m_settings.collection.c_str(),
                                           m_settings.label.c_str(), value.get(), nullptr, &error);
    if (error || !stored)
        Fail(error, "Writing the keyring item failed");
}

void SecretServiceBackend::Clear() const
{
    const Attributes attributes = AttributesOf(m_settings);
    GError *error = nullptr;
    secret_password_clearv_sync(&m_schema->schema, attributes.get(), nullptr, &error);
    // FALSE without an error only means there was nothing to delete.
    if (error)
        Fail(error, "Deleting the keyring item failed");
}

} // namespace Tarnwick::Core::SecretService
