#pragma once

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <stop_token>

namespace Tarnwick::Core::Async {

// Waits on the event loop; throws OperationCanceled when the token asks for it, at once.
QCoro::Task<void> Delay(std::chrono::milliseconds duration, std::stop_token stop = {});

// The shape of an injectable wait, so that retries, polls and health waits run instantly in tests.
using DelayFunction = std::function<QCoro::Task<void>(std::chrono::milliseconds, std::stop_token)>;

// The real wait, as a DelayFunction.
DelayFunction RealDelay();

} // namespace Tarnwick::Core::Async
