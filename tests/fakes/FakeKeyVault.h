#pragma once

#include "fakes/FakeServer.h"

#include <QUrl>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Tarnwick::Testing {

// One Key Vault vault on its own loopback HTTPS port, answering the secrets REST contract
// (api-version 2025-07-01): versions, enabled flags, content types, managed secrets, soft delete
// with a purge date, recovery, the 401 challenge, pages of 25 with absolute next links, and the
// vault's refusals. It never purges: a purge request gets the base server's 404 and shows in the
// request log. Seed and inspect it from the test thread while requests run.
class FakeKeyVault : public FakeServer
{
public:
    static constexpr const char *ApiVersion = "2025-07-01";
    static constexpr const char *Resource = "https://vault.azure.net";

    explicit FakeKeyVault(std::string name = "vault1", std::string tenant = "fake-tenant");
    ~FakeKeyVault() override;

    const std::string &Name() const { return m_name; }
    // The vault's address as a listing gives it: base URL with a trailing "/".
    QUrl VaultUri() const;

    // Adds a version (the new current one) and answers its id. Versions are created one fake
    // second apart, so creation times order them.
    std::string AddSecret(const std::string &name, const std::string &value,
                          std::optional<std::string> contentType = std::nullopt, bool enabled = true);
    // A secret Key Vault keeps for a certificate: listed as managed.
    std::string AddManagedSecret(const std::string &name, const std::string &value,
                                 std::string contentType = "application/x-pkcs12");
    void SetEnabled(const std::string &name, const std::string &version, bool enabled);
    void SetTimes(const std::string &name, std::optional<std::int64_t> updated, std::optional<std::int64_t> expires);
    // Soft-deletes at once (visible in the deleted list, its name taken).
    void Delete(const std::string &name);

    // Who may do what, refused as for a caller without rights (403, "AccessDenied"): every secret
    // operation; one permission ("list", "get", "set", "delete", "recover"; listing versions and
    // deleted secrets need "list"); or only reading the values of one name. And the vault's
    // firewall refusing everything (403, "ForbiddenByFirewall", with a "Client address:" line).
    void DenyAll(bool deny = true);
    void Deny(const std::string &permission, bool deny = true);
    void DenyRead(const std::string &name);
    void SetFirewall(bool on, std::string clientAddress = "203.0.113.7");

    // A delete (recovery) is only seen by reads after this many polls of the deleted (current)
    // secret have answered 404.
    void SetDeleteVisibleAfterPolls(int polls);
    void SetRecoverVisibleAfterPolls(int polls);

    void SetPageSize(int size);
    void SetEmptyFirstPage(bool on);
    // The token must hold this text (StubCredential's tokens name their scope); empty: any token.
    void RequireTokenContaining(std::string text);

    // The next authenticated requests (any path) get these answers instead, one each.
    void QueueFault(FakeResponse answer);
    static FakeResponse TooManyRequests(std::optional<int> retryAfterSeconds = std::nullopt);
    static FakeResponse Unavailable();

    // Inspection.
    std::vector<std::string> Versions(const std::string &name) const;
    std::optional<std::string> CurrentValue(const std::string &name) const;
    std::optional<std::string> ContentType(const std::string &name, const std::string &version = {}) const;
    bool IsDeleted(const std::string &name) const;
    bool Exists(const std::string &name) const;
    // The answers that were a 401 challenge.
    int ChallengeCount() const;
    // Requests that would have purged (DELETE on /deletedsecrets/...).
    int PurgeAttempts() const;

private:
    struct Version
    {
        std::string id;
        std::string value;
        std::optional<std::string> contentType;
        bool enabled = true;
        std::int64_t created = 0;
        std::int64_t updated = 0;
        std::optional<std::int64_t> expires;
    };
    struct Secret
    {
        std::string name;              // as first written
        std::vector<Version> versions; // oldest first
        bool managed = false;
        bool deleted = false;
        int deletePollsLeft = 0;  // deleted, but not yet seen by reads of the deleted secret
        int recoverPollsLeft = 0; // recovered, but not yet seen by reads of the secret
        bool denyRead = false;
        std::int64_t deletedOn = 0;
        std::int64_t purgeOn = 0;
    };

    void Handle(const httplib::Request &request, httplib::Response &response);
    Secret *Find(const std::string &name);
    const Secret *Find(const std::string &name) const;
    std::string Base() const;
    std::string AddVersionLocked(const std::string &name, const std::string &value,
                                 std::optional<std::string> contentType, bool enabled, bool managed);
    void Page(const httplib::Request &request, httplib::Response &response, const std::string &path, std::size_t count,
              const std::function<nlohmann::json(std::size_t)> &itemAt);

    std::string m_name;
    std::string m_tenant;
    mutable std::mutex m_state;
    std::map<std::string, Secret> m_secrets; // by lower-case name
    std::int64_t m_clock;
    std::uint64_t m_nextVersion = 1;
    bool m_denyAll = false;
    std::set<std::string> m_denied;
    bool m_firewall = false;
    std::string m_clientAddress;
    int m_deletePolls = 0;
    int m_recoverPolls = 0;
    int m_pageSize = 25;
    bool m_emptyFirstPage = false;
    std::string m_tokenText;
    std::deque<FakeResponse> m_faults;
    int m_challenges = 0;
};

} // namespace Tarnwick::Testing
