#pragma once

#include <QByteArray>

namespace Tarnwick::Testing {

// One environment variable changed for a scope: what it was, set or not, comes back when the
// scope ends, so that a failed ASSERT (which returns early) cannot leave it for later tests.
class ScopedEnvironment
{
public:
    // Changes nothing yet; Set and Unset change the variable.
    explicit ScopedEnvironment(const char *name);
    ScopedEnvironment(const char *name, const QByteArray &value);
    ~ScopedEnvironment();

    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

    void Set(const QByteArray &value);
    void Unset();

private:
    const char *m_name;
    QByteArray m_saved;
    bool m_wasSet;
};

} // namespace Tarnwick::Testing
