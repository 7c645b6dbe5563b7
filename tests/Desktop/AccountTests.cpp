#include "support/StubCredential.h"
#include "support/TestEnvironment.h"
#include "Waiter.h"

#include "Tarnwick.Desktop/Settings/SettingsStore.h"
#include "Tarnwick.Desktop/ViewModels/AccountViewModel.h"
#include "Tarnwick.Desktop/ViewModels/UiBoundary.h"

#include "Tarnwick.Core/Async/WhenAll.h"
#include "Tarnwick.Core/Graph/ProfilePhotoService.h"
#include "Tarnwick.Core/Errors.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Tarnwick::Desktop;
using namespace Tarnwick::Core;
using Tarnwick::Testing::Await;
using Tarnwick::Testing::StubCredential;
using Tarnwick::Testing::Waiter;
using Tarnwick::Testing::WaitUntil;

namespace {

// What the sign-in service raises without a saved sign-in.
class SignInRequired : public Error
{
public:
    SignInRequired() : Error(QStringLiteral("Sign in to Tarnwick first.")) {}
};

class FakeSignIn : public ISignInService
{
public:
    QCoro::Task<std::shared_ptr<TokenCredential>> GetCredentialAsync(SignInMode mode, std::stop_token stop) override
    {
        modes.push_back(mode);
        co_await credentialWaiter.WaitAsync(stop);
        if (mode == SignInMode::Browser && !account)
            throw SignInRequired();
        co_return std::make_shared<StubCredential>();
    }

    QCoro::Task<SignInAccount> SignInAsync(std::stop_token stop) override
    {
        ++signIns;
        co_await signInWaiter.WaitAsync(stop);
        if (signInFailure)
            std::rethrow_exception(signInFailure);
        account = nextAccount;
        co_return *account;
    }

    QCoro::Task<std::optional<SignInAccount>> GetAccountAsync(std::stop_token) override { co_return account; }

    bool SignOut() override
    {
        ++signOuts;
        if (signOutFailure)
            std::rethrow_exception(signOutFailure);
        const bool had = account.has_value();
        account.reset();
        return had;
    }

    std::optional<SignInAccount> account;
    SignInAccount nextAccount{QStringLiteral("ada@example.com"), QStringLiteral("home-tenant")};
    std::exception_ptr signInFailure;
    std::exception_ptr signOutFailure;
    std::vector<SignInMode> modes;
    int signIns = 0;
    int signOuts = 0;
    Waiter credentialWaiter;
    Waiter signInWaiter;
};

class FakePhotos : public IProfilePhotoService
{
public:
    QCoro::Task<std::optional<QByteArray>> GetMyPhotoAsync(std::shared_ptr<TokenCredential> credential,
                                                           std::optional<QString> tenantId, std::stop_token) override
    {
        credentials.push_back(credential);
        tenants.push_back(tenantId);
        const int call = static_cast<int>(credentials.size());
        co_await waiter.WaitAsync();
        if (fail)
            throw std::runtime_error("graph down");
        if (numbered)
            co_return QByteArray("photo-") + QByteArray::number(call);
        co_return photo;
    }

    std::optional<QByteArray> photo = QByteArray("jpeg-bytes");
    bool fail = false;
    bool numbered = false;
    std::vector<std::shared_ptr<TokenCredential>> credentials;
    std::vector<std::optional<QString>> tenants;
    Waiter waiter;
};

class AccountTest : public ::testing::Test
{
protected:
    AccountTest() : store(QDir(Tarnwick::Testing::DataFolder()).filePath(QStringLiteral("desktop.json"))) {}

    void UseSettings(bool cli, std::optional<QString> tenant)
    {
        DesktopSettings settings;
        settings.UseAzureCli = cli;
        settings.TenantId = std::move(tenant);
        store.SetCurrent(settings);
    }

    FakeSignIn signIn;
    FakePhotos photos;
    SettingsStore store;
    AccountViewModel account{signIn, store, photos};
};

} // namespace

TEST_F(AccountTest, StartsSignedOut)
{
    EXPECT_EQ(account.AccountText(), QStringLiteral("Not signed in"));
    EXPECT_FALSE(account.IsSignedIn());
    EXPECT_FALSE(account.IsBusy());
    EXPECT_FALSE(account.HasPhoto());
    EXPECT_EQ(account.UserName(), std::nullopt);
    EXPECT_EQ(account.TenantText(), std::nullopt);
    EXPECT_EQ(account.Error(), std::nullopt);
    EXPECT_EQ(account.property("error"), QVariant::fromValue(nullptr));
}

TEST_F(AccountTest, CommandLineModeReportsTheToolAndLoadsThePhotoWithItsCredential)
{
    struct Case
    {
        std::optional<QString> tenant;
        std::optional<QString> tenantText;
    };
    for (const Case &c :
         {Case{std::nullopt, std::nullopt}, Case{QStringLiteral("t-9"), QStringLiteral("Tenant t-9")}}) {
        SCOPED_TRACE(c.tenant.value_or(QStringLiteral("no tenant")).toStdString());
        UseSettings(true, c.tenant);
        photos.tenants.clear();
        Await(account.RefreshAsync());
        EXPECT_EQ(account.AccountText(), QStringLiteral("Signed in through az login"));
        EXPECT_EQ(account.UserName(), std::nullopt);
        EXPECT_EQ(account.TenantText(), c.tenantText);
        EXPECT_TRUE(account.IsSignedIn());
        EXPECT_TRUE(WaitUntil([&] { return account.HasPhoto(); }));
        EXPECT_EQ(signIn.modes.back(), SignInMode::AzureCli);
        EXPECT_EQ(photos.tenants, std::vector<std::optional<QString>>{c.tenant});
    }
}

TEST_F(AccountTest, BrowserModeWithSavedRecordUsesTheRecordsTenant)
{
    signIn.account = SignInAccount{QStringLiteral("ada@example.com"), QStringLiteral("rec-tenant")};
    UseSettings(false, std::nullopt);
    QStringList order;
    QObject::connect(&account, &ViewModelBase::propertyChanged, [&](const QString &name) { order << name; });

    Await(account.RefreshAsync());

    EXPECT_EQ(account.AccountText(), QStringLiteral("Signed in as ada@example.com"));
    EXPECT_EQ(account.UserName(), QStringLiteral("ada@example.com"));
    EXPECT_EQ(account.TenantText(), QStringLiteral("Tenant rec-tenant"));
    // The texts are in place before the signed-in flag announces itself.
    EXPECT_EQ(order.mid(0, 4), (QStringList{QStringLiteral("accountText"), QStringLiteral("userName"),
                                            QStringLiteral("tenantText"), QStringLiteral("isSignedIn")}));
    EXPECT_TRUE(WaitUntil([&] { return account.HasPhoto(); }));
    EXPECT_EQ(account.Photo(), QByteArray("jpeg-bytes"));
    EXPECT_EQ(photos.tenants, std::vector<std::optional<QString>>{QStringLiteral("rec-tenant")});

    // No saved record any more: signed out, photo gone.
    signIn.account.reset();
    Await(account.RefreshAsync());
    EXPECT_FALSE(account.IsSignedIn());
    EXPECT_EQ(account.AccountText(), QStringLiteral("Not signed in"));
    EXPECT_FALSE(account.HasPhoto());
}

TEST_F(AccountTest, ConcurrentCredentialRequestsShareOneCredential)
{
    signIn.account = SignInAccount{QStringLiteral("a"), QString()};
    signIn.credentialWaiter.Close();
    std::vector<QCoro::Task<std::shared_ptr<TokenCredential>>> asks;
    asks.push_back(account.GetCredentialAsync());
    asks.push_back(account.GetCredentialAsync());
    auto all = Tarnwick::Core::Async::WhenAll(std::move(asks));
    signIn.credentialWaiter.Open();
    const auto credentials = Await(std::move(all));
    EXPECT_EQ(signIn.modes.size(), 1u);
    EXPECT_EQ(credentials[0], credentials[1]);
    EXPECT_NE(credentials[0], nullptr);
}

TEST_F(AccountTest, FailedCredentialIsTheCallersAndCachesNothing)
{
    EXPECT_THROW(Await(account.GetCredentialAsync()), SignInRequired);
    signIn.account = SignInAccount{QStringLiteral("a"), QString()};
    EXPECT_NE(Await(account.GetCredentialAsync()), nullptr);
    EXPECT_EQ(signIn.modes.size(), 2u);
}

TEST_F(AccountTest, SignOutDuringPhotoLoadDropsThePhoto)
{
    signIn.account = SignInAccount{QStringLiteral("ada"), QStringLiteral("t")};
    photos.waiter.Close();
    Await(account.RefreshAsync());
    EXPECT_TRUE(WaitUntil([&] { return photos.waiter.Waiting() == 1; }));

    Await(account.SignOutAsync());
    photos.waiter.Open();
    Tarnwick::Testing::Pump(20);

    EXPECT_FALSE(account.IsSignedIn());
    EXPECT_FALSE(account.HasPhoto());
    EXPECT_EQ(signIn.signOuts, 1);
    EXPECT_FALSE(signIn.account.has_value());
}

TEST_F(AccountTest, OnlyTheNewestPhotoLoadApplies)
{
    signIn.account = SignInAccount{QStringLiteral("ada"), QStringLiteral("t")};
    photos.numbered = true;
    photos.waiter.Close();
    Await(account.RefreshAsync());
    EXPECT_TRUE(WaitUntil([&] { return photos.waiter.Waiting() == 1; }));
    Await(account.SignOutAsync());
    signIn.account = SignInAccount{QStringLiteral("bob"), QStringLiteral("t")};
    Await(account.RefreshAsync());
    EXPECT_TRUE(WaitUntil([&] { return photos.waiter.Waiting() == 2; }));
    std::vector<QByteArray> applied;
    QObject::connect(&account, &AccountViewModel::photoChanged, [&] { applied.push_back(account.Photo()); });

    photos.waiter.Open();
    EXPECT_TRUE(WaitUntil([&] { return account.HasPhoto(); }));
    Tarnwick::Testing::Pump(20);
    EXPECT_EQ(applied, std::vector<QByteArray>{QByteArray("photo-2")});
}

TEST_F(AccountTest, PhotoFailureMeansNoPhoto)
{
    signIn.account = SignInAccount{QStringLiteral("ada"), QString()};
    photos.fail = true;
    Await(account.RefreshAsync());
    Tarnwick::Testing::Pump(20);
    EXPECT_TRUE(account.IsSignedIn());
    EXPECT_FALSE(account.HasPhoto());
    EXPECT_EQ(account.Error(), std::nullopt);
}

TEST_F(AccountTest, SignInRunsOnceAtATimeAndCanBeCancelled)
{
    signIn.signInWaiter.Close();
    AsyncRelayCommand *command = account.SignInCommand();
    Command *cancel = account.SignInCancelCommand();
    EXPECT_EQ(command, account.SignInCommand());
    EXPECT_FALSE(cancel->CanExecute());

    command->Execute();
    EXPECT_TRUE(account.IsBusy());
    EXPECT_TRUE(cancel->CanExecute());
    command->Execute(); // a second press does nothing while the first runs
    EXPECT_EQ(signIn.signIns, 1);

    cancel->Execute();
    EXPECT_TRUE(WaitUntil([&] { return !command->IsRunning(); }));
    EXPECT_FALSE(account.IsBusy());
    EXPECT_FALSE(account.IsSignedIn());
    EXPECT_EQ(account.Error(), std::nullopt);
    EXPECT_FALSE(cancel->CanExecute());
}

TEST_F(AccountTest, FailedSignInShowsShortTextAndLaterSuccessClearsIt)
{
    signIn.signInFailure = std::make_exception_ptr(Error(QStringLiteral("The browser was closed.")));
    Await(account.SignInAsync({}));
    EXPECT_EQ(account.Error(), QStringLiteral("Sign in failed: The browser was closed."));
    EXPECT_FALSE(account.IsSignedIn());
    EXPECT_FALSE(account.IsBusy());

    signIn.signInFailure = nullptr;
    Await(account.SignInAsync({}));
    EXPECT_EQ(account.Error(), std::nullopt);
    EXPECT_TRUE(account.IsSignedIn());
    EXPECT_EQ(account.AccountText(), QStringLiteral("Signed in as ada@example.com"));
    EXPECT_EQ(account.TenantText(), QStringLiteral("Tenant home-tenant"));
    EXPECT_TRUE(WaitUntil([&] { return account.HasPhoto(); }));
}

TEST_F(AccountTest, CredentialRequestDuringSignInGetsTheNewSignIn)
{
    signIn.signInWaiter.Close();
    auto signing = account.SignInAsync({});
    // Asked while the sign-in holds the lock: it waits, then finds the new record.
    auto asked = account.GetCredentialAsync();
    signIn.signInWaiter.Open();
    Await(std::move(signing));
    EXPECT_NE(Await(std::move(asked)), nullptr);
    EXPECT_EQ(signIn.modes.front(), SignInMode::Browser);
}

TEST_F(AccountTest, CommandLineModeRefusesSignInAndOutAndSignOutKeepsError)
{
    UseSettings(true, std::nullopt);
    Await(account.SignInAsync({}));
    EXPECT_EQ(
        account.Error(),
        QStringLiteral("Tarnwick is set to use az login. Run az login in a terminal to change who is signed in."));
    EXPECT_EQ(signIn.signIns, 0);
    Await(account.SignOutAsync());
    EXPECT_EQ(account.Error(),
              QStringLiteral("Tarnwick is set to use az login. Run az logout in a terminal to sign out."));
    EXPECT_EQ(signIn.signOuts, 0);

    UseSettings(false, std::nullopt);
    signIn.account = SignInAccount{QStringLiteral("ada"), QString()};
    Await(account.RefreshAsync());
    account.SetError(QStringLiteral("old problem"));
    Await(account.SignOutAsync());
    EXPECT_EQ(account.Error(), QStringLiteral("old problem"));
    EXPECT_FALSE(account.IsSignedIn());
}

TEST_F(AccountTest, ASignOutThatCannotRemoveTheSignInSaysSoAndStaysSignedIn)
{
    UseSettings(false, std::nullopt);
    signIn.account = SignInAccount{QStringLiteral("ada"), QString()};
    Await(account.RefreshAsync());
    signIn.signOutFailure = std::make_exception_ptr(Error(QStringLiteral("The keyring is locked.")));
    Await(account.SignOutAsync());
    EXPECT_TRUE(account.IsSignedIn());
    EXPECT_EQ(account.Error(), QStringLiteral("Sign out failed: The keyring is locked."));
}
