#include "ScreenViewModel.h"

#include "AccountViewModel.h"
#include "UiBoundary.h"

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

void ScreenViewModel::ClearScreen()
{
    SupersedeLoads();
    ++m_clears;
    SetError(std::nullopt);
    SetStatus(std::nullopt);
    SetIsBusy(false);
}

void ScreenViewModel::ClearWhenSignedOut(const AccountViewModel &account, std::function<void()> clear)
{
    GuardedConnect(&account, &AccountViewModel::accountLeft, this, std::move(clear));
}

} // namespace Tarnwick::Desktop
