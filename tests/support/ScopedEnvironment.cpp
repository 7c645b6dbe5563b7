#include "ScopedEnvironment.h"

#include <QtGlobal>

namespace Tarnwick::Testing {

ScopedEnvironment::ScopedEnvironment(const char *name)
    : m_name(name), m_saved(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
{
}

ScopedEnvironment::ScopedEnvironment(const char *name, const QByteArray &value) : ScopedEnvironment(name)
{
    Set(value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (m_wasSet)
        qputenv(m_name, m_saved);
    else
        qunsetenv(m_name);
}

void ScopedEnvironment::Set(const QByteArray &value)
{
    qputenv(m_name, value);
}

void ScopedEnvironment::Unset()
{
    qunsetenv(m_name);
}

} // namespace Tarnwick::Testing
