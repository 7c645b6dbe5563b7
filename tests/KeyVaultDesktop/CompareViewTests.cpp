#include "DialogsWindowFixture.h"

#include "Tarnwick.KeyVault.Desktop/ViewModels/CompareViewModel.h"

#include "Tarnwick.Core/Async/Spawn.h"

#include "support/ItemTree.h"
#include "support/ViewHost.h"

#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include <cmath>

namespace Tarnwick::Testing {

namespace {

using KeyVault::Desktop::CompareViewModel;

void SearchAll(QQuickItem *item, const QString &name, QList<QQuickItem *> &found)
{
    if (item->objectName() == name && item->isVisible())
        found.push_back(item);
    for (QQuickItem *child : item->childItems())
        SearchAll(child, name, found);
}

class CompareViewTest : public DialogsWindowTest
{
public:
    void SetUp() override
    {
        DialogsWindowTest::SetUp();
        model = Keep(std::make_unique<CompareViewModel>(*services, [this] { return listed; }));
    }

    QQuickWindow *ShowCompare(QSize size = QSize(1100, 620))
    {
        view = ShowView(QStringLiteral("Views/CompareView.qml"), model, size);
        if (!view)
            return nullptr;
        Pump();
        return view->window();
    }

    // Lets the window lay out and draw what changed, so list delegates exist.
    void Frame()
    {
        EXPECT_TRUE(NextFrame(*view->window()));
        Pump();
    }

    // Lists the vaults, ticks them all and compares by value over the given rows.
    void CompareValues(int vaults, std::vector<Vault::ValueDriftRow> rows)
    {
        listed.clear();
        for (int i = 0; i < vaults; ++i) {
            Vault::VaultInfo info;
            info.Name = QStringLiteral("kv-orders-%1").arg(i + 1);
            info.VaultUri = QUrl(QStringLiteral("https://kv-orders-%1.vault.test/").arg(i + 1));
            info.Location = i % 2 ? QStringLiteral("northeurope") : QStringLiteral("westeurope");
            listed.push_back(info);
        }
        model->SyncChoices();
        for (auto *choice : model->Choices())
            choice->SetIsChecked(true);
        std::vector<Vault::VaultReference> references;
        for (const auto &info : listed)
            references.push_back({info.Name, info.VaultUri});
        vault->valueDrifts.push_back([references, rows] {
            return Vault::ValueDriftReport(references, rows, std::vector<std::optional<QString>>(references.size()));
        });
        if (!model->CompareValues()) {
            model->SetCompareValues(true); // nothing compared yet: only the switch moves
        }
        Await(model->CompareAsync());
        EXPECT_FALSE(model->Error()) << model->Error()->toStdString();
        Frame();
    }

    static Vault::ValueDriftRow Row(const QString &name, std::vector<Vault::ValueCell> cells, bool expected = false)
    {
        return Vault::ValueDriftRow{name, std::move(cells), expected};
    }
    static Vault::ValueCell P(int group) { return {Vault::ValueState::Present, group}; }
    static Vault::ValueCell M(Vault::ValueState state) { return {state, -1}; }

    QList<QQuickItem *> Visible(const QString &name) const
    {
        QList<QQuickItem *> found;
        SearchAll(view.data(), name, found);
        return found;
    }

    QQuickItem *InRow(const QString &row, const QString &name) const
    {
        QQuickItem *line = FirstNamed(view.data(), QStringLiteral("compareRow:") + row);
        EXPECT_NE(line, nullptr) << "no row " << row.toStdString();
        return line ? FirstNamed(line, name) : nullptr;
    }

    std::vector<Vault::VaultInfo> listed;
    CompareViewModel *model = nullptr;
    QPointer<QQuickItem> view;
};

TEST_F(CompareViewTest, HeaderAndCellsShareTheWidthEquallyWithMarkersMutedAndTheTagOnlyWhereExpected)
{
    UseRulesFile(R"({"vault": {"secrets": {"Endpoint": {"differs": true}}}})");
    QQuickWindow *window = ShowCompare();
    ASSERT_NE(window, nullptr);
    for (const int columns : {2, 5}) {
        SCOPED_TRACE(columns);
        std::vector<Vault::ValueCell> differ;
        std::vector<Vault::ValueCell> markers;
        std::vector<Vault::ValueCell> endpoint;
        for (int i = 0; i < columns; ++i) {
            differ.push_back(P(i));
            markers.push_back(i == 0   ? M(Vault::ValueState::Missing)
                              : i == 1 ? M(Vault::ValueState::Disabled)
                                       : M(Vault::ValueState::Unreadable));
            endpoint.push_back(P(i % 2));
        }
        CompareValues(columns, {Row("ConnectionString", differ), Row("Endpoint", endpoint, true),
                                Row("a-secret-name-long-enough-to-be-cut-with-an-ellipsis-in-its-column", markers)});
        model->SetShowAll(true);
        Frame();

        const QList<QQuickItem *> headings = [&] {
            QList<QQuickItem *> found;
            for (const QString &name : model->Columns())
                found.push_back(FirstNamed(view.data(), QStringLiteral("heading:") + name));
            return found;
        }();
        ASSERT_EQ(headings.size(), columns);
        const QList<QQuickItem *> cells = [&] {
            QList<QQuickItem *> found;
            SearchAll(FirstNamed(view.data(), QStringLiteral("compareRow:ConnectionString")), QStringLiteral("cell"),
                      found);
            return found;
        }();
        ASSERT_EQ(cells.size(), columns);
        for (int i = 0; i < columns; ++i) {
            ASSERT_NE(headings[i], nullptr);
            EXPECT_NEAR(headings[i]->width(), headings[0]->width(), 0.5);
            EXPECT_NEAR(cells[i]->width(), headings[i]->width(), 1.0);
            // Each cell sits under its vault's heading.
            const double headingX = headings[i]->mapToScene(QPointF(0, 0)).x();
            const double cellX = cells[i]->mapToScene(QPointF(0, 0)).x();
            EXPECT_NEAR(cellX, headingX, 1.0);
        }
        EXPECT_EQ(cells[columns - 1]->property("text").toString(), QString(QChar('A' + columns - 1)));

        // Markers are muted; letters are not.
        QList<QQuickItem *> markerCells;
        SearchAll(
            FirstNamed(view.data(),
                       QStringLiteral("compareRow:a-secret-name-long-enough-to-be-cut-with-an-ellipsis-in-its-column")),
            QStringLiteral("cell"), markerCells);
        ASSERT_EQ(markerCells.size(), columns);
        EXPECT_EQ(markerCells[0]->property("text").toString(), "-");
        EXPECT_EQ(markerCells[1]->property("text").toString(), "off");
        EXPECT_NE(markerCells[0]->property("color"), cells[0]->property("color"));
        EXPECT_EQ(markerCells[1]->property("color"), markerCells[0]->property("color"));

        QQuickItem *expected = InRow("Endpoint", "expectedTag");
        QQuickItem *notExpected = InRow("ConnectionString", "expectedTag");
        ASSERT_TRUE(expected && notExpected);
        EXPECT_TRUE(expected->isVisible());
        EXPECT_FALSE(notExpected->isVisible());
        SaveScreenshots(window, QStringLiteral("compare-%1-columns").arg(columns));
    }
}

TEST_F(CompareViewTest, TheBusyNoteReplacesTheRowsAndTheTicksDriveTheCopyCard)
{
    QQuickWindow *window = ShowCompare();
    ASSERT_NE(window, nullptr);
    CompareValues(3, {Row("api-key", {P(0), P(1), M(Vault::ValueState::Missing)}),
                      Row("db-password", {M(Vault::ValueState::Missing), P(0), P(0)})});
    EXPECT_EQ(Find(window, QStringLiteral("compareSummary"))->property("text").toString(),
              "2 of 2 secrets are missing somewhere or differ. The same letter means the same value.");
    EXPECT_FALSE(Find(window, QStringLiteral("copyCard"))->isVisible());

    // Ticks from the view reach the rows; the card follows.
    Click(InRow("db-password", "rowTick"));
    EXPECT_EQ(model->TickedCount(), 1);
    Pump();
    EXPECT_TRUE(Find(window, QStringLiteral("copyCard"))->isVisible());
    EXPECT_EQ(Find(window, QStringLiteral("tickedText"))->property("text").toString(), "1 ticked. Copy from");
    auto *chooser = Find(window, QStringLiteral("sourceChooser"));
    EXPECT_EQ(chooser->property("currentIndex").toInt(), 1);
    EXPECT_EQ(chooser->property("count").toInt(), 3);
    EXPECT_FALSE(Find(window, QStringLiteral("sourceNote"))->isVisible());

    // Picking a source the user wants, by the chooser's own action.
    QMetaObject::invokeMethod(chooser, "activated", Q_ARG(int, 0));
    Pump();
    EXPECT_EQ(model->SourceIndex(), 0);
    EXPECT_TRUE(Find(window, QStringLiteral("sourceNote"))->isVisible());
    EXPECT_EQ(Find(window, QStringLiteral("sourceNote"))->property("text").toString(),
              "kv-orders-1 does not hold 1 of the ticked secrets, so it fails to copy.");

    // A held comparison: the busy note instead of the rows, the switch and the buttons off.
    vault->hold = true;
    std::vector<Vault::VaultReference> references;
    for (const auto &info : listed)
        references.push_back({info.Name, info.VaultUri});
    vault->valueDrifts.push_back([references] {
        return Vault::ValueDriftReport(references, {Vault::ValueDriftRow{"api-key", {P(0), P(0), P(0)}, false}},
                                       std::vector<std::optional<QString>>(references.size()));
    });
    Click(Find(window, QStringLiteral("compareButton")));
    ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == 1; }));
    Pump();
    EXPECT_TRUE(Find(window, QStringLiteral("compareBusy"))->isVisible());
    EXPECT_FALSE(Find(window, QStringLiteral("compareRows"))->isVisible());
    EXPECT_FALSE(Find(window, QStringLiteral("compareValuesSwitch"))->isEnabled());
    EXPECT_TRUE(Find(window, QStringLiteral("showAllSwitch"))->isEnabled());
    EXPECT_FALSE(Find(window, QStringLiteral("compareButton"))->isEnabled());
    EXPECT_FALSE(Find(window, QStringLiteral("syncButton"))->isEnabled());
    SaveScreenshots(window, QStringLiteral("compare-busy"));
    vault->ReleaseAll();
    ASSERT_TRUE(WaitUntil([&] { return !model->IsBusy(); }));
    vault->hold = false;
    Pump();

    // The new rows come unticked: the card goes, and the emptied chooser wrote nothing back.
    EXPECT_FALSE(Find(window, QStringLiteral("compareBusy"))->isVisible());
    EXPECT_TRUE(Find(window, QStringLiteral("compareRows"))->isVisible());
    EXPECT_FALSE(Find(window, QStringLiteral("copyCard"))->isVisible());
    EXPECT_EQ(model->SourceIndex(), -1);
    EXPECT_EQ(model->Summary(),
              std::optional<QString>(
                  "0 of 1 secrets are missing somewhere or differ. The same letter means the same value."));
    EXPECT_TRUE(Visible(QStringLiteral("compareRow:api-key")).isEmpty());
}

TEST_F(CompareViewTest, TheTickListWritesTheChoicesAndShowsNameAndRegion)
{
    QQuickWindow *window = ShowCompare();
    ASSERT_NE(window, nullptr);
    Vault::VaultInfo a{QStringLiteral("kv-a"), QUrl(QStringLiteral("https://kv-a.vault.test/")),
                       QStringLiteral("westeurope")};
    Vault::VaultInfo b{QStringLiteral("kv-b"), QUrl(QStringLiteral("https://kv-b.vault.test/")),
                       QStringLiteral("eastus")};
    listed = {a, b};
    model->SyncChoices();
    Pump();
    ASSERT_NE(FirstNamed(view.data(), QStringLiteral("compareChoice:kv-b")), nullptr);
    Click(FirstNamed(view.data(), QStringLiteral("compareChoice:kv-b")));
    EXPECT_FALSE(model->Choices()[0]->IsChecked());
    EXPECT_TRUE(model->Choices()[1]->IsChecked());

    // One ticked: the error, and no busy note.
    Click(Find(window, QStringLiteral("compareButton")));
    Pump();
    EXPECT_TRUE(Find(window, QStringLiteral("compareError"))->isVisible());
    EXPECT_EQ(Find(window, QStringLiteral("compareError"))->property("text").toString(),
              "Tick two or more vaults to compare.");
    EXPECT_FALSE(Find(window, QStringLiteral("compareBusy"))->isVisible());

    // A new sync keeps the tick, and the new box shows it.
    model->SyncChoices();
    Pump();
    EXPECT_TRUE(FirstNamed(view.data(), QStringLiteral("compareChoice:kv-b"))->property("checked").toBool());
    EXPECT_FALSE(FirstNamed(view.data(), QStringLiteral("compareChoice:kv-a"))->property("checked").toBool());
}

} // namespace

} // namespace Tarnwick::Testing
