#include "AssistantException.h"
#include "AssistantService.h"

namespace Tarnwick::Assistant {

// The clients of the two providers are made here, so that the service itself knows them only
// through IAssistantProvider.
std::shared_ptr<IAssistantProvider> AssistantService::ProviderFor(AssistantProvider provider)
{
    throw AssistantException(QStringLiteral("The ") + AssistantSettings::NameOf(provider)
                             + QStringLiteral(" client is not part of this build."));
}

} // namespace Tarnwick::Assistant
