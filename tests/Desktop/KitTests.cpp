#include "support/TestEnvironment.h"
#include "Waiter.h"

#include "Tarnwick.Desktop/ViewModels/RelayCommand.h"
#include "Tarnwick.Desktop/ViewModels/UiBoundary.h"
#include "Tarnwick.Desktop/ViewModels/VectorListModel.h"
#include "Tarnwick.Desktop/ViewModels/ViewModelBase.h"

#include "Tarnwick.Core/Async/Delay.h"
#include "Tarnwick.Core/Errors.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Tarnwick::Desktop;
using Tarnwick::Core::OperationCanceled;
using Tarnwick::Testing::Await;
using Tarnwick::Testing::Pump;
using Tarnwick::Testing::Waiter;

namespace {

class SampleViewModel : public ViewModelBase
{
    Q_OBJECT
    Q_PROPERTY(QVariant note READ NoteValue NOTIFY noteChanged)
    Q_PROPERTY(int count READ Count NOTIFY countChanged)
    Q_PROPERTY(bool hasCount READ HasCount NOTIFY countChanged)

public:
    void SetNote(std::optional<QString> note) { SetProperty(m_note, std::move(note), &SampleViewModel::noteChanged); }
    void SetCount(int count) { SetProperty(m_count, count, &SampleViewModel::countChanged); }
    QVariant NoteValue() const { return NullableText(m_note); }
    int Count() const { return m_count; }
    bool HasCount() const { return m_count > 0; }

signals:
    void noteChanged();
    void countChanged();

private:
    std::optional<QString> m_note;
    int m_count = 0;
};

// Collects what reaches the UI boundary during a test.
class BoundaryProbe
{
public:
    BoundaryProbe()
    {
        UiBoundary::SetHandler(
            [this](std::exception_ptr failure) { m_messages.push_back(Tarnwick::Core::MessageOf(failure)); });
    }
    ~BoundaryProbe() { UiBoundary::SetHandler({}); }
    const std::vector<QString> &Messages() const { return m_messages; }

private:
    std::vector<QString> m_messages;
};

} // namespace

TEST(ViewModelBase, AnnouncesOnlyRealChangesWithEveryPropertyName)
{
    SampleViewModel model;
    QSignalSpy names(&model, &ViewModelBase::propertyChanged);
    QSignalSpy notes(&model, &SampleViewModel::noteChanged);

    model.SetNote(std::nullopt); // unchanged
    model.SetNote(QString());    // empty differs from null
    model.SetNote(QStringLiteral(""));
    model.SetCount(2);
    model.SetCount(2);

    EXPECT_EQ(notes.count(), 1);
    ASSERT_EQ(names.count(), 3);
    EXPECT_EQ(names.at(0).at(0).toString(), QStringLiteral("note"));
    // One NOTIFY signal shared by two properties announces both names.
    EXPECT_EQ(names.at(1).at(0).toString(), QStringLiteral("count"));
    EXPECT_EQ(names.at(2).at(0).toString(), QStringLiteral("hasCount"));
}

TEST(ViewModelBase, NullableTextReachesQmlAsNullOrText)
{
    EXPECT_TRUE(NullableText(std::nullopt).isNull());
    EXPECT_EQ(NullableText(std::nullopt).metaType(), QMetaType::fromType<std::nullptr_t>());
    EXPECT_EQ(NullableText(QString()).metaType(), QMetaType::fromType<QString>());
    EXPECT_EQ(NullableText(QStringLiteral("x")).toString(), QStringLiteral("x"));
}

TEST(RelayCommand, RunsOnlyWhenEnabledAndReportsFailures)
{
    BoundaryProbe probe;
    bool enabled = false;
    int runs = 0;
    RelayCommand command(
        [&] {
            ++runs;
            throw std::runtime_error("broken handler");
        },
        [&] { return enabled; });
    command.Execute();
    EXPECT_EQ(runs, 0);
    enabled = true;
    command.execute();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(probe.Messages(), std::vector<QString>{QStringLiteral("broken handler")});

    RelayCommand canceled([] { throw OperationCanceled(); });
    canceled.Execute();
    EXPECT_EQ(probe.Messages().size(), 1u);
}

TEST(AsyncRelayCommand, CannotStartAgainWhileRunning)
{
    Waiter waiter;
    waiter.Close();
    int runs = 0;
    AsyncRelayCommand command(AsyncRelayCommand::Body([&]() -> QCoro::Task<void> {
        ++runs;
        co_await waiter.WaitAsync();
    }));
    QSignalSpy enabled(&command, &Command::canExecuteChanged);

    command.Execute();
    EXPECT_TRUE(command.IsRunning());
    EXPECT_FALSE(command.CanExecute());
    command.Execute();
    Await(command.ExecuteAsync()); // refused: ends at once
    EXPECT_EQ(runs, 1);

    waiter.Open();
    EXPECT_TRUE(Tarnwick::Testing::WaitUntil([&] { return !command.IsRunning(); }));
    EXPECT_TRUE(command.CanExecute());
    EXPECT_EQ(enabled.count(), 2);
    command.Execute();
    EXPECT_EQ(runs, 2);
}

TEST(AsyncRelayCommand, CancelCommandStopsTheRunSilently)
{
    BoundaryProbe probe;
    Waiter waiter;
    waiter.Close();
    bool sawCancel = false;
    AsyncRelayCommand command(AsyncRelayCommand::CancellableBody([&](std::stop_token stop) -> QCoro::Task<void> {
        try {
            co_await waiter.WaitAsync(stop);
        } catch (const OperationCanceled &) {
            sawCancel = true;
            throw;
        }
    }));
    Command *cancel = command.CancelCommand();
    EXPECT_EQ(cancel, command.CancelCommand());
    EXPECT_FALSE(cancel->CanExecute());

    command.Execute();
    EXPECT_TRUE(cancel->CanExecute());
    cancel->Execute();
    EXPECT_FALSE(cancel->CanExecute()); // asked once; cannot be asked again
    EXPECT_TRUE(Tarnwick::Testing::WaitUntil([&] { return !command.IsRunning(); }));
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(probe.Messages().empty());
    EXPECT_FALSE(cancel->CanExecute());
}

TEST(AsyncRelayCommand, FailureGoesToTheBoundaryOrToTheAwaiter)
{
    BoundaryProbe probe;
    AsyncRelayCommand command(AsyncRelayCommand::Body([]() -> QCoro::Task<void> {
        co_await Tarnwick::Core::Async::Delay(std::chrono::milliseconds(1));
        throw std::runtime_error("late failure");
    }));
    command.Execute();
    EXPECT_TRUE(Tarnwick::Testing::WaitUntil([&] { return !probe.Messages().empty(); }));
    EXPECT_EQ(probe.Messages(), std::vector<QString>{QStringLiteral("late failure")});
    EXPECT_FALSE(command.IsRunning());

    EXPECT_THROW(Await(command.ExecuteAsync()), std::runtime_error);
    EXPECT_EQ(probe.Messages().size(), 1u);
    EXPECT_FALSE(command.IsRunning());

    // A body that throws before it ever suspends still ends the run.
    AsyncRelayCommand early(
        AsyncRelayCommand::Body([]() -> QCoro::Task<void> { throw std::runtime_error("at once"); }));
    early.Execute();
    EXPECT_FALSE(early.IsRunning());
    EXPECT_EQ(probe.Messages().back(), QStringLiteral("at once"));
}

TEST(UiBoundary, GuardedConnectionReportsInsteadOfUnwinding)
{
    BoundaryProbe probe;
    QTimer timer;
    int seen = 0;
    GuardedConnect(&timer, &QTimer::objectNameChanged, &timer, [&](const QString &name) {
        seen = static_cast<int>(name.size());
        throw std::runtime_error("handler failed");
    });
    GuardedConnect(&timer, &QTimer::objectNameChanged, &timer, [] { throw OperationCanceled(); });
    timer.setObjectName(QStringLiteral("abc"));
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(probe.Messages(), std::vector<QString>{QStringLiteral("handler failed")});
}

namespace {

struct Row
{
    QString Name;
    int Size = 0;
};

} // namespace

TEST(VectorListModel, ChangesIncrementallyUnderTheModelTester)
{
    VectorListModel<Row> model({{"name", [](const Row &r) { return QVariant(r.Name); }},
                                {"size", [](const Row &r) { return QVariant(r.Size); }}});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy counts(&model, &ListModelBase::countChanged);

    model.Reset({{QStringLiteral("a"), 1}, {QStringLiteral("c"), 3}});
    model.Insert(1, {QStringLiteral("b"), 2});
    model.Append({QStringLiteral("d"), 4});
    model.RemoveAt(0);
    model.Update(0, [](Row &r) { r.Size = 20; });
    model.Replace(2, {QStringLiteral("e"), 5});

    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.roleNames().value(model.RoleOf("size")), QByteArray("size"));
    EXPECT_EQ(model.data(model.index(0), model.RoleOf("size")).toInt(), 20);
    EXPECT_EQ(model.data(model.index(0), Qt::DisplayRole).toString(), QStringLiteral("b"));
    EXPECT_EQ(model.At(2).Name, QStringLiteral("e"));
    EXPECT_EQ(model.IndexOf([](const Row &r) { return r.Name == QStringLiteral("c"); }), 1);
    EXPECT_FALSE(model.data(model.index(0), Qt::UserRole + 9).isValid());
    EXPECT_EQ(counts.count(), 4);

    model.Clear();
    EXPECT_EQ(model.Count(), 0);
}

#include "KitTests.moc"
