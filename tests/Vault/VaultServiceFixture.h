#pragma once

#include "FakeSecretClient.h"

#include "Tarnwick.Core/Azure/IResourceGraphService.h"
#include "Tarnwick.Vault/VaultService.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

namespace Tarnwick::Testing {

class StubResourceGraph final : public Core::IResourceGraphService
{
public:
    QCoro::Task<std::vector<nlohmann::json>> QueryAsync(QString query, std::optional<QString> tenantId,
                                                        std::stop_token) override
    {
        queries.push_back(query);
        tenants.push_back(tenantId);
        if (failure)
            throw Core::Error(*failure);
        // A copy: QCoro moves from an lvalue that is co_returned, which would empty the member.
        co_return std::vector<nlohmann::json>(rows);
    }

    std::vector<nlohmann::json> rows;
    std::optional<QString> failure;
    std::vector<QString> queries;
    std::vector<std::optional<QString>> tenants;
};

class VaultServiceTest : public ::testing::Test
{
protected:
    std::shared_ptr<FakeKeyVaultWorld> world = std::make_shared<FakeKeyVaultWorld>();
    std::shared_ptr<StubResourceGraph> graph = std::make_shared<StubResourceGraph>();
    QDateTime now = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

    std::unique_ptr<Vault::VaultService> MakeService()
    {
        return std::make_unique<Vault::VaultService>(FakeKeyVaultWorld::Factory(world), graph, [this] { return now; });
    }

    static Vault::VaultReference Ref(const QString &name) { return {name, FakeKeyVaultWorld::UriOf(name)}; }
    static Vault::VaultInfo Info(const QString &name, const QString &location = QStringLiteral("westeurope"))
    {
        return {name, FakeKeyVaultWorld::UriOf(name), location, {}, {}, {}, {}, {}};
    }

    // Runs an operation to its end and hands back the failure it ended with (null on success).
    template<typename T>
    static std::exception_ptr FailureOf(QCoro::Task<T> task)
    {
        try {
            Await(std::move(task));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
};

inline int StatusOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Vault::KeyVaultRequestException &e) {
        return e.Status();
    } catch (...) {
        return -1;
    }
}

} // namespace Tarnwick::Testing
