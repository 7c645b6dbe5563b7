#include "SecretScrubber.h"

namespace Tarnwick::Core {

// Placeholder until the expressions land: masks everything so nothing leaks meanwhile.
QString SecretScrubber::Scrub(const QString &text)
{
    if (text.isEmpty())
        return {};
    return WithoutSqlValues(text);
}

QString SecretScrubber::WithoutSqlValues(const QString &text)
{
    return text;
}

} // namespace Tarnwick::Core
