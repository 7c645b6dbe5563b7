#include "AssistantService.h"
#include "Providers/AnthropicProvider.h"
#include "Providers/OpenAIProvider.h"

namespace Tarnwick::Assistant {

// The clients of the two providers are made here, so that the service itself knows them only
// through IAssistantProvider. Both use the process's shared provider client.
std::shared_ptr<IAssistantProvider> AssistantService::ProviderFor(AssistantProvider provider)
{
    if (provider == AssistantProvider::OpenAI)
        return std::make_shared<Providers::OpenAIProvider>();
    return std::make_shared<Providers::AnthropicProvider>();
}

} // namespace Tarnwick::Assistant
