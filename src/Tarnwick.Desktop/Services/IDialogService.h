#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace Tarnwick::Desktop {

// The one Yes/No confirmation, asked before every change to a vault or a web app.
class IDialogService
{
public:
    virtual ~IDialogService() = default;
    // True only when the user answered Yes.
    virtual QCoro::Task<bool> ConfirmAsync(QString question, std::optional<QString> detail) = 0;
};

} // namespace Tarnwick::Desktop
