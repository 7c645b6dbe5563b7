#include "RetiredRows.h"

#include "Tarnwick.Core/Async/Delay.h"
#include "Tarnwick.Core/Async/Spawn.h"

namespace Tarnwick::KeyVault::Desktop {

namespace {

QCoro::Task<void> DeleteInSlicesAsync(std::vector<QPointer<QObject>> objects)
{
    constexpr std::size_t PerTurn = 500;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (i > 0 && i % PerTurn == 0)
            co_await Core::Async::Delay(std::chrono::milliseconds(0));
        delete objects[i].data();
    }
}

} // namespace

void DeleteInSlices(std::vector<QPointer<QObject>> objects, const QString &what)
{
    Core::Async::spawn(DeleteInSlicesAsync(std::move(objects)), what);
}

} // namespace Tarnwick::KeyVault::Desktop
