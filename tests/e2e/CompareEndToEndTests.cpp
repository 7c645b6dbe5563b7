#include "MainWindowFixture.h"

#include "support/TestEnvironment.h"

#include "Tarnwick.KeyVault.Desktop/ViewModels/MainViewModel.h"

#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"

#include <QTest>

using namespace Tarnwick;
using namespace Tarnwick::Testing;
using KeyVault::Desktop::CompareRowViewModel;
using KeyVault::Desktop::CompareViewModel;

namespace {

const QString Canary = QStringLiteral("canary-compare-5d1e-never-shown");

// The Compare tab of the real application over the fake vaults: ticks, both comparisons and a
// copy confirmed in the real confirmation window.
class CompareEndToEndTest : public MainWindowTest
{
protected:
    void TearDown() override
    {
        Core::DiagnosticLog::TurnOff();
        MainWindowTest::TearDown();
    }

    CompareViewModel &Compare() const { return *app->Main().Compare(); }

    CompareRowViewModel *Row(const QString &name) const
    {
        for (CompareRowViewModel *row : Compare().AllRows()) {
            if (row->Name() == name)
                return row;
        }
        return nullptr;
    }

    QStringList Texts(const QString &name) const
    {
        QStringList texts;
        if (const CompareRowViewModel *row = Row(name)) {
            for (const auto &cell : row->Cells())
                texts.push_back(cell.Text());
        }
        return texts;
    }

    QQuickItem *InWindow(const QString &name) const
    {
        QQuickItem *found = ShownIn(Window(), name);
        EXPECT_NE(found, nullptr) << "none shown: " << name.toStdString();
        return found;
    }

    QQuickItem *InRow(const QString &row, const QString &name) const
    {
        return Under(InWindow(QStringLiteral("compareRow:") + row), name);
    }

    // The vault's line on the vault list, which holds its secret count.
    QString Description(const QString &vault) const
    {
        for (const auto *item : app->Main().Vaults()->Vaults()) {
            if (item->Name() == vault)
                return item->Description();
        }
        return QString();
    }

    // Ticks the row, picks the source by its column and copies, answering Yes.
    void Sync(const QString &row, int source)
    {
        Click(InRow(row, "rowTick"));
        Compare().SetSourceIndex(source);
        Click(InWindow(QStringLiteral("syncButton")));
        Confirm(true);
        ASSERT_TRUE(
            WaitUntil([&] { return Compare().Status().has_value() && !Compare().IsBusy(); }, std::chrono::seconds(30)));
        WaitCompared();
    }

    void WaitCompared()
    {
        ASSERT_TRUE(WaitUntil([&] { return !Compare().IsBusy() && !Compare().CompareCommand()->IsRunning(); },
                              std::chrono::seconds(30)));
        Frame();
    }
};

TEST_F(CompareEndToEndTest, TickCompareByNameAndValueCopyAndTheRowsAgree)
{
    Start();
    const QString logs = azure->DataFolder() + QStringLiteral("/logs");
    ASSERT_TRUE(Core::DiagnosticLog::TurnOn(logs).has_value());
    FakeKeyVault &prod = *azure->vaults[0];     // kv-payments-prod: secret-1 to secret-12, tls-cert
    FakeKeyVault &dev = *azure->vaults[1];      // kv-payments-dev: secret-1 to secret-5, tls-cert
    FakeKeyVault &identity = *azure->vaults[2]; // KV-Identity: secret-1
    prod.AddSecret("canary", Canary.toStdString());
    dev.AddSecret("canary", "an older value");
    SignInThroughThePanel();
    ASSERT_TRUE(WaitUntil([&] { return Compare().Choices().size() == 5; }));

    Click(Find("tab:Compare"));
    EXPECT_TRUE(Shows("compareTab"));
    Frame();
    for (const QString vault : {"kv-payments-prod", "kv-payments-dev", "KV-Identity"})
        Click(InWindow(QStringLiteral("compareChoice:") + vault));
    ASSERT_EQ(Compare().ChoicesModel()->CheckedVaults().size(), 3u);

    // By name: what each vault holds.
    Click(InWindow(QStringLiteral("compareButton")));
    WaitCompared();
    EXPECT_FALSE(Compare().Error()) << Compare().Error()->toStdString();
    // Columns in the vault list's order.
    EXPECT_EQ(Compare().Columns(), QStringList({"KV-Identity", "kv-payments-dev", "kv-payments-prod"}));
    EXPECT_EQ(Compare().Summary(), std::optional<QString>("13 of 14 secret names are not in every vault."));
    EXPECT_EQ(Texts("canary"), QStringList({"-", "yes", "yes"}));
    EXPECT_EQ(Row("secret-1"), Compare().AllRows()[1]);
    EXPECT_TRUE(InWindow(QStringLiteral("compareRow:canary")) != nullptr);

    // By value: the switch compares again at once.
    Click(InWindow(QStringLiteral("compareValuesSwitch")));
    ASSERT_TRUE(WaitUntil([&] { return Texts("canary") == QStringList({"-", "A", "B"}); }, std::chrono::seconds(30)));
    WaitCompared();
    EXPECT_EQ(Texts("secret-2"), QStringList({"-", "A", "A"}));
    EXPECT_EQ(Texts("secret-1"), QStringList({"A", "A", "A"}));
    SaveScreenshots("compare-e2e-by-value");

    // Tick two rows: the leftmost vault that holds both is proposed; the user picks the one with
    // the newer value with the chooser's keys. Copy, Yes.
    Click(InRow("canary", "rowTick"));
    Click(InRow("secret-2", "rowTick"));
    Frame();
    EXPECT_EQ(Compare().TickedCount(), 2);
    EXPECT_EQ(Compare().SourceIndex(), 1);
    EXPECT_TRUE(Shows("copyCard"));
    QQuickItem *chooser = InWindow(QStringLiteral("sourceChooser"));
    ASSERT_NE(chooser, nullptr);
    chooser->forceActiveFocus();
    Key(Qt::Key_Down);
    EXPECT_EQ(Compare().SourceIndex(), 2);
    EXPECT_FALSE(Compare().SourceNote());
    Click(InWindow(QStringLiteral("syncButton")));
    Confirm(true);
    ASSERT_TRUE(WaitUntil([&] { return Compare().Status().has_value(); }, std::chrono::seconds(30)));
    WaitCompared();
    EXPECT_EQ(
        Compare().Status(),
        std::optional<QString>("Copied 2 secrets from kv-payments-prod: 3 written, 1 already the same, 0 failed."));
    EXPECT_FALSE(Compare().Error());

    // The rows agree now: drift no more, so hidden until Show all.
    EXPECT_EQ(Texts("canary"), QStringList({"A", "A", "A"}));
    EXPECT_EQ(Texts("secret-2"), QStringList({"A", "A", "A"}));
    EXPECT_FALSE(Row("canary")->HasDrift());
    EXPECT_EQ(Compare().TickedCount(), 0);
    EXPECT_TRUE(AllIn(Window(), QStringLiteral("compareRow:canary")).isEmpty());
    EXPECT_EQ(identity.CurrentValue("canary"), std::optional<std::string>(Canary.toStdString()));
    EXPECT_EQ(dev.CurrentValue("canary"), std::optional<std::string>(Canary.toStdString()));
    EXPECT_EQ(dev.Versions("canary").size(), 2u);
    // KV-Identity gained both secrets: the vault list counts them.
    EXPECT_TRUE(WaitUntil([&] {
        return Description(QStringLiteral("KV-Identity")).endsWith(QStringLiteral(" 3 secrets"));
    })) << Description(QStringLiteral("KV-Identity")).toStdString();
    EXPECT_TRUE(Description(QStringLiteral("kv-payments-dev")).endsWith(QStringLiteral(" 7 secrets")));

    // The log saw the requests, never the value; nor did any other file.
    EXPECT_FALSE(QDir(logs).entryList(QDir::Files).isEmpty());
    ExpectNowhere(Canary);
}

// A certificate's secret is listed nowhere on this tab, but its name may be a plain secret in
// another vault. Copying from the certificate's vault, or into it, writes nothing and says why.
TEST_F(CompareEndToEndTest, ASyncOfACertificatesSecretOrIntoOneWritesNothingAndSaysWhy)
{
    Start();
    FakeKeyVault &prod = *azure->vaults[0];     // kv-payments-prod: tls-cert is a certificate's
    FakeKeyVault &dev = *azure->vaults[1];      // kv-payments-dev: a plain tls-cert
    FakeKeyVault &identity = *azure->vaults[2]; // KV-Identity
    SignInThroughThePanel();
    ASSERT_TRUE(WaitUntil([&] { return Compare().Choices().size() == 5; }));
    Click(Find("tab:Compare"));
    Frame();
    for (const QString vault : {"kv-payments-prod", "kv-payments-dev", "KV-Identity"})
        Click(InWindow(QStringLiteral("compareChoice:") + vault));
    Click(InWindow(QStringLiteral("compareButton")));
    WaitCompared();
    ASSERT_EQ(Compare().Columns(), QStringList({"KV-Identity", "kv-payments-dev", "kv-payments-prod"}));
    EXPECT_EQ(Texts("tls-cert"), QStringList({"-", "yes", "-"}));

    // From the certificate's vault: its note warns, and no vault gets the private key.
    Click(InRow("tls-cert", "rowTick"));
    Compare().SetSourceIndex(2);
    EXPECT_EQ(Compare().SourceNote(),
              std::optional<QString>("kv-payments-prod does not hold 1 of the ticked secrets, so it fails to copy."));
    Click(InRow("tls-cert", "rowTick"));
    Sync("tls-cert", 2);
    EXPECT_EQ(
        Compare().Status(),
        std::optional<QString>("Copied 1 secret from kv-payments-prod: 0 written, 0 already the same, 2 failed."));
    EXPECT_EQ(Compare().Error(),
              std::optional<QString>("tls-cert to KV-Identity: tls-cert belongs to a certificate in kv-payments-prod; "
                                     "it is not copied. tls-cert to kv-payments-dev: tls-cert belongs to a certificate "
                                     "in kv-payments-prod; it is not copied."));
    EXPECT_FALSE(identity.Exists("tls-cert"));
    EXPECT_EQ(dev.CurrentValue("tls-cert"), std::optional<std::string>("plain-value"));
    EXPECT_EQ(dev.Versions("tls-cert").size(), 1u);

    // Into it: the plain secret reaches KV-Identity only.
    Sync("tls-cert", 1);
    EXPECT_EQ(Compare().Status(),
              std::optional<QString>("Copied 1 secret from kv-payments-dev: 1 written, 0 already the same, 1 failed."));
    EXPECT_EQ(Compare().Error(),
              std::optional<QString>("tls-cert to kv-payments-prod: tls-cert belongs to a certificate in "
                                     "kv-payments-prod; it is not written over."));
    EXPECT_EQ(identity.CurrentValue("tls-cert"), std::optional<std::string>("plain-value"));
    EXPECT_EQ(prod.CurrentValue("tls-cert"), std::optional<std::string>("private-key"));
    EXPECT_EQ(prod.Versions("tls-cert").size(), 1u);
    EXPECT_TRUE(
        WaitUntil([&] { return Description(QStringLiteral("KV-Identity")).endsWith(QStringLiteral(" 2 secrets")); }));
}

} // namespace
