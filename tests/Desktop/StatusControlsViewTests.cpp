#include "ViewTestFixture.h"

#include "support/TestEnvironment.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

using Tarnwick::Testing::Pump;
using Tarnwick::Testing::ViewTest;

namespace {

// A window with two busy notes and two status notes, with or without a status bar; the test
// drives the notes through the window's properties.
QByteArray Screen(bool withBar)
{
    return QByteArray(R"(
import QtQuick
import QtQuick.Layouts
import Tarnwick.Desktop

TarnwickWindow {
    id: window
    width: 520
    height: 200
    property bool firstBusy: false
    property bool secondBusy: false
    property string secondText: "Reading values..."
    property string firstMessage: ""
    property string secondMessage: ""

    ColumnLayout {
        anchors.fill: parent
        BusyNote { objectName: "first"; text: "Finding your vaults..."; shown: window.firstBusy }
        BusyNote { objectName: "second"; text: window.secondText; shown: window.secondBusy }
        StatusNote { objectName: "firstMessage"; text: window.firstMessage }
        StatusNote { objectName: "secondMessage"; text: window.secondMessage }
        Item { Layout.fillHeight: true }
)") + (withBar ? "        StatusBar { objectName: \"statusBar\"; Layout.fillWidth: true }\n" : "") +
           "    }\n}\n";
}

class StatusControlsTest : public ViewTest
{
protected:
    QQuickWindow *Show(bool withBar)
    {
        QQmlComponent component(&Engine());
        component.setData(Screen(withBar), QUrl(QStringLiteral("qrc:/tarnwick-tests/StatusScreen.qml")));
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        EXPECT_NE(m_window, nullptr) << component.errorString().toStdString();
        m_window->show();
        Pump();
        return m_window.get();
    }

    QString Text(const char *name)
    {
        return Find<QQuickItem>(m_window.get(), QString::fromLatin1(name))->property("text").toString();
    }
    bool Visible(const char *name) { return Find<QQuickItem>(m_window.get(), QString::fromLatin1(name))->isVisible(); }
    void Set(const char *property, const QVariant &value)
    {
        m_window->setProperty(property, value);
        Pump();
    }

    std::unique_ptr<QQuickWindow> m_window;
};

} // namespace

TEST_F(StatusControlsTest, BarShowsTheNewestBusyTextAndTheOwnersMessage)
{
    Show(true);
    EXPECT_FALSE(Visible("bar"));
    EXPECT_EQ(Text("doingText"), QString());

    Set("firstBusy", true);
    Set("secondBusy", true);
    EXPECT_TRUE(Visible("bar"));
    EXPECT_EQ(Text("doingText"), QStringLiteral("Reading values..."));
    EXPECT_EQ(m_window->cursor().shape(), Qt::BusyCursor);
    // The notes give up their own room to the bar.
    EXPECT_FALSE(Visible("first"));

    Set("secondText", QString());
    EXPECT_EQ(Text("doingText"), QStringLiteral("Finding your vaults..."));
    Set("firstBusy", false);
    EXPECT_EQ(Text("doingText"), QStringLiteral("Working..."));
    Set("secondBusy", false);
    EXPECT_FALSE(Visible("bar"));
    EXPECT_NE(m_window->cursor().shape(), Qt::BusyCursor);

    Set("firstMessage", QStringLiteral("Saved db-password."));
    EXPECT_EQ(Text("messageText"), QStringLiteral("Saved db-password."));
    Set("secondMessage", QStringLiteral("Copied."));
    EXPECT_EQ(Text("messageText"), QStringLiteral("Copied."));
    Set("firstMessage", QString()); // not the owner any more: the message stays
    EXPECT_EQ(Text("messageText"), QStringLiteral("Copied."));
    Set("secondMessage", QString());
    EXPECT_EQ(Text("messageText"), QString());
    EXPECT_FALSE(Visible("firstMessage"));

    Set("firstBusy", true);
    SaveScreenshots(m_window.get(), QStringLiteral("status-bar"));
}

TEST_F(StatusControlsTest, WithoutABarNotesShowInPlace)
{
    Show(false);
    EXPECT_FALSE(Visible("first"));
    Set("firstBusy", true);
    EXPECT_TRUE(Visible("first"));
    EXPECT_EQ(m_window->cursor().shape(), Qt::BusyCursor);
    Set("firstMessage", QStringLiteral("Not saved: the vault refused."));
    EXPECT_TRUE(Visible("firstMessage"));
    Set("firstMessage", QStringLiteral("   "));
    EXPECT_FALSE(Visible("firstMessage"));
    SaveScreenshots(m_window.get(), QStringLiteral("status-in-place"));
}
