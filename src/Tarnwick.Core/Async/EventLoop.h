#pragma once

#include <coroutine>
#include <functional>

namespace Tarnwick::Core::Async {

// Runs the callback on the next turn of the UI thread's event loop, never inline. Nothing runs
// once the application object is gone (the process is ending).
void Post(std::function<void()> callback);

// Resumes a suspended coroutine on the next turn of the event loop.
void PostResume(std::coroutine_handle<> handle);

} // namespace Tarnwick::Core::Async
