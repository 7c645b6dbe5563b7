#include "EventLoop.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace Tarnwick::Core::Async {

void Post(std::function<void()> callback)
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, std::move(callback), Qt::QueuedConnection);
}

void PostResume(std::coroutine_handle<> handle)
{
    Post([handle] { handle.resume(); });
}

} // namespace Tarnwick::Core::Async
