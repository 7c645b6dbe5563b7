#pragma once

#include "Waiter.h"

#include "support/WarningsFail.h"

#include "Tarnwick.Desktop/Settings/SettingsStore.h"
#include "Tarnwick.Desktop/Settings/ThemeSwitcher.h"
#include "Tarnwick.Desktop/ViewModels/AccountViewModel.h"

#include "Tarnwick.Core/Graph/ProfilePhotoService.h"
#include "Tarnwick.Core/Identity/ISignInService.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace Tarnwick::Testing {

// A view test: loads the module's windows and views offscreen in the Fusion style over their
// real view models, fails on any warning that Qt or QML writes meanwhile, and saves pictures
// of the windows in the light and the dark theme under <build>/screenshots.
class ViewTest : public ::testing::Test
{
protected:
    ViewTest();
    ~ViewTest() override;

    void SetUp() override;
    void TearDown() override;

    QQmlEngine &Engine() { return *m_engine; }

    // The address of the desktop library's module, where the calls without one look; the views of
    // another module pass their module's address.
    static QUrl DesktopModule();

    // A window of the module ("Views/ConfirmWindow.qml"), not yet shown; closed with the test.
    QQuickWindow *MakeWindow(const QUrl &module, const QString &file, const QVariantMap &properties);
    // MakeWindow, shown and exposed.
    QQuickWindow *ShowWindow(const QUrl &module, const QString &file, const QVariantMap &properties);
    QQuickWindow *ShowWindow(const QString &file, const QVariantMap &properties)
    {
        return ShowWindow(DesktopModule(), file, properties);
    }
    // A view that is not a window, placed to fill a themed window of the given size, which is
    // shown and active (so that keys reach the view); closed with the test.
    QQuickItem *ShowView(const QUrl &module, const QString &file, const QVariantMap &properties, QSize size);
    QQuickItem *ShowView(const QString &file, const QVariantMap &properties, QSize size)
    {
        return ShowView(DesktopModule(), file, properties, size);
    }
    // The window that holds the last view shown with ShowView.
    QQuickWindow *Host() const { return m_host; }

    // Light or dark for every window, at once.
    void SetTheme(Desktop::ThemeSwitcher::Variant variant);
    // Saves <name>-light.png and <name>-dark.png of the window; answers the light picture.
    QImage SaveScreenshots(QQuickWindow *window, const QString &name);
    static QString ScreenshotFolder();

    // The object named `name` anywhere under the window (popups and menu items included).
    template<typename T = QQuickItem>
    T *Find(QQuickWindow *window, const QString &name)
    {
        auto *found = FindObject(window, name);
        auto *typed = qobject_cast<T *>(found);
        EXPECT_NE(typed, nullptr) << "no " << name.toStdString();
        return typed;
    }
    static QObject *FindObject(QQuickWindow *window, const QString &name);
    // Every item of that name under the window, in tree order (list delegates hang in the item
    // tree only, not among the QObject children).
    static QList<QQuickItem *> FindAll(QQuickWindow *window, const QString &name);

    void Click(QQuickItem *item);
    void Key(QQuickWindow *window, Qt::Key key);
    void Type(QQuickWindow *window, const QString &text);
    // Whether a window (made by QML, not by the test) with the title is showing.
    static QQuickWindow *ShowingWindow(const QString &title);

    // Addresses the views asked the desktop to open (Qt.openUrlExternally, the logs folder),
    // caught here instead of starting a browser.
    const QList<QUrl> &OpenedUrls() const;

    // Warnings that are expected in one test (matched by a part of their text).
    void AllowWarning(const QString &part) { m_warnings->Allow(part); }

private:
    std::unique_ptr<QQmlEngine> m_engine;
    Desktop::ThemeSwitcher m_theme;
    // Windows may be deleted before the test ends (a window that goes when it is closed).
    std::vector<QPointer<QObject>> m_made;
    QPointer<QQuickWindow> m_host;
    std::optional<WarningsFail> m_warnings;
};

// The account's outside world for the views that show it: a sign-in that waits while its
// waiter is closed, and a photo service that answers `photo`.
class SignInStandIn : public Core::ISignInService
{
public:
    QCoro::Task<std::shared_ptr<Core::TokenCredential>> GetCredentialAsync(Core::SignInMode mode,
                                                                           std::stop_token stop) override;
    QCoro::Task<Core::SignInAccount> SignInAsync(std::stop_token stop) override;
    QCoro::Task<std::optional<Core::SignInAccount>> GetAccountAsync(std::stop_token stop) override;
    bool SignOut() override;

    std::optional<Core::SignInAccount> account;
    Core::SignInAccount nextAccount{QStringLiteral("ada@contoso.com"), QStringLiteral("tenant-1")};
    std::exception_ptr signInFailure;
    Waiter signInWaiter;
    int signIns = 0;
};

class PhotoStandIn : public Core::IProfilePhotoService
{
public:
    QCoro::Task<std::optional<QByteArray>> GetMyPhotoAsync(std::shared_ptr<Core::TokenCredential> credential,
                                                           std::optional<QString> tenantId,
                                                           std::stop_token stop) override;

    std::optional<QByteArray> photo;
    // A small PNG: a face-coloured square, wider than high, so that the circle crops it.
    static QByteArray SamplePhoto();
};

// A real AccountViewModel over the stand-ins and a settings store in the test's data folder.
struct AccountWorld
{
    AccountWorld();

    SignInStandIn signIn;
    PhotoStandIn photos;
    Desktop::SettingsStore settings;
    Desktop::AccountViewModel account;
};

} // namespace Tarnwick::Testing
