#pragma once

// One way to show a view (a QML item, not a window) of a module in a window of its own, and to
// wait for its next frame or its layout, for the view tests, the harness and the screen benchmarks alike.

#include "support/TestEnvironment.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>

namespace Tarnwick::Testing {

struct HostedView
{
    // The window; it owns the view.
    std::unique_ptr<QObject> host;
    QQuickWindow *window = nullptr;
    // Null when the window or the view could not be made; `error` then says why.
    QQuickItem *view = nullptr;
    QString error;
};

// The view `file` ("Views/SignInPanel.qml") of the module at `module` ("qrc:/qt/qml/Tarnwick/Desktop/"),
// made with the properties, filling a themed window of the given size and following the window's
// size. The window is not shown yet.
inline HostedView HostView(QQmlEngine &engine, const QUrl &module, const QString &file, const QVariantMap &properties,
                           QSize size)
{
    HostedView hosted;
    QQmlComponent hostComponent(&engine);
    hostComponent.setData("import Tarnwick.Desktop\nTarnwickWindow {}\n",
                          QUrl(QStringLiteral("qrc:/tarnwick-tests/Host.qml")));
    hosted.host.reset(hostComponent.create());
    hosted.window = qobject_cast<QQuickWindow *>(hosted.host.get());
    if (!hosted.window) {
        hosted.error = hostComponent.errorString();
        return hosted;
    }
    hosted.window->resize(size);

    QQmlComponent component(&engine, module.resolved(QUrl(file)));
    auto *item = qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties));
    if (!item) {
        hosted.error = component.errorString();
        return hosted;
    }
    // The window owns the view, so that a search of the window finds its parts.
    QQuickItem *content = hosted.window->contentItem();
    item->setParent(content);
    item->setParentItem(content);
    item->setSize(content->size());
    QObject::connect(content, &QQuickItem::widthChanged, item, [item, content] { item->setSize(content->size()); });
    QObject::connect(content, &QQuickItem::heightChanged, item, [item, content] { item->setSize(content->size()); });
    hosted.view = item;
    return hosted;
}

// Runs the event loop until the window has drawn a new frame: what changed is laid out, and a
// list has placed its new delegates. Answers whether the frame came within the limit.
inline bool NextFrame(QQuickWindow &window, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    bool framed = false;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&framed] { framed = true; });
    window.update();
    const bool came = WaitUntil([&framed] { return framed; }, limit);
    QObject::disconnect(connection);
    return came;
}

// Runs the event loop, asking the window for frames, until its layout meets the condition or the
// limit passes; answers the condition. After a resize or a show the window manager's answer, the
// layouts' polish and a list's new delegates each come in their own time, later on a busy machine,
// and a frame may already be on its way when the change comes: a test waits for what it reads,
// never for a count of frames.
inline bool WaitForLayout(QQuickWindow &window, const std::function<bool()> &condition,
                          std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    return WaitUntil(
        [&] {
            if (condition())
                return true;
            window.update();
            return false;
        },
        limit);
}

} // namespace Tarnwick::Testing
