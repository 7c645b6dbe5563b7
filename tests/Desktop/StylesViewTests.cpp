#include "ViewTestFixture.h"

#include "support/TestEnvironment.h"

#include "Tarnwick.Desktop/Styles/Appearance.h"
#include "Tarnwick.Desktop/Styles/PathIcon.h"
#include "Tarnwick.Desktop/Styles/SystemColorScheme.h"
#include "Tarnwick.Desktop/ViewModels/RelayCommand.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

#include <cmath>
#include <memory>

using namespace Tarnwick::Desktop;
using Tarnwick::Testing::Pump;
using Tarnwick::Testing::ViewTest;
using Tarnwick::Testing::Waiter;
using Tarnwick::Testing::WaitUntil;

namespace {

// Every styled component once, in a window, for the pictures and the colour checks.
const char *Gallery = R"(
import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

TarnwickWindow {
    width: 640
    height: 560
    Column {
        anchors.fill: parent
        HeaderBar {
            objectName: "header"
            width: parent.width
            Label { text: "Header" }
        }
        Column {
            x: 16
            width: parent.width - 32
            spacing: 8
            HeadingLabel { text: "Heading" }
            MutedLabel { objectName: "muted"; text: "Muted secondary text" }
            ErrorLabel { objectName: "error"; width: parent.width; text: "Error text that wraps when it is long" }
            ColumnLabel { text: "COLUMN" }
            ValueLabel { objectName: "value"; text: "s3cr3t-value" }
            ValueField { text: "value field" }
            SelectableLabel { text: "Selectable muted"; muted: true }
            Card {
                objectName: "card"
                width: parent.width
                Row {
                    spacing: 0
                    Tag { objectName: "neutralTag"; text: "tag" }
                    Tag { objectName: "warnTag"; text: "warn"; kind: "warn" }
                    Tag { text: "differs"; kind: "differs" }
                    Tag { objectName: "sourceTag"; text: "source"; kind: "source" }
                    Tag { text: "target"; kind: "target" }
                    Tag { objectName: "failedTag"; text: "failed"; kind: "failed" }
                }
            }
            ListRow {
                objectName: "row"
                width: parent.width
                Label { text: "A list row" }
            }
            Row {
                objectName: "icons"
                spacing: 4
                IconButton { objectName: "assistantIcon"; iconShape: Icons.assistant; tip: "Assistant" }
                IconButton { iconShape: Icons.image; tip: "Image" }
                IconButton { iconShape: Icons.copy; tip: "Copy" }
                IconButton { iconShape: Icons.clear; tip: "Clear" }
                IconButton { iconShape: Icons.settings; tip: "Settings" }
                IconButton { iconShape: Icons.popOut; tip: "Pop out" }
                IconButton { iconShape: Icons.dock; tip: "Dock" }
                SmallButton { text: "Show" }
                AccentButton { text: "Accent" }
            }
            TabBar {
                TabHeader { objectName: "vaultsTab"; text: "Vaults" }
                TabHeader { objectName: "compareTab"; text: "Compare" }
            }
        }
    }
    StatusBarFrame {
        objectName: "statusbar"
        anchors.bottom: parent.bottom
        width: parent.width
        Row {
            spacing: 8
            Label { text: "Status" }
            StatusBarButton { text: "Assistant"; checkable: true }
        }
    }
}
)";

class StylesTest : public ViewTest
{
protected:
    // The window the QML makes, shown; with `active`, once it holds the keyboard too. Null, with a
    // failure, when it cannot be made.
    QQuickWindow *ShowWindow(const char *qml, const QString &file, bool active, const QVariantMap &initial = {})
    {
        QQmlComponent component(&Engine());
        component.setData(qml, QUrl(QStringLiteral("qrc:/tarnwick-tests/") + file));
        made.reset(component.createWithInitialProperties(initial));
        auto *window = qobject_cast<QQuickWindow *>(made.get());
        EXPECT_NE(window, nullptr) << component.errorString().toStdString();
        if (!window)
            return nullptr;
        window->show();
        if (active) {
            window->requestActivate();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        } else {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        }
        return window;
    }

    QQuickWindow *OpenGallery() { return ShowWindow(Gallery, QStringLiteral("Gallery.qml"), false); }

    // The control holds the keyboard and shows its ring.
    static bool Ringed(const QQuickItem *control)
    {
        return control->hasActiveFocus() && control->property("visualFocus").toBool();
    }

    // Tab from the window's box named "box" on to the control.
    void TabFromTheBoxTo(QQuickWindow *window, const QQuickItem *control)
    {
        Find(window, QStringLiteral("box"))->forceActiveFocus(Qt::OtherFocusReason);
        for (int i = 0; i < 10 && window->activeFocusItem() != control; ++i)
            Key(window, Qt::Key_Tab);
    }

    static QColor At(const QImage &picture, QQuickItem *item, QPointF where)
    {
        return picture.pixelColor(item->mapToScene(where).toPoint());
    }

    // The most common colour of the item's drawn pixels that differs from `except`.
    static QColor InkOf(const QImage &picture, QQuickItem *item, QColor except)
    {
        std::map<QRgb, int> counts;
        const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        for (int y = int(area.top()); y < int(area.bottom()); ++y) {
            for (int x = int(area.left()); x < int(area.right()); ++x) {
                const QRgb pixel = picture.pixel(x, y);
                if (QColor(pixel) != except)
                    ++counts[pixel];
            }
        }
        auto best =
            std::max_element(counts.begin(), counts.end(), [](auto &a, auto &b) { return a.second < b.second; });
        return best == counts.end() ? QColor() : QColor(best->first);
    }

    // The lightest (or darkest) grey level drawn inside the item.
    static int Extreme(const QImage &picture, QQuickItem *item, bool lightest)
    {
        int extreme = lightest ? 0 : 255;
        const QRect area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toRect();
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const int level = qGray(picture.pixel(x, y));
                extreme = lightest ? std::max(extreme, level) : std::min(extreme, level);
            }
        }
        return extreme;
    }

    std::unique_ptr<QObject> made;
};

// A theme switch repaints every class at once; the tag colours stay as they are.
TEST_F(StylesTest, TheThemeRepaintsAndTagsStay)
{
    auto *window = OpenGallery();
    ASSERT_NE(window, nullptr);
    std::map<bool, QImage> pictures;
    pictures[false] = SaveScreenshots(window, QStringLiteral("styles-gallery"));
    SetTheme(ThemeSwitcher::Variant::Dark);
    pictures[true] = window->grabWindow();

    const QColor lightBackground(0xff, 0xff, 0xff);
    const QColor darkBackground(0x20, 0x20, 0x20);
    auto *header = Find(window, QStringLiteral("header"));
    EXPECT_EQ(At(pictures[false], header, {header->width() - 4, 4}), QColor(0xf2, 0xf2, 0xf2));
    EXPECT_EQ(At(pictures[true], header, {header->width() - 4, 4}), QColor(0x2b, 0x2b, 0x2b));
    auto *statusbar = Find(window, QStringLiteral("statusbar"));
    EXPECT_EQ(At(pictures[true], statusbar, {statusbar->width() - 4, statusbar->height() - 4}),
              QColor(0x2b, 0x2b, 0x2b));

    EXPECT_EQ(InkOf(pictures[false], Find(window, QStringLiteral("error")), lightBackground), QColor(0xc5, 0x05, 0x00));
    EXPECT_EQ(InkOf(pictures[true], Find(window, QStringLiteral("error")), darkBackground), QColor(0xff, 0x99, 0xa4));
    // Muted text is the base-medium brush: 60 % of the foreground over the background.
    EXPECT_EQ(InkOf(pictures[false], Find(window, QStringLiteral("muted")), lightBackground), QColor(0x66, 0x66, 0x66));
    EXPECT_EQ(InkOf(pictures[true], Find(window, QStringLiteral("muted")), darkBackground), QColor(0xa6, 0xa6, 0xa6));

    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const QImage &picture = pictures[dark];
        auto *warn = Find(window, QStringLiteral("warnTag"));
        auto *source = Find(window, QStringLiteral("sourceTag"));
        auto *failed = Find(window, QStringLiteral("failedTag"));
        EXPECT_EQ(At(picture, warn, {12, warn->height() / 2}), QColor(0xd9, 0xa3, 0x00));
        EXPECT_EQ(At(picture, source, {12, source->height() / 2}), QColor(0x2e, 0x9e, 0x4f));
        EXPECT_EQ(At(picture, failed, {12, failed->height() / 2}), QColor(0xd6, 0x45, 0x45));
        // Icons are drawn in the foreground colour of the theme.
        auto *icon = Find(window, QStringLiteral("assistantIcon"))->findChild<PathIcon *>();
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(Extreme(picture, icon, dark), dark ? 0xff : 0x00);
    }
    EXPECT_EQ(Find(window, QStringLiteral("value"))->property("font").value<QFont>().family(),
              QStringLiteral("DejaVu Sans Mono"));
}

// WCAG's contrast ratio of two opaque colours.
double Contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a) + 0.05;
    const double y = luminance(b) + 0.05;
    return std::max(x, y) / std::min(x, y);
}

const char *Controls = R"(
import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

TarnwickWindow {
    width: 420
    height: 300
    Column {
        x: 20
        y: 20
        spacing: 12
        CheckBox { objectName: "checkBox"; text: "Check box" }
        RadioButton { objectName: "radioButton"; text: "Radio button" }
        Switch { objectName: "switch"; text: "Switch" }
        TextField { objectName: "textField"; width: 200; text: "text" }
        ComboBox { objectName: "comboBox"; model: ["Light", "Dark"] }
        Row {
            spacing: 8
            Button { objectName: "button"; text: "Button" }
            AccentButton { objectName: "accentOn"; text: "Accent" }
            AccentButton { objectName: "accentOff"; text: "Accent"; enabled: false }
        }
    }
}
)";

// Every control's outline stands 3:1 off the window in both themes, and a disabled accent
// button does not wear the accent.
TEST_F(StylesTest, ControlOutlinesStandOutInBothThemes)
{
    auto *window = ShowWindow(Controls, QStringLiteral("Controls.qml"), false);
    ASSERT_NE(window, nullptr);
    for (const auto variant : {ThemeSwitcher::Variant::Light, ThemeSwitcher::Variant::Dark}) {
        SetTheme(variant);
        Pump();
        const QImage picture = window->grabWindow();
        const QColor background = window->color();
        SCOPED_TRACE(background.name().toStdString());
        // The outline: the strongest of the two pixels at the right edge of the drawn box (a
        // switch's handle sits at its left).
        const auto edge = [&](const char *name, const char *part) {
            auto *control = Find(window, QString::fromLatin1(name));
            auto *box = control ? control->property(part).value<QQuickItem *>() : nullptr;
            if (!box)
                return 0.0;
            const QPointF middle(box->width() - 1, box->height() / 2);
            return std::max(
                Contrast(picture.pixelColor(box->mapToScene(middle).toPoint()), background),
                Contrast(picture.pixelColor(box->mapToScene(middle - QPointF(1, 0)).toPoint()), background));
        };
        for (const auto &[name, part] : std::vector<std::pair<const char *, const char *>>{{"checkBox", "indicator"},
                                                                                           {"radioButton", "indicator"},
                                                                                           {"switch", "indicator"},
                                                                                           {"textField", "background"},
                                                                                           {"comboBox", "background"},
                                                                                           {"button", "background"}}) {
            EXPECT_GE(edge(name, part), 3.0) << name;
        }
        const auto fill = [&](const char *name) {
            auto *button = Find(window, QString::fromLatin1(name));
            return picture.pixelColor(button->mapToScene(QPointF(4, button->height() / 2)).toPoint());
        };
        EXPECT_GT(Contrast(fill("accentOff"), fill("accentOn")), 1.5) << fill("accentOff").name().toStdString();
    }
    SaveScreenshots(window, QStringLiteral("control-outlines"));
}

// Tab headers show where the keyboard is, in both themes.
TEST_F(StylesTest, ATabHeaderShowsTheKeyboardFocus)
{
    auto *window = OpenGallery();
    ASSERT_NE(window, nullptr);
    auto *tab = Find(window, QStringLiteral("vaultsTab"));
    for (const auto variant : {ThemeSwitcher::Variant::Light, ThemeSwitcher::Variant::Dark}) {
        SetTheme(variant);
        tab->setFocus(false);
        window->contentItem()->forceActiveFocus();
        Pump();
        const QPointF inside(4, tab->height() / 2);
        const QColor before = At(window->grabWindow(), tab, inside);
        tab->forceActiveFocus(Qt::TabFocusReason);
        Pump();
        const QColor focused = At(window->grabWindow(), tab, inside);
        EXPECT_GE(Contrast(focused, before), 3.0) << before.name().toStdString() << " " << focused.name().toStdString();
    }
}

const char *CommandButtons = R"(
import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

TarnwickWindow {
    width: 420
    height: 200
    required property var command
    Column {
        x: 20
        y: 20
        spacing: 12
        TextField { objectName: "box"; width: 200 }
        Button { objectName: "Button"; text: "Run"; enabled: command.canExecute; onClicked: command.execute() }
        SmallButton { objectName: "SmallButton"; text: "Run"; enabled: command.canExecute; onClicked: command.execute() }
        TextField { objectName: "otherBox"; width: 200 }
    }
}
)";

// A button is disabled while its command runs, and Qt gives it the keyboard back, if nothing took
// it meanwhile, without its ring: the button pressed from the keyboard shows its ring again once
// its command ends. The keyboard put elsewhere meanwhile stays there, and a button pressed with the
// pointer shows no ring.
TEST_F(StylesTest, AButtonPressedFromTheKeyboardShowsItsRingAgainOnceItsCommandEnds)
{
    Waiter waiter;
    AsyncRelayCommand command(AsyncRelayCommand::Body([&]() -> QCoro::Task<void> { co_await waiter.WaitAsync(); }));
    auto *window = ShowWindow(CommandButtons, QStringLiteral("CommandButtons.qml"), true,
                              {{"command", QVariant::fromValue(&command)}});
    // The window goes before the command it binds to.
    const auto windowFirst = qScopeGuard([this] { made.reset(); });
    ASSERT_NE(window, nullptr);
    auto *otherBox = Find(window, QStringLiteral("otherBox"));

    enum class Meanwhile
    {
        Nothing,
        CodeMovesTheKeyboard,
        UserTabsOn,
        AnotherWindowTakesIt,
        PressedWithThePointer
    };
    struct Case
    {
        const char *button;
        Meanwhile meanwhile;
        bool ringBack;
    };
    const std::vector<Case> cases{
        {"Button", Meanwhile::Nothing, true},
        {"SmallButton", Meanwhile::Nothing, true},
        {"Button", Meanwhile::CodeMovesTheKeyboard, false},
        {"SmallButton", Meanwhile::UserTabsOn, false},
        {"Button", Meanwhile::AnotherWindowTakesIt, true},
        {"SmallButton", Meanwhile::PressedWithThePointer, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + std::to_string(static_cast<int>(c.meanwhile)));
        auto *button = Find(window, QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr);
        const auto ringed = [&] { return Ringed(button); };
        waiter.Close();
        if (c.meanwhile == Meanwhile::PressedWithThePointer) {
            Click(button);
        } else {
            TabFromTheBoxTo(window, button);
            ASSERT_TRUE(ringed());
            Key(window, Qt::Key_Space);
        }
        ASSERT_TRUE(command.IsRunning());
        ASSERT_FALSE(button->isEnabled());
        EXPECT_FALSE(button->hasActiveFocus());

        QQuickWindow question;
        switch (c.meanwhile) {
        case Meanwhile::CodeMovesTheKeyboard: otherBox->forceActiveFocus(Qt::OtherFocusReason); break;
        case Meanwhile::UserTabsOn: Key(window, Qt::Key_Tab); break;
        case Meanwhile::AnotherWindowTakesIt:
            question.resize(120, 80);
            question.show();
            question.requestActivate();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&question));
            break;
        default: break;
        }
        QQuickItem *keyboard = window->activeFocusItem();
        waiter.Open();
        ASSERT_TRUE(WaitUntil([&] { return !command.IsRunning() && button->isEnabled(); }));
        if (c.meanwhile == Meanwhile::AnotherWindowTakesIt) {
            // The window over it keeps the keyboard until it goes.
            Pump();
            EXPECT_EQ(QGuiApplication::focusWindow(), &question);
            question.close();
            window->requestActivate();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        }
        if (c.ringBack) {
            EXPECT_TRUE(WaitUntil(ringed));
        } else {
            Pump();
            EXPECT_FALSE(button->property("visualFocus").toBool());
            if (c.meanwhile != Meanwhile::PressedWithThePointer) {
                EXPECT_FALSE(button->hasActiveFocus());
                EXPECT_EQ(window->activeFocusItem(), keyboard);
            }
        }
    }
}

const char *MenuOverControls = R"(
import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

TarnwickWindow {
    width: 420
    height: 420
    Column {
        x: 20
        y: 20
        spacing: 8
        TextField { objectName: "box"; width: 200 }
        Button { objectName: "Button"; text: "Run" }
        SmallButton { objectName: "SmallButton"; text: "Run" }
        LinkButton { objectName: "LinkButton"; text: "Link" }
        CheckBox { objectName: "CheckBox"; text: "Check" }
        Switch { objectName: "Switch"; text: "Switch" }
        RadioButton { objectName: "RadioButton"; text: "Radio" }
        ComboBox { objectName: "ComboBox"; model: ["One", "Two"] }
        TabBar { TabHeader { objectName: "TabHeader"; text: "Tab" } }
    }
    Menu { objectName: "menu"; MenuItem { text: "Other" } }
}
)";

// A menu opened over the control that holds the keyboard gives it back, when it closes, for a
// reason that shows no ring: the control whose ring showed shows it again, whether the menu was
// left or an entry chosen. One that took the keyboard from the pointer still shows none.
TEST_F(StylesTest, AControlShowsItsRingAgainOnceAMenuOverItCloses)
{
    auto *window = ShowWindow(MenuOverControls, QStringLiteral("MenuOverControls.qml"), true);
    ASSERT_NE(window, nullptr);
    auto *menu = window->findChild<QObject *>(QStringLiteral("menu"));
    ASSERT_NE(menu, nullptr);

    struct Case
    {
        const char *control;
        bool fromTheKeyboard;
        Qt::Key closeWith;
    };
    const std::vector<Case> cases{
        {"Button", true, Qt::Key_Escape},     {"SmallButton", true, Qt::Key_Return},
        {"LinkButton", true, Qt::Key_Escape}, {"CheckBox", true, Qt::Key_Escape},
        {"Switch", true, Qt::Key_Return},     {"RadioButton", true, Qt::Key_Escape},
        {"ComboBox", true, Qt::Key_Escape},   {"TabHeader", true, Qt::Key_Escape},
        {"Button", false, Qt::Key_Escape},    {"CheckBox", false, Qt::Key_Return},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.control) + (c.fromTheKeyboard ? " keyboard " : " pointer ") +
                     std::to_string(c.closeWith));
        auto *control = Find(window, QString::fromLatin1(c.control));
        ASSERT_NE(control, nullptr);
        const auto ringed = [&] { return Ringed(control); };
        if (c.fromTheKeyboard) {
            TabFromTheBoxTo(window, control);
            ASSERT_TRUE(ringed());
        } else {
            Click(control);
            ASSERT_TRUE(WaitUntil([&] { return control->hasActiveFocus(); }));
        }

        QMetaObject::invokeMethod(menu, "open");
        ASSERT_TRUE(
            WaitUntil([&] { return menu->property("opened").toBool() && menu->property("activeFocus").toBool(); }));
        if (c.closeWith == Qt::Key_Return)
            Key(window, Qt::Key_Down);
        Key(window, c.closeWith);
        ASSERT_TRUE(WaitUntil([&] { return !menu->property("visible").toBool(); }));
        if (c.fromTheKeyboard) {
            EXPECT_TRUE(WaitUntil(ringed));
        } else {
            EXPECT_TRUE(WaitUntil([&] { return control->hasActiveFocus(); }));
            EXPECT_FALSE(control->property("visualFocus").toBool());
        }
    }
}

// The selected tab stands 3:1 off its neighbour in both themes, where their headers show the
// selection: at their feet.
TEST_F(StylesTest, TheSelectedTabStandsOffItsNeighbours)
{
    auto *window = OpenGallery();
    ASSERT_NE(window, nullptr);
    auto *selected = Find(window, QStringLiteral("vaultsTab"));
    ASSERT_TRUE(selected->property("checked").toBool());
    auto *neighbour = Find(window, QStringLiteral("compareTab"));
    for (const auto variant : {ThemeSwitcher::Variant::Light, ThemeSwitcher::Variant::Dark}) {
        SetTheme(variant);
        Pump();
        const QImage picture = window->grabWindow();
        for (const qreal fromBottom : {2.0, 3.0}) {
            const QColor mine = At(picture, selected, QPointF(selected->width() / 2, selected->height() - fromBottom));
            const QColor theirs =
                At(picture, neighbour, QPointF(neighbour->width() / 2, neighbour->height() - fromBottom));
            EXPECT_GE(Contrast(mine, theirs), 3.0) << mine.name().toStdString() << " " << theirs.name().toStdString();
        }
    }
    SaveScreenshots(window, QStringLiteral("tab-selection"));
}

// Texts from servers, files and the sign-in reach these labels: markup in them is shown as the
// characters it is made of, never rendered (nor an image in it fetched).
TEST_F(StylesTest, MarkupInATextIsShownAsText)
{
    const char *labels = R"(
import QtQuick
import Tarnwick.Desktop

Column {
    property string markup: "<b>Bold</b>"
    property string plain: "Bold"
    ErrorLabel { objectName: "ErrorLabel"; text: parent.markup }
    ErrorLabel { objectName: "ErrorLabel.plain"; text: parent.plain }
    MutedLabel { objectName: "MutedLabel"; text: parent.markup }
    MutedLabel { objectName: "MutedLabel.plain"; text: parent.plain }
    HeadingLabel { objectName: "HeadingLabel"; text: parent.markup }
    HeadingLabel { objectName: "HeadingLabel.plain"; text: parent.plain }
    ColumnLabel { objectName: "ColumnLabel"; text: parent.markup }
    ColumnLabel { objectName: "ColumnLabel.plain"; text: parent.plain }
    ValueLabel { objectName: "ValueLabel"; text: parent.markup }
    ValueLabel { objectName: "ValueLabel.plain"; text: parent.plain }
    SelectableLabel { objectName: "SelectableLabel"; text: parent.markup }
    SelectableLabel { objectName: "SelectableLabel.plain"; text: parent.plain }
    Tag { objectName: "Tag"; text: parent.markup }
    Tag { objectName: "Tag.plain"; text: parent.plain }
}
)";
    QQmlComponent component(&Engine());
    component.setData(labels, QUrl(QStringLiteral("qrc:/tarnwick-tests/Labels.qml")));
    std::unique_ptr<QObject> column(component.create());
    ASSERT_NE(column, nullptr) << component.errorString().toStdString();
    for (const char *name :
         {"ErrorLabel", "MutedLabel", "HeadingLabel", "ColumnLabel", "ValueLabel", "SelectableLabel", "Tag"}) {
        SCOPED_TRACE(name);
        auto *markup = column->findChild<QQuickItem *>(QString::fromLatin1(name));
        auto *plain = column->findChild<QQuickItem *>(QString::fromLatin1(name) + QStringLiteral(".plain"));
        ASSERT_NE(markup, nullptr);
        ASSERT_NE(plain, nullptr);
        // "<b>Bold</b>" takes nearly three times the room of "Bold" when its tags are shown.
        EXPECT_GT(markup->implicitWidth(), 2 * plain->implicitWidth());
    }
}

// Views bind only the failure's text: an empty one, from a view model that holds "" where it
// has no error, leaves no empty line in the layout.
TEST_F(StylesTest, AnErrorLineShowsOnlyWhileItHasAText)
{
    QQmlComponent component(&Engine());
    component.setData("import QtQuick\nimport Tarnwick.Desktop\nColumn { ErrorLabel { objectName: \"error\" } }\n",
                      QUrl(QStringLiteral("qrc:/tarnwick-tests/ErrorLine.qml")));
    std::unique_ptr<QObject> column(component.create());
    ASSERT_NE(column, nullptr) << component.errorString().toStdString();
    auto *error = column->findChild<QQuickItem *>(QStringLiteral("error"));
    ASSERT_NE(error, nullptr);
    EXPECT_FALSE(error->isVisible());
    error->setProperty("text", QStringLiteral("The vault refused the request."));
    EXPECT_TRUE(error->isVisible());
    error->setProperty("text", QString());
    EXPECT_FALSE(error->isVisible());
}

TEST_F(StylesTest, ARowLightsUnderThePointer)
{
    auto *window = OpenGallery();
    ASSERT_NE(window, nullptr);
    auto *row = Find(window, QStringLiteral("row"));
    const QPoint inside = row->mapToScene(QPointF(row->width() - 10, row->height() / 2)).toPoint();
    EXPECT_EQ(window->grabWindow().pixelColor(inside), QColor(0xff, 0xff, 0xff));
    QTest::mouseMove(window, inside);
    ASSERT_TRUE(WaitUntil([&] { return row->property("hovered").toBool(); }));
    EXPECT_EQ(window->grabWindow().pixelColor(inside), QColor(0xf2, 0xf2, 0xf2));
    QTest::mouseMove(window, QPoint(2, window->height() / 2));
    ASSERT_TRUE(WaitUntil([&] { return !row->property("hovered").toBool(); }));
    EXPECT_EQ(window->grabWindow().pixelColor(inside), QColor(0xff, 0xff, 0xff));
}

// A stand-in for the desktop's settings portal on a private bus.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    uint scheme = 0;

public slots:
    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        if (nameSpace == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
        return QDBusVariant(QString());
    }

signals:
    void SettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);
};

class PrivateBus
{
public:
    PrivateBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000))
            return;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("portal-side"));
        QDBusConnection::disconnectFromBus(QStringLiteral("app-side"));
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    bool Ready() const { return !m_address.isEmpty(); }
    QDBusConnection Connect(const QString &name) { return QDBusConnection::connectToBus(m_address, name); }

private:
    QProcess m_daemon;
    QString m_address;
};

// "System" follows the desktop's colour-scheme setting, at start and as it changes.
TEST_F(StylesTest, SystemFollowsThePortal)
{
    PrivateBus bus;
    if (!bus.Ready())
        GTEST_SKIP() << "no dbus-daemon to run a portal on";
    QDBusConnection portalSide = bus.Connect(QStringLiteral("portal-side"));
    FakePortal portal;
    portal.scheme = 1;
    ASSERT_TRUE(portalSide.registerObject(QString::fromLatin1(SystemColorScheme::PortalPath), &portal,
                                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(portalSide.registerService(QString::fromLatin1(SystemColorScheme::PortalService)));

    auto scheme = std::make_shared<SystemColorScheme>(bus.Connect(QStringLiteral("app-side")));
    Appearance::Instance().UseSystemScheme(scheme);
    SetTheme(ThemeSwitcher::Variant::Default);
    EXPECT_TRUE(WaitUntil([&] { return Appearance::Instance().IsDark(); }));

    auto change = [&](uint value, const char *nameSpace = "org.freedesktop.appearance") {
        auto signal = QDBusMessage::createSignal(QString::fromLatin1(SystemColorScheme::PortalPath),
                                                 QString::fromLatin1(SystemColorScheme::SettingsInterface),
                                                 QStringLiteral("SettingChanged"));
        signal << QString::fromLatin1(nameSpace) << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(value));
        portalSide.send(signal);
    };
    change(2);
    EXPECT_TRUE(WaitUntil([&] { return !Appearance::Instance().IsDark(); }));
    change(1, "org.other");
    change(1);
    EXPECT_TRUE(WaitUntil([&] { return Appearance::Instance().IsDark(); }));
    // A chosen theme wins over the desktop's.
    SetTheme(ThemeSwitcher::Variant::Light);
    EXPECT_FALSE(Appearance::Instance().IsDark());
    change(0);
    SetTheme(ThemeSwitcher::Variant::Default);
    EXPECT_TRUE(WaitUntil([&] { return !Appearance::Instance().IsDark(); }));

    Appearance::Instance().UseSystemScheme(
        std::make_shared<SystemColorScheme>(QDBusConnection(QStringLiteral("none"))));
}

TEST(SystemColorSchemeTest, WithoutAPortalItIsLight)
{
    SystemColorScheme scheme(QDBusConnection(QStringLiteral("not-connected")));
    Pump();
    EXPECT_FALSE(scheme.PrefersDark());
    EXPECT_TRUE(
        SystemColorScheme::IsDarkValue(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(1u))))));
    EXPECT_FALSE(SystemColorScheme::IsDarkValue(QVariant::fromValue(QDBusVariant(2u))));
    EXPECT_FALSE(SystemColorScheme::IsDarkValue(QVariant(QStringLiteral("dark"))));
}

} // namespace

#include "StylesViewTests.moc"
