#pragma once

#include "Desktop/ViewTestFixture.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

namespace Tarnwick::Testing {

// A view test of the application's own module: its windows and views over a view model.
class KeyVaultViewTest : public ViewTest
{
public:
    // The address of the application's module.
    static QUrl KeyVaultModule();

    void SetUp() override;

    using ViewTest::MakeWindow;
    using ViewTest::ShowView;
    using ViewTest::ShowWindow;
    // A window of the application's module ("Views/HistoryWindow.qml") with the view model as its
    // `viewModel`, not yet shown; closed with the test.
    QQuickWindow *MakeWindow(const QString &file, QObject *viewModel);
    // MakeWindow, shown, exposed and active.
    QQuickWindow *ShowWindow(const QString &file, QObject *viewModel);
    // A view of the application's module ("Views/CompareView.qml") with the view model as its
    // `viewModel`, filling a window of the given size.
    QQuickItem *ShowView(const QString &file, QObject *viewModel, QSize size);
};

} // namespace Tarnwick::Testing
