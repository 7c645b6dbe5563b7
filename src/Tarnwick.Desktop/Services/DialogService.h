#pragma once

#include "IDialogService.h"

#include <QPointer>
#include <QWindow>

#include <functional>

namespace Tarnwick::Desktop {

// What the confirm window shows. The detail line is empty for a null detail.
struct ConfirmRequest
{
    QString Question;
    QString Detail;
};

// Asks through a presenter, the confirm window modal over the owner window. The presenter
// answers true for Yes, false for No, and std::nullopt when the window was closed otherwise
// (Escape, its frame); only Yes is a yes. With no owner window nothing is asked and the answer
// is No.
class DialogService : public IDialogService
{
public:
    using OwnerProvider = std::function<QWindow *()>;
    using Presenter = std::function<QCoro::Task<std::optional<bool>>(QWindow *owner, ConfirmRequest request)>;

    DialogService(OwnerProvider owner, Presenter presenter);

    QCoro::Task<bool> ConfirmAsync(QString question, std::optional<QString> detail) override;

    // The window a confirmation belongs over: the window that has the keyboard when it is the
    // main window or one of the windows it owns (a history window, a dialog), so the question
    // shows over the window that asked it; otherwise the main window. Null without a main window.
    static QWindow *AskingWindow(QWindow *main);

private:
    OwnerProvider m_owner;
    Presenter m_presenter;
};

} // namespace Tarnwick::Desktop
