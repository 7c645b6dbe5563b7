#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

namespace Tarnwick::Testing {

// While it lives, any warning that Qt or QML writes fails the running test, but for what the
// platform itself says (the offscreen plugin, a missing runtime folder) and the parts a test
// allows. Debug and info lines go on to the handler that was there before. One at a time.
class WarningsFail
{
public:
    WarningsFail();
    ~WarningsFail();

    WarningsFail(const WarningsFail &) = delete;
    WarningsFail &operator=(const WarningsFail &) = delete;

    // A warning expected in this test, matched by a part of its text.
    void Allow(const QString &part) { m_allowed.push_back(part); }

private:
    static void OnMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);

    std::vector<QString> m_allowed;
    QtMessageHandler m_previous = nullptr;
};

} // namespace Tarnwick::Testing
