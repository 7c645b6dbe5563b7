#include "AssistantService.h"
#include "Providers/AnthropicProvider.h"
#include "Providers/OpenAIProvider.h"

namespace Tarnwick::Assistant {

// The clients of the two providers are made here, so that the service itself knows them only
// through IAssistantProvider. Without a client of the caller's, both use the process's shared one.
std::shared_ptr<IAssistantProvider>
AssistantService::ProviderFor(AssistantProvider provider, std::shared_ptr<Core::Http::IHttpStreamTransport> http)
{
    if (provider == AssistantProvider::OpenAI)
        return std::make_shared<Providers::OpenAIProvider>(std::move(http));
    return std::make_shared<Providers::AnthropicProvider>(std::move(http));
}

} // namespace Tarnwick::Assistant
