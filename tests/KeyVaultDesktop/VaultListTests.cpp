#include "SpineFixture.h"

#include "Tarnwick.KeyVault.Desktop/ViewModels/VaultListViewModel.h"

#include "Tarnwick.Desktop/Services/RegionNames.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>

using namespace Tarnwick;
using namespace Tarnwick::Testing;
using KeyVault::Desktop::VaultItemViewModel;
using KeyVault::Desktop::VaultListViewModel;

namespace {

class VaultListTest : public SpineTest
{
protected:
    void SetUp() override
    {
        list = std::make_unique<VaultListViewModel>(*services);
        tester = std::make_unique<QAbstractItemModelTester>(list->VaultsModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    QStringList Shown() const
    {
        QStringList names;
        for (const VaultItemViewModel *item : list->Vaults())
            names << item->Name();
        return names;
    }

    QStringList Descriptions() const
    {
        QStringList texts;
        for (const VaultItemViewModel *item : list->Vaults())
            texts << item->Description();
        return texts;
    }

    VaultItemViewModel *Item(const QString &name) const
    {
        for (VaultItemViewModel *item : list->Vaults()) {
            if (item->Name() == name)
                return item;
        }
        return nullptr;
    }

    std::unique_ptr<VaultListViewModel> list;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(VaultListTest, LoadSortsWithoutRegardToCaseKeepingTheServiceOrderOfEqualNamesAndCountsSecrets)
{
    SignIn();
    SetVaults({{"beta", "westeurope"},
               {"Alpha", "eastus"},
               {"ALPHA", "northeurope"},
               {"alpha", "westus"},
               {"gamma", "westeurope"}});
    secrets->names[ScriptedVaultGraph::UriOf("beta").toString()] = {"a"};
    secrets->names[ScriptedVaultGraph::UriOf("gamma").toString()] = {"a", "b", "c"};
    // Three vaults share one address here (the stand-in names addresses by lower-case name):
    // each counts the matches of its address.
    secrets->denied.insert(ScriptedVaultGraph::UriOf("gamma").toString());
    QSignalSpy loaded(list.get(), &VaultListViewModel::loaded);

    Await(list->LoadAsync());

    EXPECT_EQ(Shown(), QStringList({"Alpha", "ALPHA", "alpha", "beta", "gamma"}));
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(list->Summary(), "5 vaults");
    EXPECT_FALSE(list->IsLoading());
    EXPECT_FALSE(list->Error());
    EXPECT_EQ(Item("beta")->Description(), QStringLiteral("West Europe \u00b7 1 secret"));
    EXPECT_EQ(Item("Alpha")->Description(), QStringLiteral("East US \u00b7 0 secrets"));
    // A vault whose secrets cannot be listed keeps its region alone.
    EXPECT_EQ(Item("gamma")->Description(), QStringLiteral("West Europe"));
    EXPECT_EQ(graph->tenants, std::vector<std::optional<QString>>{std::nullopt});
}

TEST_F(VaultListTest, CountsLineUpWithEachVault)
{
    SignIn();
    SetVaults({{"one", "westeurope"}, {"two", "westeurope"}});
    secrets->names[ScriptedVaultGraph::UriOf("one").toString()] = {"a", "b", "c", "d", "e", "f",
                                                                   "g", "h", "i", "j", "k", "l"};
    secrets->names[ScriptedVaultGraph::UriOf("two").toString()] = {"a", "b"};
    Await(list->LoadAsync());
    EXPECT_EQ(Descriptions(), QStringList({QStringLiteral("West Europe \u00b7 12 secrets"),
                                           QStringLiteral("West Europe \u00b7 2 secrets")}));
}

TEST_F(VaultListTest, EmptyTenantAndOneVault)
{
    SignIn();
    QSignalSpy loaded(list.get(), &VaultListViewModel::loaded);
    Await(list->LoadAsync());
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(list->Summary(), "0 vaults");
    EXPECT_EQ(loaded.count(), 1);

    SetVaults({{"only", "westeurope"}});
    Await(list->LoadAsync());
    EXPECT_EQ(list->Summary(), "1 vault");
    list->SetFilter("only");
    EXPECT_EQ(list->Summary(), "1 of 1 vaults");
}

TEST_F(VaultListTest, FilterMatchesNameOrRegionLabelWithoutRegardToCaseAndBlanks)
{
    SignIn();
    SetVaults({{"app-prod", "westeurope"}, {"app-dev", "eastus"}, {"Westwind", "eastus"}, {"data", "westus2"}});
    Await(list->LoadAsync());

    struct Case
    {
        QString filter;
        QStringList shown;
        QString summary;
    };
    const std::vector<Case> cases{
        {"  west ", {"app-prod", "data", "Westwind"}, "3 of 4 vaults"},
        {"APP", {"app-dev", "app-prod"}, "2 of 4 vaults"},
        {"east us", {"app-dev", "Westwind"}, "2 of 4 vaults"},
        {"nothing", {}, "0 of 4 vaults"},
        {"   ", {"app-dev", "app-prod", "data", "Westwind"}, "4 vaults"},
        {"", {"app-dev", "app-prod", "data", "Westwind"}, "4 vaults"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        list->SetFilter(c.filter);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(list->Summary(), c.summary);
    }
}

TEST_F(VaultListTest, RandomFiltersKeepTheRowsExactlyTheFilteredFullList)
{
    SignIn();
    graph->rows.clear();
    for (int i = 0; i < 60; ++i)
        graph->rows.push_back(ScriptedVaultGraph::Row(QStringLiteral("v%1-%2").arg(i).arg(i % 7 ? "app" : "db"),
                                                      i % 3 ? QStringLiteral("westeurope") : QStringLiteral("eastus")));
    Await(list->LoadAsync());
    const auto all = list->AllVaults();
    QRandomGenerator random(7);
    const QStringList parts{"", "1", "2", "app", "db", "v3", "east", "west", "-", "9-", "zz"};
    for (int round = 0; round < 200; ++round) {
        const QString filter = parts[random.bounded(parts.size())];
        list->SetFilter(filter);
        QStringList expected;
        for (const auto &vault : all) {
            if (filter.isEmpty() || vault.Name.contains(filter, Qt::CaseInsensitive) ||
                Desktop::RegionNames::Label(vault.Location).contains(filter, Qt::CaseInsensitive))
                expected << vault.Name;
        }
        ASSERT_EQ(Shown(), expected) << filter.toStdString();
    }
}

TEST_F(VaultListTest, FilteringAwayTheSelectedVaultAnnouncesTheLostSelectionAfterTheRebuild)
{
    SignIn();
    SetVaults({{"alpha", "westeurope"}, {"beta", "eastus"}});
    Await(list->LoadAsync());
    list->SetSelected(Item("alpha"));

    std::vector<std::pair<QString, bool>> announced; // name, rebuilding at the time
    QObject::connect(list.get(), &Desktop::ViewModelBase::propertyChanged, list.get(),
                     [&](const QString &name) { announced.emplace_back(name, list->IsRebuilding()); });
    list->SetFilter("east");
    EXPECT_EQ(list->Selected(), nullptr);
    const auto selectedOutside =
        std::count(announced.begin(), announced.end(), std::make_pair(QString("selected"), false));
    EXPECT_EQ(selectedOutside, 1);

    // Clearing the filter again does not bring the selection back.
    list->SetFilter("");
    EXPECT_EQ(list->Selected(), nullptr);
    EXPECT_EQ(list->SelectedIndex(), -1);
}

TEST_F(VaultListTest, ReloadKeepsTheSelectionThroughItsAddress)
{
    SignIn();
    SetVaults({{"alpha", "westeurope"}, {"beta", "eastus"}});
    Await(list->LoadAsync());
    list->SetSelected(Item("beta"));
    VaultItemViewModel *before = list->Selected();

    SetVaults({{"aardvark", "westeurope"}, {"alpha", "westeurope"}, {"beta", "eastus"}});
    Await(list->LoadAsync());
    ASSERT_NE(list->Selected(), nullptr);
    EXPECT_NE(list->Selected(), before);
    EXPECT_EQ(list->Selected()->Name(), "beta");
    EXPECT_EQ(list->SelectedIndex(), 2);
}

TEST_F(VaultListTest, OnlyTheNewestOfOverlappingLoadsApplies)
{
    SignIn();
    SetVaults({{"first", "westeurope"}});
    graph->Hold();
    auto first = list->LoadAsync();
    SetVaults({{"second", "westeurope"}});
    secrets->names[ScriptedVaultGraph::UriOf("second").toString()] = {"x"};
    graph->Hold();
    auto second = list->LoadAsync();

    graph->Release(1);
    Await(std::move(second));
    graph->Release(0);
    Await(std::move(first));

    EXPECT_EQ(Shown(), QStringList({"second"}));
    EXPECT_EQ(Descriptions(), QStringList({QStringLiteral("West Europe \u00b7 1 secret")}));
    EXPECT_FALSE(list->IsLoading());
}

TEST_F(VaultListTest, ClearDuringALoadVoidsIt)
{
    SignIn();
    SetVaults({{"alpha", "westeurope"}});
    graph->Hold();
    auto load = list->LoadAsync();
    EXPECT_TRUE(list->IsLoading());
    QSignalSpy loaded(list.get(), &VaultListViewModel::loaded);
    list->Clear();
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_FALSE(list->IsLoading());
    graph->Release(0);
    Await(std::move(load));
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(list->Summary(), "0 vaults");
    EXPECT_EQ(loaded.count(), 1);
}

TEST_F(VaultListTest, AFailedLoadKeepsTheOldListAndShowsItsText)
{
    SignIn();
    SetVaults({{"alpha", "westeurope"}});
    Await(list->LoadAsync());

    graph->failure = QStringLiteral("Resource Graph query failed (403): AuthorizationFailed");
    Await(list->LoadAsync());
    EXPECT_EQ(Shown(), QStringList({"alpha"}));
    EXPECT_EQ(list->Error(), graph->failure);
    EXPECT_FALSE(list->IsLoading());

    // Signed out: the credential's own sentence.
    signIn.account.reset();
    Await(account->RefreshAsync());
    Await(list->LoadAsync());
    EXPECT_EQ(list->Error(), QStringLiteral("Sign in to Tarnwick first."));
}

TEST_F(VaultListTest, AllVaultsIsTheWholeListWhateverTheFilter)
{
    SignIn();
    SetVaults({{"b", "westeurope"}, {"a", "eastus"}});
    Await(list->LoadAsync());
    list->SetFilter("east");
    const auto all = list->AllVaults();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].Name, "a");
    EXPECT_EQ(all[1].Name, "b");
    list->Clear();
    EXPECT_TRUE(list->AllVaults().empty());
}

} // namespace
