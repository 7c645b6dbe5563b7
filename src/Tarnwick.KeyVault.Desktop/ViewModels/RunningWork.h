#pragma once

#include <QObject>
#include <QPointer>

namespace Tarnwick::KeyVault::Desktop {

// Counts the loads and writes of a window's view model that are still under way, so that the
// view model can outlive its closed window until the last of them has ended.
class RunningWork : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Held by a coroutine for its whole run; survives the counter being gone.
    class Scope
    {
    public:
        explicit Scope(RunningWork *work) : m_work(work)
        {
            if (m_work)
                ++m_work->m_count;
        }
        ~Scope()
        {
            if (m_work && --m_work->m_count == 0)
                emit m_work->idle();
        }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        QPointer<RunningWork> m_work;
    };

    bool IsIdle() const { return m_count == 0; }

    // Deletes the object (later) once nothing is running: at once when idle.
    void DeleteWhenIdle(QObject *object)
    {
        QPointer<QObject> target(object);
        if (IsIdle()) {
            object->deleteLater();
            return;
        }
        connect(
            this, &RunningWork::idle, object,
            [target] {
                if (target)
                    target->deleteLater();
            },
            Qt::SingleShotConnection);
    }

signals:
    void idle();

private:
    int m_count = 0;
};

} // namespace Tarnwick::KeyVault::Desktop
