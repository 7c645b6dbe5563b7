#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stop_token>
#include <vector>

namespace Tarnwick::Core {

// Runs a Resource Graph query as the credential for a tenant (none: the home tenant) and pages
// through the whole answer, handing back every row in the answer's order.
class IResourceGraphService
{
public:
    virtual ~IResourceGraphService() = default;
    virtual QCoro::Task<std::vector<nlohmann::json>> QueryAsync(QString query, std::optional<QString> tenantId,
                                                                std::stop_token stop) = 0;
};

} // namespace Tarnwick::Core
