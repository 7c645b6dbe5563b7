#include "DialogService.h"

namespace Tarnwick::Desktop {

DialogService::DialogService(OwnerProvider owner, Presenter presenter)
    : m_owner(std::move(owner)), m_presenter(std::move(presenter))
{
}

QCoro::Task<bool> DialogService::ConfirmAsync(QString question, std::optional<QString> detail)
{
    QWindow *owner = m_owner ? m_owner() : nullptr;
    if (!owner || !m_presenter)
        co_return false;
    // A copy: the service may be replaced while the dialog is open.
    const Presenter presenter = m_presenter;
    const std::optional<bool> answer = co_await presenter(owner, ConfirmRequest{question, detail.value_or(QString())});
    co_return answer.value_or(false);
}

} // namespace Tarnwick::Desktop
