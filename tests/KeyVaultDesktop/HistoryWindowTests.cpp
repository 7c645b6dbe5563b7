#include "DialogsWindowFixture.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultWindows.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/HistoryViewModel.h"

#include <QQuickItem>
#include <QTest>

namespace Tarnwick::Testing {

namespace {

using KeyVault::Desktop::HistoryViewModel;
using Vault::SecretVersionEntry;
using Vault::ValueCell;
using Vault::ValueState;

class HistoryWindowTest : public DialogsWindowTest
{
public:
    static SecretVersionEntry Entry(const char *version, std::optional<ValueCell> cell, bool current, bool enabled,
                                    std::optional<QString> who, int day)
    {
        SecretVersionEntry entry;
        entry.Version = QString::fromUtf8(version);
        entry.CreatedOn = QDateTime(QDate(2026, 4, day), QTime(8, 30), Qt::UTC);
        entry.Enabled = enabled;
        entry.IsCurrent = current;
        entry.Value = cell;
        entry.ChangedBy = who;
        return entry;
    }

    void ScriptHistory()
    {
        vault->histories.push_back([] {
            Vault::SecretHistory history;
            history.SecretName = QStringLiteral("Sql--Password");
            history.Versions = {
                Entry("6c1f0e2d9b8a47c3a1e5f4d3c2b1a098", ValueCell{ValueState::Present, 0}, true, true,
                      QStringLiteral("ada@contoso.example"), 12),
                Entry("5b0e9d1c8a7946b29f0e3d2c1b0a9f87", ValueCell{ValueState::Present, 1}, false, true,
                      QStringLiteral("grace.hopper@contoso.example"), 9),
                Entry("4a9d8c0b7f6835a18e9d2c1b0a9f8e76", ValueCell{ValueState::Disabled, -1}, false, false,
                      std::nullopt, 3),
                Entry("39c8b7af6e5724f07d8c1b0a9f8e7d65", ValueCell{ValueState::Present, 0}, false, true,
                      QStringLiteral("ada@contoso.example"), 1),
            };
            history.AuditNote = QStringLiteral("Who comes from the last 30 days of the vault's audit logs.");
            return history;
        });
    }

    HistoryViewModel *Make()
    {
        return Keep(std::make_unique<HistoryViewModel>(TestVault(), QStringLiteral("Sql--Password"), *services,
                                                       [this] { ++callbacks; }));
    }
};

TEST_F(HistoryWindowTest, ShowsTheVersionsAValueOnRequestAndForgetsItWhenClosed)
{
    HistoryViewModel *model = Make();
    ScriptHistory();
    ScriptHistory();
    QQuickWindow *window = ShowWindow(QStringLiteral("Views/HistoryWindow.qml"), model);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), "History: Sql--Password");
    Await(model->LoadAsync());
    Pump();
    // The list lays its rows out on the next frames.
    EXPECT_TRUE(WaitUntil([&] { return FindAll(window, QStringLiteral("eyeButton")).size() == 4; }));
    const QList<QQuickItem *> rollBacks = FindAll(window, QStringLiteral("rollBackButton"));
    ASSERT_EQ(rollBacks.size(), 4);
    EXPECT_FALSE(rollBacks[0]->isVisible()) << "the current version";
    EXPECT_TRUE(rollBacks[1]->isVisible());
    EXPECT_FALSE(rollBacks[2]->isVisible()) << "a disabled version";

    // "Show who" reloads with the note.
    Click(Find(window, QStringLiteral("showWhoSwitch")));
    ASSERT_TRUE(WaitUntil([&] { return !model->IsLoading() && model->Note().has_value(); }));
    EXPECT_TRUE(vault->calls.back().authors);
    Pump();
    EXPECT_TRUE(Find(window, QStringLiteral("noteText"))->isVisible());

    vault->versionValues.push_back([] {
        return std::vector<Vault::SecretVersionValue>{
            {QStringLiteral("v"), ValueState::Present, QStringLiteral("Server=tcp:orders.example;Password=hunter2")}};
    });
    vault->versionValues.push_back([] {
        return std::vector<Vault::SecretVersionValue>{{QStringLiteral("v"), ValueState::Disabled, std::nullopt}};
    });
    Click(FindAll(window, QStringLiteral("eyeButton"))[1]);
    ASSERT_TRUE(WaitUntil([&] { return model->Versions()[1]->IsShown(); }));
    Click(FindAll(window, QStringLiteral("eyeButton"))[2]);
    ASSERT_TRUE(WaitUntil([&] { return model->Versions()[2]->IsUnavailable(); }));
    Pump();
    const QList<QQuickItem *> values = FindAll(window, QStringLiteral("valueText"));
    ASSERT_EQ(values.size(), 4);
    EXPECT_TRUE(values[1]->isVisible());
    EXPECT_EQ(values[1]->property("text").toString(), "Server=tcp:orders.example;Password=hunter2");
    EXPECT_EQ(FindAll(window, QStringLiteral("eyeButton"))[1]->property("text").toString(), "Hide");
    SaveScreenshots(window, QStringLiteral("history"));

    window->close();
    EXPECT_TRUE(WaitUntil([&] { return model->Versions()[1]->IsHidden(); }));
    EXPECT_EQ(model->Versions()[1]->Value(), std::nullopt);
}

TEST_F(HistoryWindowTest, TheOpenerShowsItOnItsOwnWithoutAMainWindowAndTheWindowTakesTheViewModel)
{
    KeyVault::Desktop::KeyVaultWindows opener(
        []() -> QWindow * { return nullptr; },
        [this](const QString &file, QObject *viewModel) { return MakeWindow(file, viewModel); });
    auto *model = new HistoryViewModel(TestVault(), QStringLiteral("Sql--Password"), *services, [] {});
    QPointer<HistoryViewModel> alive(model);
    opener.ShowHistory(model);
    QQuickWindow *window = qobject_cast<QQuickWindow *>(model->parent());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->transientParent(), nullptr);
    EXPECT_EQ(window->flags() & Qt::WindowType_Mask, Qt::Window);
    ScriptHistory();
    Await(model->LoadAsync());

    window->close();
    ASSERT_TRUE(WaitUntil([&] { return alive.isNull(); }));
    // Gone with its window: the hub's hiding reaches nothing.
    services->HideValues();
}

} // namespace

} // namespace Tarnwick::Testing
