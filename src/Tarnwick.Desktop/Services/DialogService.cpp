#include "DialogService.h"

#include <QGuiApplication>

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
    // The request is a local, not a temporary of the co_await: g++ 12 destroys such temporaries
    // twice, which released the question's text while the confirm window still showed it.
    ConfirmRequest request{question, detail.value_or(QString())};
    QCoro::Task<std::optional<bool>> asking = presenter(owner, std::move(request));
    const std::optional<bool> answer = co_await std::move(asking);
    co_return answer.value_or(false);
}

QWindow *DialogService::AskingWindow(QWindow *main)
{
    if (!main)
        return nullptr;
    QWindow *focused = QGuiApplication::focusWindow();
    for (QWindow *window = focused; window; window = window->transientParent()) {
        if (window == main)
            return focused->isVisible() ? focused : main;
    }
    return main;
}

} // namespace Tarnwick::Desktop
