#include "support/TestEnvironment.h"

#include "Tarnwick.Desktop/ViewModels/ScreenViewModel.h"

#include "Tarnwick.Core/Async/CompletionEvent.h"
#include "Tarnwick.Core/Async/Spawn.h"
#include "Tarnwick.Core/Errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Tarnwick::Testing {

namespace {

using Core::Async::CompletionEvent;
using Desktop::LoadTicket;
using Desktop::ScreenViewModel;

// A screen that loads numbers and shows the last one it applied.
class NumberScreen : public ScreenViewModel
{
public:
    using ScreenViewModel::ErrorOnLoad;
    using ScreenViewModel::Load;
    using ScreenViewModel::SetError;
    using ScreenViewModel::SupersedeLoads;

    // Waits for `gate` when given, then answers `answer()` (which may throw).
    QCoro::Task<bool> LoadAsync(std::function<int()> answer, std::shared_ptr<CompletionEvent> gate = {},
                                ErrorOnLoad errorOnLoad = ErrorOnLoad::Clear)
    {
        auto fetch = [answer, gate]() -> QCoro::Task<int> {
            if (gate)
                co_await gate->WaitAsync({});
            co_return answer();
        };
        return Load(
            std::move(fetch), [this](int value) { applied.push_back(value); }, errorOnLoad);
    }

    std::vector<int> applied;
};

TEST(ScreenLoadTest, AResultLandsAFailureShowsAndACancellationEndsSilently)
{
    struct Case
    {
        const char *what;
        std::function<int()> answer;
        NumberScreen::ErrorOnLoad errorOnLoad;
        std::vector<int> applied;
        std::optional<QString> error;
    };
    const std::vector<Case> cases = {
        {"a result", [] { return 7; }, NumberScreen::ErrorOnLoad::Clear, {7}, std::nullopt},
        {"a result keeping the error before it",
         [] { return 7; },
         NumberScreen::ErrorOnLoad::Keep,
         {7},
         QStringLiteral("Not copied: before.")},
        {"a failure",
         []() -> int { throw Core::Error(QStringLiteral("The vault could not be reached.")); },
         NumberScreen::ErrorOnLoad::Keep,
         {},
         QStringLiteral("The vault could not be reached.")},
        {"a cancellation",
         []() -> int { throw Core::OperationCanceled(); },
         NumberScreen::ErrorOnLoad::Clear,
         {},
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        NumberScreen screen;
        screen.SetError(QStringLiteral("Not copied: before."));
        const bool applied = Await(screen.LoadAsync(c.answer, {}, c.errorOnLoad));
        EXPECT_EQ(applied, !c.applied.empty());
        EXPECT_EQ(screen.applied, c.applied);
        EXPECT_EQ(screen.Error(), c.error);
        EXPECT_FALSE(screen.IsBusy());
    }
}

TEST(ScreenLoadTest, OnlyTheNewestLoadLandsAndASupersededOneTouchesNothing)
{
    NumberScreen screen;
    auto firstGate = std::make_shared<CompletionEvent>();
    auto secondGate = std::make_shared<CompletionEvent>();
    QCoro::Task<bool> first = screen.LoadAsync([] { return 1; }, firstGate);
    QCoro::Task<bool> second =
        screen.LoadAsync([]() -> int { throw Core::Error(QStringLiteral("Overtaken.")); }, secondGate);
    EXPECT_TRUE(screen.IsBusy());
    QCoro::Task<bool> third = screen.LoadAsync([] { return 3; });
    EXPECT_EQ(screen.applied, std::vector<int>{3});
    EXPECT_FALSE(screen.IsBusy());

    // A load that a clear superseded leaves the busy flag to whoever cleared.
    QCoro::Task<bool> fourth = screen.LoadAsync([] { return 4; }, firstGate);
    screen.SupersedeLoads();
    firstGate->Set();
    secondGate->Set();
    EXPECT_FALSE(Await(std::move(first)));
    EXPECT_FALSE(Await(std::move(second)));
    EXPECT_TRUE(Await(std::move(third)));
    EXPECT_FALSE(Await(std::move(fourth)));
    EXPECT_EQ(screen.applied, std::vector<int>{3});
    EXPECT_EQ(screen.Error(), std::nullopt);
    EXPECT_TRUE(screen.IsBusy());

    // A screen that went during its load is not touched.
    auto gone = std::make_unique<NumberScreen>();
    auto gate = std::make_shared<CompletionEvent>();
    QCoro::Task<bool> orphan = gone->LoadAsync([] { return 5; }, gate);
    gone.reset();
    gate->Set();
    EXPECT_FALSE(Await(std::move(orphan)));
}

TEST(ScreenLoadTest, AFetchOfTwoStepsStopsAfterTheFirstOnceSuperseded)
{
    NumberScreen screen;
    auto gate = std::make_shared<CompletionEvent>();
    int secondSteps = 0;
    auto fetch = [gate, &secondSteps](const LoadTicket &ticket) -> QCoro::Task<int> {
        co_await gate->WaitAsync({});
        ticket.ThrowIfSuperseded();
        ++secondSteps;
        co_return 1;
    };
    QCoro::Task<bool> load = screen.Load(std::move(fetch), [&screen](int value) { screen.applied.push_back(value); });
    screen.SupersedeLoads();
    gate->Set();
    EXPECT_FALSE(Await(std::move(load)));
    EXPECT_EQ(secondSteps, 0);
    EXPECT_EQ(screen.Error(), std::nullopt);
}

// An apply may take the load's ticket and make its rows over several turns: superseded meanwhile,
// it ends silently and leaves the screen to the newer load.
TEST(ScreenLoadTest, AnApplyThatAwaitsEndsSilentlyOnceSuperseded)
{
    NumberScreen screen;
    auto gate = std::make_shared<CompletionEvent>();
    std::optional<LoadTicket> given;
    auto fetch = []() -> QCoro::Task<int> { co_return 1; };
    auto apply = [&screen, &given, gate](int value, const LoadTicket &ticket) -> QCoro::Task<void> {
        given = ticket;
        co_await gate->WaitAsync({});
        ticket.ThrowIfSuperseded();
        screen.applied.push_back(value);
    };
    QCoro::Task<bool> first = screen.Load(fetch, apply);
    ASSERT_TRUE(given && given->IsCurrent());
    EXPECT_TRUE(screen.IsBusy());
    QCoro::Task<bool> second = screen.LoadAsync([] { return 2; });
    EXPECT_FALSE(given->IsCurrent());
    gate->Set();
    EXPECT_FALSE(Await(std::move(first)));
    EXPECT_TRUE(Await(std::move(second)));
    EXPECT_EQ(screen.applied, std::vector<int>{2});
    EXPECT_EQ(screen.Error(), std::nullopt);
    EXPECT_FALSE(screen.IsBusy());

    // Left alone, it lands and ends busy.
    QCoro::Task<bool> third = screen.Load(fetch, apply);
    EXPECT_TRUE(Await(std::move(third)));
    EXPECT_EQ(screen.applied, std::vector<int>({2, 1}));
    EXPECT_FALSE(screen.IsBusy());
}

} // namespace

} // namespace Tarnwick::Testing
