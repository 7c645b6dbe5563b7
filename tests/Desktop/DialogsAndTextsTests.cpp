#include "support/TestEnvironment.h"

#include "Tarnwick.Desktop/Services/DialogService.h"
#include "Tarnwick.Desktop/Services/ErrorText.h"
#include "Tarnwick.Desktop/Services/RegionNames.h"
#include "Tarnwick.Desktop/ViewModels/CrashViewModel.h"

#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"
#include "Tarnwick.Vault/KeyVault/ISecretClient.h"

#include <QFile>
#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Tarnwick::Desktop;
using Tarnwick::Testing::Await;
using Tarnwick::Vault::KeyVaultRequestException;

namespace {

KeyVaultRequestException RequestFailure(const QString &message)
{
    return KeyVaultRequestException(403, QStringLiteral("Forbidden"), QString(), message);
}

} // namespace

TEST(ErrorText, ShortensOnlyKeyVaultRequestFailures)
{
    struct Case
    {
        const char *name;
        QString message;
        QString expected;
    };
    const QString firewallEnd = QStringLiteral(". Add it under the vault's Networking, or use an allowed network.");
    const std::vector<Case> cases = {
        {"several lines", QStringLiteral("  Operation returned 404 \r\nStatus: 404\r\nErrorCode: SecretNotFound"),
         QStringLiteral("Operation returned 404")},
        {"begins with a line break", QStringLiteral("\nsecond"), QString()},
        {"firewall with address",
         QStringLiteral("Client address is not authorized and caller is not a trusted service.\n"
                        "Client address:  203.0.113.7  \r\nCaller: appid=x\nErrorCode: Forbidden\n"
                        "Inner error: {\"code\":\"ForbiddenByFirewall\"}"),
         QStringLiteral("The vault's firewall blocks your address 203.0.113.7") + firewallEnd},
        {"firewall without address", QStringLiteral("Forbidden\nInnerError: ForbiddenByFirewall"),
         QStringLiteral("The vault's firewall blocks your network. Add your address under the vault's Networking, or "
                        "use an allowed network.")},
        {"firewall code in another case", QStringLiteral("Forbidden\nforbiddenbyfirewall\nClient address: 1.2.3.4"),
         QStringLiteral("Forbidden")},
        {"address label in another case", QStringLiteral("ForbiddenByFirewall\nclient address: 1.2.3.4"),
         QStringLiteral("The vault's firewall blocks your network. Add your address under the vault's Networking, or "
                        "use an allowed network.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorText::Short(RequestFailure(c.message)), c.expected);
    }
    // Any other failure keeps all of its message.
    const QString many = QStringLiteral("First line.\nSecond line with ForbiddenByFirewall.");
    EXPECT_EQ(ErrorText::Short(Tarnwick::Core::Error(many)), many);
    EXPECT_EQ(ErrorText::Short(std::make_exception_ptr(std::runtime_error("plain"))), QStringLiteral("plain"));
    EXPECT_EQ(ErrorText::Short(std::make_exception_ptr(42)), QStringLiteral("An unknown failure occurred."));
}

TEST(ErrorText, LogsWhatTheScreenShows)
{
    const auto log = Tarnwick::Core::DiagnosticLog::TurnOn();
    ErrorText::Short(RequestFailure(QStringLiteral("Vault down\nmore")));
    Tarnwick::Core::DiagnosticLog::TurnOff();
    ASSERT_TRUE(log.has_value());
    QFile file(*log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("[Screen] What the screen shows failed: "
                                        "Tarnwick::Vault::KeyVaultRequestException: Vault down"));
}

TEST(RegionNames, LabelsIdsAndDisplayNamesAlike)
{
    EXPECT_EQ(RegionNames::Count(), 59);
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("eastus"), QStringLiteral("East US")},
        {QStringLiteral("EastUS"), QStringLiteral("East US")},
        {QStringLiteral("East US"), QStringLiteral("East US")},
        {QStringLiteral("West Europe"), QStringLiteral("West Europe")},
        {QStringLiteral("eastus2"), QStringLiteral("East US 2")},
        {QStringLiteral("australiacentral2"), QStringLiteral("Australia Central 2")},
        {QStringLiteral("uaecentral"), QStringLiteral("UAE Central")},
        {QStringLiteral("uksouth"), QStringLiteral("UK South")},
        {QStringLiteral("westcentralus"), QStringLiteral("West Central US")},
        {QStringLiteral("jioindiacentral"), QStringLiteral("Jio India Central")},
        {QStringLiteral("newzealandnorth"), QStringLiteral("New Zealand North")},
        {QStringLiteral("global"), QStringLiteral("Global")},
        {QStringLiteral("Mars North "), QStringLiteral("Mars North ")},
        {QString(), QString()},
    };
    for (const auto &[given, expected] : cases) {
        SCOPED_TRACE(given.toStdString());
        EXPECT_EQ(RegionNames::Label(given), expected);
    }
}

TEST(DialogService, AsksOverTheOwnerAndOnlyYesIsYes)
{
    QWindow window;
    QWindow *owner = nullptr;
    std::vector<ConfirmRequest> asked;
    std::optional<bool> answer;
    DialogService dialogs([&] { return owner; },
                          [&](QWindow *over, ConfirmRequest request) -> QCoro::Task<std::optional<bool>> {
                              EXPECT_EQ(over, &window);
                              asked.push_back(request);
                              co_return answer;
                          });

    // No main window yet: No at once, nothing shown.
    EXPECT_FALSE(Await(dialogs.ConfirmAsync(QStringLiteral("Delete?"), std::nullopt)));
    EXPECT_TRUE(asked.empty());

    owner = &window;
    answer = true;
    EXPECT_TRUE(Await(dialogs.ConfirmAsync(QStringLiteral("Delete a?"), QStringLiteral("In vault v."))));
    answer = false;
    EXPECT_FALSE(Await(dialogs.ConfirmAsync(QStringLiteral("Delete b?"), std::nullopt)));
    answer = std::nullopt; // closed by Escape or the frame
    EXPECT_FALSE(Await(dialogs.ConfirmAsync(QStringLiteral("Delete c?"), std::nullopt)));

    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].Question, QStringLiteral("Delete a?"));
    EXPECT_EQ(asked[0].Detail, QStringLiteral("In vault v."));
    EXPECT_EQ(asked[1].Detail, QString());
}

// A confirmation goes over the window that asked it when the main window owns that window.
TEST(DialogService, AsksOverTheWindowThatHasTheKeyboard)
{
    QWindow main;
    QWindow history;
    history.setTransientParent(&main);
    QWindow overHistory;
    overHistory.setTransientParent(&history);
    QWindow stranger;
    for (QWindow *window : {&main, &history, &overHistory, &stranger})
        window->show();

    EXPECT_EQ(DialogService::AskingWindow(nullptr), nullptr);
    const std::vector<std::pair<QWindow *, QWindow *>> cases{
        {&main, &main}, {&history, &history}, {&overHistory, &overHistory}, {&stranger, &main}};
    for (const auto &[focused, expected] : cases) {
        SCOPED_TRACE(focused->objectName().toStdString());
        focused->requestActivate();
        ASSERT_TRUE(Tarnwick::Testing::WaitUntil([&] { return QGuiApplication::focusWindow() == focused; }));
        EXPECT_EQ(DialogService::AskingWindow(&main), expected);
    }
    // A focused owned window that is being hidden is no place for a question.
    history.requestActivate();
    ASSERT_TRUE(Tarnwick::Testing::WaitUntil([&] { return QGuiApplication::focusWindow() == &history; }));
    history.hide();
    EXPECT_NE(DialogService::AskingWindow(&main), &history);
}

TEST(AboutViewModel, NamesVersionAndLinks)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3.4"));
    AboutViewModel about(QStringLiteral("Tarnwick Key Vault"), QStringLiteral("A note."));
    EXPECT_EQ(about.Title(), QStringLiteral("About Tarnwick Key Vault"));
    EXPECT_EQ(about.VersionText(), QStringLiteral("Version 1.2.3"));
    EXPECT_EQ(about.WebsiteText(), QStringLiteral("www.tarnwick.com"));
    EXPECT_EQ(about.WebsiteAddress(), QStringLiteral("https://www.tarnwick.com"));
    EXPECT_EQ(about.SupportText(), QStringLiteral("support@tarnwick.com"));
    EXPECT_EQ(about.SupportLink(),
              QStringLiteral("mailto:support@tarnwick.com?subject=Tarnwick%20Key%20Vault%201.2.3"));
    // Unset, the version is the project's own.
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(about.VersionText(), QStringLiteral("Version " TARNWICK_VERSION));
    EXPECT_EQ(about.SupportLink(),
              QStringLiteral("mailto:support@tarnwick.com?subject=Tarnwick%20Key%20Vault%20" TARNWICK_VERSION));
}
