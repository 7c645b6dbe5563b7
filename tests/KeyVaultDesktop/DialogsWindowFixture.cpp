#include "DialogsWindowFixture.h"

#include "Tarnwick.Desktop/Styles/Appearance.h"
#include "Tarnwick.Desktop/Views/QmlModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QTest>

#include <functional>

// Made by the QML type registrar for the application's module, which has no plugin.
void qml_register_types_Tarnwick_KeyVault_Desktop();

namespace Tarnwick::Testing {

namespace {

DialogsWindowTest *current = nullptr;

// Said by the offscreen platform itself, not by our views.
bool IsPlatformNoise(const QString &message)
{
    return message.contains(QLatin1String("This plugin does not support"));
}

} // namespace

DialogsWindowTest::DialogsWindowTest()
{
    static const bool prepared = [] {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        Tarnwick::Desktop::QmlModule::ChooseControlStyle();
        return true;
    }();
    Q_UNUSED(prepared);
}

DialogsWindowTest::~DialogsWindowTest() = default;

void DialogsWindowTest::SetUp()
{
    current = this;
    m_previousHandler = qInstallMessageHandler(&DialogsWindowTest::OnMessage);
    m_engine = std::make_unique<QQmlEngine>();
    Desktop::QmlModule::PrepareEngine(*m_engine);
    static const bool registered = [] {
        qml_register_types_Tarnwick_KeyVault_Desktop();
        return true;
    }();
    Q_UNUSED(registered);
    m_theme.SetVariant(Desktop::ThemeSwitcher::Variant::Light);
    Desktop::Appearance::Instance().Follow(&m_theme);
}

void DialogsWindowTest::TearDown()
{
    for (auto &window : m_made) {
        if (window) {
            window->close();
            delete window.data();
        }
    }
    m_made.clear();
    Pump();
    m_engine.reset();
    Pump();
    Desktop::Appearance::Instance().Follow(nullptr);
    qInstallMessageHandler(m_previousHandler);
    current = nullptr;
}

void DialogsWindowTest::OnMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg || !current || IsPlatformNoise(message)) {
        if (current && current->m_previousHandler)
            current->m_previousHandler(type, context, message);
        return;
    }
    ADD_FAILURE() << "Qt warned: " << message.toStdString() << " (" << (context.file ? context.file : "") << ":"
                  << context.line << ")";
}

QQuickWindow *DialogsWindowTest::MakeWindow(const QString &file, QObject *viewModel)
{
    QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/qt/qml/Tarnwick/KeyVault/Desktop/") + file));
    std::unique_ptr<QObject> made(
        component.createWithInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue(viewModel)}}));
    auto *window = qobject_cast<QQuickWindow *>(made.get());
    EXPECT_NE(window, nullptr) << component.errorString().toStdString();
    if (!window)
        return nullptr;
    made.release();
    m_made.emplace_back(window);
    return window;
}

QQuickWindow *DialogsWindowTest::ShowWindow(const QString &file, QObject *viewModel)
{
    QQuickWindow *window = MakeWindow(file, viewModel);
    if (!window)
        return nullptr;
    window->show();
    window->requestActivate();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    return window;
}

QImage DialogsWindowTest::SaveScreenshots(QQuickWindow *window, const QString &name)
{
    // The test programs live in <build>/tests.
    const QString folder = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../screenshots"));
    QDir().mkpath(folder);
    QImage light;
    for (auto variant : {Desktop::ThemeSwitcher::Variant::Light, Desktop::ThemeSwitcher::Variant::Dark}) {
        m_theme.SetVariant(variant);
        Pump();
        const QImage picture = window->grabWindow();
        EXPECT_FALSE(picture.isNull());
        const bool dark = variant == Desktop::ThemeSwitcher::Variant::Dark;
        const QString path = QDir(folder).absoluteFilePath(name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
        if (!dark)
            light = picture;
    }
    m_theme.SetVariant(Desktop::ThemeSwitcher::Variant::Light);
    Pump();
    return light;
}

QObject *DialogsWindowTest::FindObject(QQuickWindow *window, const QString &name)
{
    if (!window)
        return nullptr;
    if (auto *found = window->contentItem()->findChild<QObject *>(name))
        return found;
    return window->findChild<QObject *>(name);
}

QList<QQuickItem *> DialogsWindowTest::FindAll(QQuickWindow *window, const QString &name)
{
    QList<QQuickItem *> found;
    if (!window)
        return found;
    // List delegates hang in the item tree only, not among the QObject children.
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (item->objectName() == name)
            found.push_back(item);
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(window->contentItem());
    return found;
}

void DialogsWindowTest::Click(QQuickItem *item)
{
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isVisible());
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, centre);
    Pump();
}

void DialogsWindowTest::Key(QQuickWindow *window, Qt::Key key)
{
    QTest::keyClick(window, key);
    Pump();
}

void DialogsWindowTest::Type(QQuickWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
    Pump();
}

} // namespace Tarnwick::Testing
