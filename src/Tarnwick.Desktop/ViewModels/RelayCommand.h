#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <memory>
#include <stop_token>

namespace Tarnwick::Desktop {

// What a view binds a button to: `canExecute` for its enabled state and `execute()` to run.
class Command : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool canExecute READ CanExecute NOTIFY canExecuteChanged)

public:
    using QObject::QObject;

    virtual bool CanExecute() const = 0;
    // Does nothing while CanExecute is false. Never throws: a failure goes to the crash handling.
    virtual void Execute() = 0;

    Q_INVOKABLE void execute() { Execute(); }

    // Asks the view to read CanExecute again.
    void NotifyCanExecuteChanged() { emit canExecuteChanged(); }

signals:
    void canExecuteChanged();
};

// A command that runs a plain function.
class RelayCommand : public Command
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit RelayCommand(std::function<void()> run, std::function<bool()> canRun = {}, QObject *parent = nullptr);

    bool CanExecute() const override;
    void Execute() override;

private:
    std::function<void()> m_run;
    std::function<bool()> m_canRun;
};

// A command that runs a task. It cannot start again while a run is under way, so its button is
// disabled meanwhile. A cancellable one offers a cancel command that stops the run's token; a
// cancellation ends the run silently.
class AsyncRelayCommand : public Command
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool isRunning READ IsRunning NOTIFY isRunningChanged)
    Q_PROPERTY(Tarnwick::Desktop::Command *cancelCommand READ CancelCommand CONSTANT)

public:
    using Body = std::function<QCoro::Task<void>()>;
    using CancellableBody = std::function<QCoro::Task<void>(std::stop_token)>;

    explicit AsyncRelayCommand(Body body, std::function<bool()> canRun = {}, QObject *parent = nullptr);
    explicit AsyncRelayCommand(CancellableBody body, std::function<bool()> canRun = {}, QObject *parent = nullptr);

    bool CanExecute() const override;
    // Starts a run; a failure other than a cancellation goes to the crash handling.
    void Execute() override;
    // Runs and waits, for callers that await the command; its failure reaches the awaiter.
    // Nothing runs (and the task ends at once) while CanExecute is false.
    QCoro::Task<void> ExecuteAsync();

    bool IsRunning() const { return m_running; }
    bool CanBeCanceled() const;
    bool IsCancellationRequested() const;
    void Cancel();

    // The matching cancel command: enabled while a cancellable run can still be cancelled;
    // made on first use and kept. A command that cannot be cancelled answers a cancel command
    // that is never enabled.
    Command *CancelCommand();

signals:
    void isRunningChanged();

private:
    QCoro::Task<void> RunAsync();
    void SetRunning(bool running);

    Body m_body;
    CancellableBody m_cancellableBody;
    std::function<bool()> m_canRun;
    bool m_running = false;
    std::shared_ptr<std::stop_source> m_stop;
    RelayCommand *m_cancelCommand = nullptr;
};

} // namespace Tarnwick::Desktop
