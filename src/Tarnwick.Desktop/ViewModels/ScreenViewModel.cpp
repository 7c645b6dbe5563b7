#include "ScreenViewModel.h"

namespace Tarnwick::Desktop {

bool LoadTicket::IsCurrent() const
{
    return m_screen && m_screen->IsCurrentLoad(m_generation);
}

void LoadTicket::ThrowIfSuperseded() const
{
    // Taken for a cancellation: nothing is shown, and a superseded load may touch nothing anyway.
    if (!IsCurrent())
        throw Core::OperationCanceled();
}

} // namespace Tarnwick::Desktop
