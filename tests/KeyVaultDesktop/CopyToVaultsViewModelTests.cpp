#include "DialogsFixture.h"

#include "Tarnwick.KeyVault.Desktop/ViewModels/CopyToVaultsViewModel.h"

#include "Tarnwick.Core/Async/Spawn.h"
#include "Tarnwick.Core/Errors.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace Tarnwick::Testing {

namespace {

using KeyVault::Desktop::CopyTargetViewModel;
using KeyVault::Desktop::CopyToVaultsViewModel;
using KeyVault::Desktop::KeyVaultServices;
using Vault::SecretWriteOutcome;
using Vault::SecretWriteResult;
using Vault::ValueCell;
using Vault::ValueState;

ValueCell Present(int group)
{
    return ValueCell{ValueState::Present, group};
}
ValueCell Missing()
{
    return ValueCell{ValueState::Missing, -1};
}
ValueCell Unreadable()
{
    return ValueCell{ValueState::Unreadable, -1};
}

class CopyToVaultsTest : public DialogsTest
{
public:
    // The source kv-orders and, listed by name, kv-alpha, kv-orders (again, by address) and kv-beta.
    std::unique_ptr<CopyToVaultsViewModel> Make(std::vector<Vault::VaultInfo> vaults = {})
    {
        if (vaults.empty())
            vaults = {Listed("kv-alpha"), TestVault(), Listed("kv-beta")};
        auto model =
            std::make_unique<CopyToVaultsViewModel>(TestVault(), QStringLiteral("ApiBaseUrl"), vaults, *services);
        tester = std::make_unique<QAbstractItemModelTester>(model->TargetsModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        return model;
    }

    // A state answer for the source and the two targets; an error marks a certificate's secret.
    void States(std::vector<ValueCell> cells, std::vector<std::optional<QString>> errors = {})
    {
        errors.resize(cells.size());
        vault->states.push_back([cells, errors] {
            std::vector<Vault::VaultReference> vaults(cells.size());
            std::vector<Vault::ValueDriftRow> rows;
            if (!cells.empty())
                rows.push_back(Vault::ValueDriftRow{QStringLiteral("ApiBaseUrl"), cells, false});
            return Vault::ValueDriftReport(vaults, rows, errors);
        });
    }
    void NoRow()
    {
        vault->states.push_back([] { return Vault::ValueDriftReport({}, {}, {}); });
    }

    static QStringList Letters(const CopyToVaultsViewModel &model)
    {
        QStringList letters{model.SourceState()};
        for (const CopyTargetViewModel *target : model.Targets())
            letters << target->State();
        return letters;
    }
    static QStringList Results(const CopyToVaultsViewModel &model)
    {
        QStringList results;
        for (const CopyTargetViewModel *target : model.Targets())
            results << target->Result();
        return results;
    }

    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(CopyToVaultsTest, TheSourceIsNeverATargetAndTheLettersComeFromOneStateRead)
{
    auto model = Make();
    EXPECT_EQ(model->Title(), "Copy ApiBaseUrl from kv-orders");
    ASSERT_EQ(model->Targets().size(), 2u);
    EXPECT_EQ(model->Targets()[0]->Name(), "kv-alpha");
    EXPECT_EQ(model->Targets()[1]->Name(), "kv-beta");
    EXPECT_FALSE(model->Targets()[0]->IsChecked());

    States({Present(0), Missing(), Present(1)});
    Await(model->LoadAsync());
    EXPECT_EQ(Letters(*model), (QStringList{"A", "-", "B"}));
    EXPECT_FALSE(model->IsBusy());
    ASSERT_EQ(vault->calls.size(), 1u);
    const auto &asked = vault->calls[0].vaults;
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].VaultUri, TestVault().VaultUri);
    EXPECT_EQ(asked[1].Name, "kv-alpha");
    EXPECT_EQ(asked[2].Name, "kv-beta");
    EXPECT_EQ(vault->calls[0].name, "ApiBaseUrl");

    // No vault holds it any more, or the answer does not fit the vaults asked: nothing changes.
    NoRow();
    Await(model->LoadAsync());
    States({Present(0), Present(0)});
    Await(model->LoadAsync());
    EXPECT_EQ(Letters(*model), (QStringList{"A", "-", "B"}));

    // Only the source listed: no target, and a copy is refused before anything is asked.
    auto alone = Make({TestVault()});
    EXPECT_TRUE(alone->Targets().empty());
    NoRow();
    Await(alone->LoadAsync());
    EXPECT_EQ(Letters(*alone), QStringList{""});
    Await(alone->CopyAsync());
    EXPECT_EQ(alone->Error(), "Tick at least one vault to copy to.");
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(CopyToVaultsTest, OnlyTheNewestLoadAppliesItsLettersErrorAndEnd)
{
    auto model = Make();
    vault->hold = true;
    States({Present(0), Present(0), Present(0)});
    vault->states.push_back([]() -> Vault::ValueDriftReport { throw Core::Error(QStringLiteral("Overtaken.")); });
    Core::Async::spawn(model->LoadAsync());
    Core::Async::spawn(model->LoadAsync());
    ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == 2; }));

    vault->Release(1); // the newer load fails
    ASSERT_TRUE(WaitUntil([&] { return !model->IsBusy(); }));
    EXPECT_EQ(model->Error(), "Overtaken.");
    vault->Release(0); // the older answer lands late and is dropped
    ASSERT_TRUE(WaitUntil([&] { return model->Work().IsIdle(); }));
    EXPECT_EQ(Letters(*model), (QStringList{"", "", ""}));
    EXPECT_FALSE(model->IsBusy());
}

TEST_F(CopyToVaultsTest, ACopyConfirmsWritesTheTickedReportsEachAndReadsTheLettersAgain)
{
    auto model = Make({Listed("kv-alpha"), TestVault(), Listed("kv-beta"), Listed("kv-gamma")});
    States({Present(0), Present(1), Missing(), Present(0)});
    Await(model->LoadAsync());
    model->Targets()[0]->SetIsChecked(true);
    model->Targets()[1]->SetIsChecked(true);
    model->Targets()[2]->SetResult(QStringLiteral("copied")); // an earlier copy's, kept while unticked

    const auto ref = [](const char *name) { return KeyVaultServices::ToReference(Listed(name)); };
    vault->copies.push_back([ref] {
        return std::vector<SecretWriteResult>{
            {ref("kv-alpha"), SecretWriteOutcome::Written, QStringLiteral("v2"), std::nullopt},
            {ref("kv-beta"), SecretWriteOutcome::Failed, std::nullopt, QStringLiteral("Forbidden by policy.")}};
    });
    States({Present(0), Present(0), Missing(), Present(0)});

    QSignalSpy busy(model.get(), &CopyToVaultsViewModel::isBusyChanged);
    Await(model->CopyCommand()->ExecuteAsync());

    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].question, "Copy ApiBaseUrl from kv-orders to kv-alpha, kv-beta?");
    EXPECT_EQ(dialogs.asked[0].detail,
              "The value is copied inside Tarnwick and never shown. Vaults that already hold the same value are "
              "skipped. Each write is a new version, so the old value stays in the history.");
    const auto &copy = vault->calls[1];
    EXPECT_EQ(copy.operation, "copy");
    ASSERT_EQ(copy.vaults.size(), 3u);
    EXPECT_EQ(copy.vaults[0].VaultUri, TestVault().VaultUri);
    EXPECT_EQ(copy.vaults[1].Name, "kv-alpha");
    EXPECT_EQ(copy.vaults[2].Name, "kv-beta");

    EXPECT_EQ(Results(*model), (QStringList{"copied", "failed: Forbidden by policy.", "copied"}));
    EXPECT_EQ(model->Status(), "Copied ApiBaseUrl to 1 vault, 0 already the same, 1 failed.");
    EXPECT_EQ(Letters(*model), (QStringList{"A", "A", "-", "A"}));
    // Busy for the copy, off, then busy again for the read that follows it.
    EXPECT_EQ(busy.count(), 4);
    EXPECT_FALSE(model->IsBusy());
}

TEST_F(CopyToVaultsTest, RefusalsAndFailuresOfACopy)
{
    auto model = Make();
    States({Present(0), Present(0), Present(1)});
    Await(model->LoadAsync());
    model->Targets()[1]->SetResult(QStringLiteral("copied"));

    // Nothing ticked, then declined: the error of before is cleared, nothing else happens.
    Await(model->CopyAsync());
    EXPECT_EQ(model->Error(), "Tick at least one vault to copy to.");
    model->Targets()[1]->SetIsChecked(true);
    dialogs.answers.push_back(false);
    Await(model->CopyAsync());
    EXPECT_EQ(model->Error(), std::nullopt);
    EXPECT_EQ(vault->calls.size(), 1u);

    // The copy fails as a whole: the results and status stay and the letters are read again.
    vault->copies.push_back(
        []() -> std::vector<SecretWriteResult> { throw Core::Error(QStringLiteral("The source is gone.")); });
    States({Missing(), Present(0), Present(1)});
    Await(model->CopyAsync());
    EXPECT_EQ(model->Error(), "Not copied: The source is gone.");
    EXPECT_EQ(Results(*model), (QStringList{"", "copied"}));
    EXPECT_EQ(model->Status(), std::nullopt);
    EXPECT_EQ(Letters(*model), (QStringList{"-", "A", "B"}));

    // Nothing written: the plural for zero.
    vault->copies.push_back([] {
        return std::vector<SecretWriteResult>{{KeyVaultServices::ToReference(Listed("kv-beta")),
                                               SecretWriteOutcome::AlreadySame, std::nullopt, std::nullopt}};
    });
    States({Present(0), Present(0), Present(0)});
    Await(model->CopyAsync());
    EXPECT_EQ(model->Error(), std::nullopt);
    EXPECT_EQ(model->Status(), "Copied ApiBaseUrl to 0 vaults, 1 already the same, 0 failed.");
    EXPECT_EQ(Results(*model), (QStringList{"", "already the same"}));
}

// A vault whose secret belongs to a certificate is never written over: it shows no letter and
// cannot be ticked, and says why, until a later read finds a plain secret there.
TEST_F(CopyToVaultsTest, ACertificatesSecretShowsAsOneThatCannotBeWritten)
{
    auto model = Make();
    CopyTargetViewModel &alpha = *model->Targets()[0];
    alpha.SetIsChecked(true);
    QSignalSpy canWrite(&alpha, &CopyTargetViewModel::canWriteChanged);
    const QString alphaReason = "ApiBaseUrl belongs to a certificate in kv-alpha; it is not written over.";
    States({Present(0), Unreadable(), Present(0)}, {std::nullopt, alphaReason});
    Await(model->LoadAsync());
    EXPECT_EQ(Letters(*model), (QStringList{"A", "cert", "A"}));
    EXPECT_EQ(Results(*model), (QStringList{alphaReason, ""}));
    EXPECT_FALSE(alpha.CanWrite());
    EXPECT_FALSE(alpha.IsChecked());
    EXPECT_TRUE(model->Targets()[1]->CanWrite());
    EXPECT_EQ(model->Error(), std::nullopt);
    EXPECT_EQ(canWrite.count(), 1);
    // A tick from anywhere does not take, so no copy is offered with it.
    QSignalSpy ticks(&alpha, &CopyTargetViewModel::isCheckedChanged);
    alpha.SetIsChecked(true);
    EXPECT_FALSE(alpha.IsChecked());
    EXPECT_EQ(ticks.count(), 0);
    Await(model->CopyAsync());
    EXPECT_EQ(model->Error(), "Tick at least one vault to copy to.");
    EXPECT_EQ(dialogs.asked.size(), 0u);
    model->Targets()[1]->SetIsChecked(true);
    EXPECT_TRUE(model->Targets()[1]->IsChecked());
    model->Targets()[1]->SetIsChecked(false);

    // A plain secret there now: a letter again, and the reason goes.
    States({Present(0), Missing(), Present(0)});
    Await(model->LoadAsync());
    EXPECT_EQ(Letters(*model), (QStringList{"A", "-", "A"}));
    EXPECT_EQ(Results(*model), (QStringList{"", ""}));
    EXPECT_TRUE(alpha.CanWrite());
    EXPECT_EQ(canWrite.count(), 2);
    alpha.SetIsChecked(true);
    EXPECT_TRUE(alpha.IsChecked());

    // The source's own secret belongs to a certificate: nothing can be copied, and the dialog says so.
    States({Unreadable(), Present(0), Missing()},
           {"ApiBaseUrl belongs to a certificate in kv-orders; it is not written over."});
    Await(model->LoadAsync());
    EXPECT_EQ(Letters(*model), (QStringList{"cert", "A", "-"}));
    EXPECT_EQ(model->Error(), "ApiBaseUrl belongs to a certificate in kv-orders; it is not copied.");
}

// The vault list counts the vaults a copy wrote to again: they may have gained the secret.
TEST_F(CopyToVaultsTest, ACopyTellsTheHubWhichVaultsItWroteTo)
{
    auto model = Make({Listed("kv-alpha"), Listed("kv-beta"), Listed("kv-gamma")});
    States({Present(0), Missing(), Present(0), Present(1)});
    Await(model->LoadAsync());
    for (CopyTargetViewModel *target : model->Targets())
        target->SetIsChecked(true);
    const auto ref = [](const char *name) { return KeyVaultServices::ToReference(Listed(name)); };
    vault->copies.push_back([ref] {
        return std::vector<SecretWriteResult>{
            {ref("kv-alpha"), SecretWriteOutcome::Written, QStringLiteral("v1"), std::nullopt},
            {ref("kv-beta"), SecretWriteOutcome::AlreadySame, QStringLiteral("v1"), std::nullopt},
            {ref("kv-gamma"), SecretWriteOutcome::Written, QStringLiteral("v2"), std::nullopt}};
    });
    States({Present(0), Present(0), Present(0), Present(0)});
    QSignalSpy written(services.get(), &KeyVaultServices::secretsWritten);
    Await(model->CopyAsync());
    ASSERT_EQ(written.count(), 1);
    EXPECT_EQ(written[0][0].value<QList<QUrl>>(),
              (QList<QUrl>{Listed("kv-alpha").VaultUri, Listed("kv-gamma").VaultUri}));

    // Nothing written, nothing to count.
    vault->copies.push_back([ref] {
        return std::vector<SecretWriteResult>{
            {ref("kv-alpha"), SecretWriteOutcome::Failed, std::nullopt, QStringLiteral("No.")}};
    });
    States({Present(0), Present(0), Present(0), Present(0)});
    Await(model->CopyAsync());
    EXPECT_EQ(written.count(), 1);
}

TEST_F(CopyToVaultsTest, AViewModelClosedDuringALoadEndsItsWorkFirstAndThenGoes)
{
    auto *model = Make().release();
    QPointer<CopyToVaultsViewModel> watched(model);
    vault->hold = true;
    States({Present(0), Present(0), Present(0)});
    Core::Async::spawn(model->LoadAsync());
    ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == 1; }));

    model->Work().DeleteWhenIdle(model); // what the opener does once the dialog has closed
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(watched);
    vault->ReleaseAll();
    ASSERT_TRUE(WaitUntil([&] { return watched.isNull(); }));
    tester.reset();
}

} // namespace

} // namespace Tarnwick::Testing
