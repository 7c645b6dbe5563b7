#pragma once

#include "DialogsFixture.h"

#include "Tarnwick.Desktop/Settings/ThemeSwitcher.h"

#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>
#include <vector>

namespace Tarnwick::Testing {

// The add-secret, history and deleted-secrets windows offscreen in the Fusion style over their
// real view models and the fake vault service. Any warning that Qt or QML writes meanwhile fails
// the test; pictures go to <build>/screenshots in the light and the dark theme.
class DialogsWindowTest : public DialogsTest
{
public:
    DialogsWindowTest();
    ~DialogsWindowTest() override;

    void SetUp() override;
    void TearDown() override;

    QQmlEngine &Engine() { return *m_engine; }
    // A window of the application's module ("Views/HistoryWindow.qml") with the view model as its
    // `viewModel`, not yet shown; closed with the test.
    QQuickWindow *MakeWindow(const QString &file, QObject *viewModel);
    // MakeWindow, shown and exposed.
    QQuickWindow *ShowWindow(const QString &file, QObject *viewModel);

    QImage SaveScreenshots(QQuickWindow *window, const QString &name);

    template<typename T = QQuickItem>
    T *Find(QQuickWindow *window, const QString &name)
    {
        auto *typed = qobject_cast<T *>(FindObject(window, name));
        EXPECT_NE(typed, nullptr) << "no " << name.toStdString();
        return typed;
    }
    static QObject *FindObject(QQuickWindow *window, const QString &name);
    // Every object of that name under the window, in tree order.
    static QList<QQuickItem *> FindAll(QQuickWindow *window, const QString &name);

    // Keeps a view model until after the windows have gone, so no binding outlives it.
    template<typename T>
    T *Keep(std::unique_ptr<T> viewModel)
    {
        T *kept = viewModel.get();
        m_kept.push_back(std::move(viewModel));
        return kept;
    }

    void Click(QQuickItem *item);
    void Key(QQuickWindow *window, Qt::Key key);
    void Type(QQuickWindow *window, const QString &text);

private:
    static void OnMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);

    std::vector<std::unique_ptr<QObject>> m_kept;
    std::unique_ptr<QQmlEngine> m_engine;
    Desktop::ThemeSwitcher m_theme;
    std::vector<QPointer<QQuickWindow>> m_made;
    QtMessageHandler m_previousHandler = nullptr;
};

} // namespace Tarnwick::Testing
