#include "KeyVaultViewTest.h"

#include <QTest>

// Made by the QML type registrar for the application's module, which has no plugin.
void qml_register_types_Tarnwick_KeyVault_Desktop();

namespace Tarnwick::Testing {

namespace {

QVariantMap Over(QObject *viewModel)
{
    return {{QStringLiteral("viewModel"), QVariant::fromValue(viewModel)}};
}

} // namespace

QUrl KeyVaultViewTest::KeyVaultModule()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Tarnwick/KeyVault/Desktop/"));
}

void KeyVaultViewTest::SetUp()
{
    ViewTest::SetUp();
    static const bool registered = [] {
        qml_register_types_Tarnwick_KeyVault_Desktop();
        return true;
    }();
    Q_UNUSED(registered);
}

QQuickWindow *KeyVaultViewTest::MakeWindow(const QString &file, QObject *viewModel)
{
    return MakeWindow(KeyVaultModule(), file, Over(viewModel));
}

QQuickWindow *KeyVaultViewTest::ShowWindow(const QString &file, QObject *viewModel)
{
    QQuickWindow *window = ShowWindow(KeyVaultModule(), file, Over(viewModel));
    if (!window)
        return nullptr;
    window->requestActivate();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    return window;
}

QQuickItem *KeyVaultViewTest::ShowView(const QString &file, QObject *viewModel, QSize size)
{
    return ShowView(KeyVaultModule(), file, Over(viewModel), size);
}

} // namespace Tarnwick::Testing
