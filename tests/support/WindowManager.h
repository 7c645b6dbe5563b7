#pragma once

#include <QString>
#include <QWindow>

namespace Tarnwick::Testing {

// What the X server knows of a window (xprop's answer), or of the root window for 0; empty off X11.
QString XProperty(WId window, const char *property);

// What a click on the window asks of the window manager: to raise it and give it the focus.
// Answers whether the window became active.
bool RaiseAndActivate(QWindow &window);

// Whether the window manager stacks `upper` above `lower` (its client list, bottom first);
// false off X11.
bool StackedAbove(const QWindow &upper, const QWindow &lower);

} // namespace Tarnwick::Testing
