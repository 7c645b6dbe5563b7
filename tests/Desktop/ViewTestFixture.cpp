#include "ViewTestFixture.h"

#include "support/ItemTree.h"
#include "support/StubCredential.h"
#include "support/TestEnvironment.h"
#include "support/UrlCatcher.h"
#include "support/ViewHost.h"

#include "Tarnwick.Desktop/Styles/Appearance.h"
#include "Tarnwick.Desktop/Views/QmlModule.h"

#include <QCoreApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QImage>
#include <QPainter>
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QTest>

namespace Tarnwick::Testing {

namespace {

UrlCatcher &Catcher()
{
    static UrlCatcher catcher;
    return catcher;
}

} // namespace

ViewTest::ViewTest()
{
    static const bool prepared = [] {
        // Pictures must not depend on a graphics driver, and Fusion paints with our palette.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        Tarnwick::Desktop::QmlModule::ChooseControlStyle();
        return true;
    }();
    Q_UNUSED(prepared);
}

ViewTest::~ViewTest() = default;

void ViewTest::SetUp()
{
    m_warnings.emplace();
    Catcher().opened.clear();
    for (const char *scheme : {"http", "https", "mailto", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &Catcher(), "open");
    m_engine = std::make_unique<QQmlEngine>();
    Desktop::QmlModule::PrepareEngine(*m_engine);
    m_theme.SetVariant(Desktop::ThemeSwitcher::Variant::Light);
    Desktop::Appearance::Instance().Follow(&m_theme);
}

void ViewTest::TearDown()
{
    for (auto &made : m_made) {
        if (auto *window = qobject_cast<QWindow *>(made.data()))
            window->close();
        delete made.data();
    }
    m_made.clear();
    // Windows that QML made for itself (an update window over a menu) go with the engine.
    Pump();
    m_engine.reset();
    Pump();
    Desktop::Appearance::Instance().Follow(nullptr);
    for (const char *scheme : {"http", "https", "mailto", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    m_warnings.reset();
}

const QList<QUrl> &ViewTest::OpenedUrls() const
{
    return Catcher().opened;
}

QUrl ViewTest::DesktopModule()
{
    return Desktop::QmlModule::FileUrl(QString());
}

QQuickWindow *ViewTest::MakeWindow(const QUrl &module, const QString &file, const QVariantMap &properties)
{
    QQmlComponent component(m_engine.get(), module.resolved(QUrl(file)));
    std::unique_ptr<QObject> made(component.createWithInitialProperties(properties));
    auto *window = qobject_cast<QQuickWindow *>(made.get());
    EXPECT_NE(window, nullptr) << component.errorString().toStdString();
    if (!window)
        return nullptr;
    m_made.emplace_back(made.release());
    return window;
}

QQuickWindow *ViewTest::ShowWindow(const QUrl &module, const QString &file, const QVariantMap &properties)
{
    QQuickWindow *window = MakeWindow(module, file, properties);
    if (!window)
        return nullptr;
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    return window;
}

QQuickItem *ViewTest::ShowView(const QUrl &module, const QString &file, const QVariantMap &properties, QSize size)
{
    HostedView hosted = HostView(*m_engine, module, file, properties, size);
    EXPECT_NE(hosted.view, nullptr) << hosted.error.toStdString();
    if (!hosted.view)
        return nullptr;
    QQuickWindow *window = hosted.window;
    m_host = window;
    m_made.emplace_back(hosted.host.release());
    window->show();
    window->requestActivate();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    hosted.view->setSize(window->contentItem()->size());
    return hosted.view;
}

void ViewTest::SetTheme(Desktop::ThemeSwitcher::Variant variant)
{
    m_theme.SetVariant(variant);
    Pump();
}

QString ViewTest::ScreenshotFolder()
{
    // The test programs live in <build>/tests.
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../screenshots"));
}

QImage ViewTest::SaveScreenshots(QQuickWindow *window, const QString &name)
{
    QDir().mkpath(ScreenshotFolder());
    QImage light;
    for (auto variant : {Desktop::ThemeSwitcher::Variant::Light, Desktop::ThemeSwitcher::Variant::Dark}) {
        SetTheme(variant);
        const QImage picture = window->grabWindow();
        EXPECT_FALSE(picture.isNull());
        const bool dark = variant == Desktop::ThemeSwitcher::Variant::Dark;
        const QString path =
            QDir(ScreenshotFolder())
                .absoluteFilePath(name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
        if (!dark)
            light = picture;
    }
    SetTheme(Desktop::ThemeSwitcher::Variant::Light);
    return light;
}

QObject *ViewTest::FindObject(QQuickWindow *window, const QString &name)
{
    if (!window)
        return nullptr;
    if (auto *found = window->contentItem()->findChild<QObject *>(name))
        return found;
    // Popups (menus, tool tips) hang under the window's overlay.
    return window->findChild<QObject *>(name);
}

QList<QQuickItem *> ViewTest::FindAll(QQuickWindow *window, const QString &name)
{
    return window ? AllNamed(window->contentItem(), name) : QList<QQuickItem *>();
}

void ViewTest::Click(QQuickItem *item)
{
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isVisible());
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, centre);
    Pump();
}

void ViewTest::Key(QQuickWindow *window, Qt::Key key)
{
    QTest::keyClick(window, key);
    Pump();
}

void ViewTest::Type(QQuickWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
    Pump();
}

QQuickWindow *ViewTest::ShowingWindow(const QString &title)
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->title() == title)
            return qobject_cast<QQuickWindow *>(window);
    }
    return nullptr;
}

QCoro::Task<std::shared_ptr<Core::TokenCredential>> SignInStandIn::GetCredentialAsync(Core::SignInMode mode,
                                                                                      std::stop_token)
{
    if (mode == Core::SignInMode::Browser && !account)
        throw Core::Error(QStringLiteral("Sign in to Tarnwick first."));
    co_return std::make_shared<StubCredential>();
}

QCoro::Task<Core::SignInAccount> SignInStandIn::SignInAsync(std::stop_token stop)
{
    ++signIns;
    co_await signInWaiter.WaitAsync(stop);
    if (signInFailure)
        std::rethrow_exception(signInFailure);
    account = nextAccount;
    co_return *account;
}

QCoro::Task<std::optional<Core::SignInAccount>> SignInStandIn::GetAccountAsync(std::stop_token)
{
    co_return account;
}

bool SignInStandIn::SignOut()
{
    const bool had = account.has_value();
    account.reset();
    return had;
}

QCoro::Task<std::optional<QByteArray>> PhotoStandIn::GetMyPhotoAsync(std::shared_ptr<Core::TokenCredential>,
                                                                     std::optional<QString>, std::stop_token)
{
    co_return photo;
}

QByteArray PhotoStandIn::SamplePhoto()
{
    QImage image(96, 64, QImage::Format_ARGB32);
    image.fill(QColor(0xe0, 0xac, 0x69));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 96, 16), QColor(0x3b, 0x2a, 0x1a));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

AccountWorld::AccountWorld()
    : settings(QDir(DataFolder()).filePath(QStringLiteral("desktop.json"))), account(signIn, settings, photos)
{
}

} // namespace Tarnwick::Testing
