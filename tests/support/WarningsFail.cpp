#include "WarningsFail.h"

#include <gtest/gtest.h>

namespace Tarnwick::Testing {

namespace {

WarningsFail *current = nullptr;

// Said by the platform, not by our code or views.
bool IsPlatformNoise(const QString &message)
{
    return message.contains(QLatin1String("This plugin does not support")) ||
           message.contains(QLatin1String("XDG_RUNTIME_DIR"));
}

} // namespace

WarningsFail::WarningsFail()
{
    current = this;
    m_previous = qInstallMessageHandler(&WarningsFail::OnMessage);
}

WarningsFail::~WarningsFail()
{
    qInstallMessageHandler(m_previous);
    current = nullptr;
}

void WarningsFail::OnMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg || !current || IsPlatformNoise(message)) {
        if (current && current->m_previous)
            current->m_previous(type, context, message);
        return;
    }
    for (const QString &part : current->m_allowed) {
        if (message.contains(part))
            return;
    }
    ADD_FAILURE() << "Qt warned: " << message.toStdString() << " (" << (context.file ? context.file : "") << ":"
                  << context.line << ")";
}

} // namespace Tarnwick::Testing
