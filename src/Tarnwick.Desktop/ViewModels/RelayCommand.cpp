#include "RelayCommand.h"

#include "UiBoundary.h"

#include "Tarnwick.Core/Errors.h"

#include <QPointer>

namespace Tarnwick::Desktop {

namespace {

QCoro::Task<void> ReportFailures(QCoro::Task<void> run)
{
    try {
        co_await std::move(run);
    } catch (...) {
        UiBoundary::Report(std::current_exception());
    }
}

} // namespace

RelayCommand::RelayCommand(std::function<void()> run, std::function<bool()> canRun, QObject *parent)
    : Command(parent), m_run(std::move(run)), m_canRun(std::move(canRun))
{
}

bool RelayCommand::CanExecute() const
{
    return !m_canRun || m_canRun();
}

void RelayCommand::Execute()
{
    if (!CanExecute())
        return;
    try {
        m_run();
    } catch (...) {
        UiBoundary::Report(std::current_exception());
    }
}

AsyncRelayCommand::AsyncRelayCommand(Body body, std::function<bool()> canRun, QObject *parent)
    : Command(parent), m_body(std::move(body)), m_canRun(std::move(canRun))
{
}

AsyncRelayCommand::AsyncRelayCommand(CancellableBody body, std::function<bool()> canRun, QObject *parent)
    : Command(parent), m_cancellableBody(std::move(body)), m_canRun(std::move(canRun))
{
}

bool AsyncRelayCommand::CanExecute() const
{
    return !m_running && (!m_canRun || m_canRun());
}

void AsyncRelayCommand::Execute()
{
    if (!CanExecute())
        return;
    // QCoro keeps a dropped task running to its end; the wrapper owns its failure.
    ReportFailures(RunAsync());
}

QCoro::Task<void> AsyncRelayCommand::ExecuteAsync()
{
    if (!CanExecute())
        co_return;
    co_await RunAsync();
}

bool AsyncRelayCommand::CanBeCanceled() const
{
    return m_running && m_cancellableBody && m_stop;
}

bool AsyncRelayCommand::IsCancellationRequested() const
{
    return m_stop && m_stop->stop_requested();
}

void AsyncRelayCommand::Cancel()
{
    if (!CanBeCanceled() || m_stop->stop_requested())
        return;
    m_stop->request_stop();
    if (m_cancelCommand)
        m_cancelCommand->NotifyCanExecuteChanged();
}

Command *AsyncRelayCommand::CancelCommand()
{
    if (!m_cancelCommand) {
        m_cancelCommand = new RelayCommand([this] { Cancel(); },
                                           [this] { return CanBeCanceled() && !IsCancellationRequested(); }, this);
    }
    return m_cancelCommand;
}

void AsyncRelayCommand::SetRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    emit isRunningChanged();
    NotifyCanExecuteChanged();
    if (m_cancelCommand)
        m_cancelCommand->NotifyCanExecuteChanged();
}

QCoro::Task<void> AsyncRelayCommand::RunAsync()
{
    QPointer<AsyncRelayCommand> self(this);
    auto stop = std::make_shared<std::stop_source>();
    m_stop = stop;
    SetRunning(true);
    std::exception_ptr failure;
    try {
        // The body is called inside the try: a body that throws before its first suspension
        // still ends the run properly.
        QCoro::Task<void> run = m_cancellableBody ? m_cancellableBody(stop->get_token()) : m_body();
        co_await std::move(run);
    } catch (const Core::OperationCanceled &) {
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        if (self->m_stop == stop)
            self->m_stop.reset();
        self->SetRunning(false);
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace Tarnwick::Desktop
