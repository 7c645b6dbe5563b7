#include "Tarnwick.KeyVault.Desktop/Services/VaultAddress.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/VaultChoiceViewModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <algorithm>

using namespace Tarnwick;
using KeyVault::Desktop::VaultAddress;
using KeyVault::Desktop::VaultChoiceListModel;
using KeyVault::Desktop::VaultChoiceViewModel;

namespace {

Vault::VaultInfo Info(const QString &name, const QString &address = {})
{
    Vault::VaultInfo info;
    info.Name = name;
    info.VaultUri =
        QUrl(address.isEmpty() ? QStringLiteral("https://") + name + QStringLiteral(".vault.test/") : address);
    info.Location = QStringLiteral("westeurope");
    return info;
}

std::vector<QString> Checked(const VaultChoiceListModel &list)
{
    std::vector<QString> names;
    for (const Vault::VaultInfo &vault : list.CheckedVaults())
        names.push_back(vault.Name);
    return names;
}

void Tick(VaultChoiceListModel &list, const std::vector<QString> &names)
{
    for (VaultChoiceViewModel *choice : list.Choices())
        choice->SetIsChecked(std::find(names.begin(), names.end(), choice->Name()) != names.end());
}

TEST(VaultAddressTest, AddressesCompareAsAddresses)
{
    struct Case
    {
        const char *a;
        const char *b;
        bool same;
    };
    const Case cases[] = {
        {"https://kv.vault.azure.net/", "https://kv.vault.azure.net", true},
        {"https://KV.Vault.Azure.NET/", "https://kv.vault.azure.net/", true},
        {"https://kv.vault.azure.net:443/", "https://kv.vault.azure.net/", true},
        {"HTTPS://kv.vault.azure.net/", "https://kv.vault.azure.net/", true},
        {"https://kv.vault.azure.net/#x", "https://kv.vault.azure.net/", true},
        {"https://kv.vault.azure.net:8443/", "https://kv.vault.azure.net/", false},
        {"https://kv2.vault.azure.net/", "https://kv.vault.azure.net/", false},
        {"http://kv.vault.azure.net/", "https://kv.vault.azure.net/", false},
        {"https://kv.vault.azure.net/A", "https://kv.vault.azure.net/a", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(VaultAddress::Same(QUrl(QString::fromLatin1(c.a)), QUrl(QString::fromLatin1(c.b))), c.same);
    }
}

TEST(VaultChoiceTest, SyncKeepsTicksByAddressInOneResetAndFollowsTheNewOrder)
{
    VaultChoiceListModel list;
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    VaultChoiceViewModel::Sync(list, {Info("a"), Info("b"), Info("c")});
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Choices()[0]->Region(), "West Europe");
    Tick(list, {"a", "c"});

    // Same list again: the same ticks in new entries, in one reset and no single inserts.
    const VaultChoiceViewModel *before = list.Choices()[0];
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&list, &QAbstractItemModel::rowsInserted);
    VaultChoiceViewModel::Sync(list, {Info("a"), Info("b"), Info("c")});
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);
    EXPECT_NE(list.Choices()[0], before);
    EXPECT_EQ(Checked(list), (std::vector<QString>{"a", "c"}));

    // Resource Graph's trailing "/" and another host case are the same vault; a renamed vault
    // keeps its tick; the new order wins.
    VaultChoiceViewModel::Sync(list,
                               {Info("c2", "https://C.vault.test"), Info("b"), Info("a", "https://a.vault.test:443/")});
    EXPECT_EQ(Checked(list), (std::vector<QString>{"c2", "a"}));

    // Two entries with one address are both ticked when either was.
    VaultChoiceViewModel::Sync(list, {Info("a"), Info("a-again", "https://a.vault.test/"), Info("b")});
    EXPECT_EQ(Checked(list), (std::vector<QString>{"a", "a-again"}));

    // Gone for one load, back unticked.
    VaultChoiceViewModel::Sync(list, {Info("b")});
    VaultChoiceViewModel::Sync(list, {Info("a"), Info("b")});
    EXPECT_TRUE(Checked(list).empty());

    // Emptied (sign-out): nothing is left to tick.
    Tick(list, {"a"});
    VaultChoiceViewModel::Sync(list, {});
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.CheckedVaults().empty());
}

TEST(VaultChoiceTest, TheCheckedRoleWritesTheEntryAndTheEntryUpdatesTheRole)
{
    VaultChoiceListModel list;
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    VaultChoiceViewModel::Sync(list, {Info("a"), Info("b")});
    const int role = VaultChoiceListModel::IsCheckedRole;
    EXPECT_EQ(list.roleNames().value(role), "isChecked");
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);

    EXPECT_TRUE(list.setData(list.index(1), true, role));
    EXPECT_TRUE(list.Choices()[1]->IsChecked());
    EXPECT_EQ(changed.count(), 1);
    list.Choices()[0]->SetIsChecked(true);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(list.data(list.index(0), role).toBool());
    EXPECT_EQ(changed.at(1).at(0).value<QModelIndex>().row(), 0);
    list.Choices()[0]->SetIsChecked(true); // unchanged: nothing announced
    EXPECT_EQ(changed.count(), 2);
}

} // namespace
