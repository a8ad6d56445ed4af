// The popover window on the offscreen platform: its place next to the tray item, its size,
// closing versus being dismissed, and the normal window it is where it cannot sit by the item;
// on sway (with-sway), the normal window and the layer surface.

#include "PopoverWindow.h"

#include "EventLoop.h"
#include "LayerShellPlacement.h"
#include "PanelView.h"
#include "PressFeedbackButton.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace larchwell {
namespace {

using testing::runEventsFor;

TEST(PopoverWindow, OpensBelowATopItemAboveABottomOneAndInsideTheScreen) {
    if (!PanelDisplay::current().placesWindows)
        GTEST_SKIP() << "the display places no window by the item";
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        QRect item;
        bool below;
    };
    const Case cases[] = {
        {"top right corner", QRect(screen.right() - 21, screen.top(), 22, 24), true},
        {"top left corner", QRect(screen.left(), screen.top(), 22, 24), true},
        {"bottom left corner", QRect(screen.left(), screen.bottom() - 23, 22, 24), false},
        {"bottom middle", QRect(screen.center().x(), screen.bottom() - 23, 22, 24), false},
    };
    for (const Case& c : cases) {
        PopoverWindow popover([&] { return c.item; });
        popover.buildPanel({});
        popover.show(PanelAnchor::trayItem);
        const QRect shown = popover.window()->geometry();
        EXPECT_TRUE(screen.contains(shown)) << c.name;
        if (c.below)
            EXPECT_GT(shown.top(), c.item.bottom()) << c.name;
        else
            EXPECT_LT(shown.bottom(), c.item.top()) << c.name;
        EXPECT_LE(shown.left(), c.item.center().x()) << c.name;
        EXPECT_GE(shown.right(), c.item.center().x()) << c.name;
        popover.close();
    }
}

TEST(PopoverWindow, WithoutTheItemsPlaceItOpensAtThePointer) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint pointer(screen.center().x(), screen.top() + 10);
    QCursor::setPos(pointer);
    if (QCursor::pos() != pointer)
        GTEST_SKIP() << "this platform cannot move the pointer";
    PopoverWindow popover([] { return QRect(); });
    popover.buildPanel({});
    popover.show(PanelAnchor::trayItem);
    const QRect shown = popover.window()->geometry();
    EXPECT_GE(shown.top(), pointer.y());
    EXPECT_LE(shown.left(), pointer.x());
    EXPECT_GE(shown.right(), pointer.x());
}

TEST(PopoverWindow, TheButtonsReachTheirActionsAndTheSizeFollowsThePanel) {
    int refreshed = 0, preferences = 0, quits = 0;
    PopoverWindow popover([] { return QRect(); });
    popover.buildPanel({[&] { ++refreshed; }, [&] { ++preferences; }, [&] { ++quits; }});
    PanelView* panel = popover.panel();
    popover.buildPanel({});
    EXPECT_EQ(popover.panel(), panel) << "the panel is built once";

    emit panel->refreshClicked();
    emit panel->preferencesClicked();
    emit panel->quitClicked();
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(preferences, 1);
    EXPECT_EQ(quits, 1);

    PanelLine notice{"A long notice that the panel wraps onto more lines than one, so the "
                     "popover has to grow to show it all.",
                     PanelColor::semantic(PanelColor::Kind::secondaryLabel), true};
    // Hidden, it takes its size as it is shown; shown, it follows its content.
    popover.setErrorLine(notice);
    popover.resizeToContent();
    popover.show(PanelAnchor::none);
    EXPECT_EQ(popover.window()->size(), panel->fittingSize());
    notice.text += " And it grows once more while it is shown, by another line or two of text.";
    popover.setErrorLine(notice);
    popover.resizeToContent();
    EXPECT_EQ(popover.window()->size(), panel->fittingSize());
    popover.close();
}

// Qt closes the popup itself on a press outside it, and a tray host that acts on the release
// then activates the item: that echo leaves the popup closed, and only that one.
TEST(PopoverWindow, TheClickThatDismissedThePopupDoesNotOpenItAgain) {
    if (panelPresentation(PanelAnchor::trayItem, PanelDisplay::current()) !=
        PanelPresentation::popup)
        GTEST_SKIP() << "the display shows the panel in a normal window";
    PopoverWindow popover([] { return QRect(); });
    popover.buildPanel({});
    // A native window made before it opens would draw the window icon, whose pixmaps arm a
    // timer that wakes the idle program.
    EXPECT_EQ(popover.window()->windowHandle(), nullptr) << "a native window before it opens";
    popover.show(PanelAnchor::trayItem);
    ASSERT_TRUE(popover.isShown());

    popover.window()->close(); // what Qt does on the press elsewhere
    popover.show(PanelAnchor::trayItem);
    EXPECT_FALSE(popover.isShown()) << "the press's echo";
    popover.show(PanelAnchor::trayItem);
    EXPECT_TRUE(popover.isShown()) << "the next click";

    popover.close();
    popover.show(PanelAnchor::trayItem);
    EXPECT_TRUE(popover.isShown()) << "closed by the program, not dismissed";
}

// The one choice of how the panel goes on the screen: a popup only where it can sit by a tray
// item, a layer surface beside the item where the Wayland compositor offers layer shell;
// otherwise an honest window, as on mutter, where nothing places a window by the item.
TEST(PopoverWindow, APopupOnlyBesideAnItemTheDisplayLetsItPlace) {
    const std::optional<bool> unknown;
    const struct {
        PanelAnchor anchor;
        const char* platform;
        std::optional<bool> layerShell;
        PanelPresentation expected;
    } cases[] = {
        {PanelAnchor::trayItem, "xcb", false, PanelPresentation::popup},
        {PanelAnchor::none, "xcb", false, PanelPresentation::window},
        {PanelAnchor::trayItem, "offscreen", false, PanelPresentation::popup},
        {PanelAnchor::trayItem, "wayland", false, PanelPresentation::window},
        {PanelAnchor::trayItem, "wayland-egl", false, PanelPresentation::window},
        {PanelAnchor::trayItem, "wayland", unknown, PanelPresentation::window},
        {PanelAnchor::none, "wayland", false, PanelPresentation::window},
        {PanelAnchor::trayItem, "wayland", true, PanelPresentation::layerSurface},
        {PanelAnchor::trayItem, "wayland-egl", true, PanelPresentation::layerSurface},
        {PanelAnchor::none, "wayland", true, PanelPresentation::window},
    };
    for (const auto& c : cases) {
        PanelDisplay display = PanelDisplay::named(QString::fromLatin1(c.platform));
        display.layerShell = c.layerShell;
        EXPECT_EQ(panelPresentation(c.anchor, display), c.expected)
            << c.platform << (c.anchor == PanelAnchor::none ? ", no item" : ", beside the item")
            << ", layer shell "
            << (c.layerShell ? (*c.layerShell ? "offered" : "none") : "unknown");
    }
    // Only the Wayland compositor is asked, and not before the panel is first wanted.
    EXPECT_EQ(PanelDisplay::named(QStringLiteral("xcb")).layerShell, false);
    EXPECT_EQ(PanelDisplay::named(QStringLiteral("wayland")).layerShell, unknown);
}

// With no tray item to sit by: a normal window with the application's name, which stays open
// when the focus goes elsewhere, comes back to the front when asked again, and closes on Escape
// and on its close button; asked for beside the item again, the panel is a popup once more.
TEST(PopoverWindow, WithoutAnItemItIsANormalWindowThatClosesOnlyWhenAsked) {
    PopoverWindow popover([] { return QRect(); });
    popover.buildPanel({});
    popover.show(PanelAnchor::none);
    QWidget* window = popover.window();
    ASSERT_TRUE(popover.isShown());
    EXPECT_EQ(popover.presentation(), PanelPresentation::window);
    EXPECT_EQ(window->windowType(), Qt::Window);
    EXPECT_FALSE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(window->windowTitle().isEmpty());
    EXPECT_EQ(window->windowTitle(), QGuiApplication::applicationDisplayName());
    EXPECT_EQ(popover.panel()->window(), window);
    EXPECT_EQ(window->size(), popover.panel()->fittingSize());

    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    runEventsFor(50);
    EXPECT_TRUE(popover.isShown()) << "the focus going elsewhere closed it";

    window->showMinimized();
    popover.show(PanelAnchor::none);
    EXPECT_FALSE(window->windowState() & Qt::WindowMinimized) << "left minimised, out of sight";
    EXPECT_EQ(popover.window(), window) << "asked again, the same window";

    QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(popover.isShown()) << "Escape";

    popover.show(PanelAnchor::none);
    ASSERT_TRUE(popover.isShown());
    EXPECT_TRUE(window->close()); // what its close button asks
    EXPECT_FALSE(popover.isShown()) << "the close button";

    popover.show(PanelAnchor::none);
    popover.close(); // the item's click, or the share unmounted
    EXPECT_FALSE(popover.isShown());
    if (!PanelDisplay::current().placesWindows)
        return;

    popover.show(PanelAnchor::trayItem);
    EXPECT_EQ(popover.presentation(), PanelPresentation::popup);
    EXPECT_EQ(popover.window()->windowType(), Qt::Popup);
    EXPECT_EQ(popover.panel()->window(), popover.window()) << "the panel went with it";
    EXPECT_FALSE(window->isVisible());
    popover.close();
}

// On Wayland without layer shell (mutter) the panel is the normal window even beside an item:
// nothing would place it there.
TEST(PopoverWindow, OnWaylandWithoutLayerShellTheItemsPanelIsTheWindowToo) {
    PopoverWindow popover([] { return QRect(); },
                          PanelDisplay{.placesWindows = false, .layerShell = false});
    popover.buildPanel({});
    popover.show(PanelAnchor::trayItem);
    EXPECT_EQ(popover.presentation(), PanelPresentation::window);
    EXPECT_EQ(popover.window()->windowType(), Qt::Window);
    popover.close();
    EXPECT_FALSE(popover.isShown());
}

// The window of this process in a sway tree (swaymsg -t get_tree), or an empty object.
QJsonObject swayWindowOf(const QJsonObject& node, qint64 pid) {
    // toInteger() gives 0 for a node without a pid, which never equals the pid of a running
    // process, so such nodes are just searched through.
    if (node.value(QStringLiteral("pid")).toInteger() == pid)
        return node;
    // Both lists are searched, depth first, so the popover is found whether it is tiled or
    // floating and the test can then report which it was.
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(QLatin1String(children)).toArray())
            if (QJsonObject found = swayWindowOf(child.toObject(), pid); !found.isEmpty())
                return found;
    return {};
}

// A swaymsg that does not start or finish within 10 seconds yields an empty object. So does
// unreadable output, because an invalid document has an empty object for its root.
QJsonObject swayWindow() {
    QProcess swaymsg;
    swaymsg.start(QStringLiteral("swaymsg"), {"-t", "get_tree"});
    if (!swaymsg.waitForFinished(10'000))
        return {};
    return swayWindowOf(QJsonDocument::fromJson(swaymsg.readAllStandardOutput()).object(),
                        QCoreApplication::applicationPid());
}

// A left click of a virtual pointer (LARCHWELL_VIRTUAL_POINTER) as from a user's: the headless
// seat has no pointer of its own.
void swayClick(QPoint at) {
    QProcess pointer;
    pointer.start(qEnvironmentVariable("LARCHWELL_VIRTUAL_POINTER"),
                  {QString::number(at.x()), QString::number(at.y()), QStringLiteral("left")});
    // The click comes while the client runs: the events it causes must be read meanwhile.
    pointer.waitForStarted();
    while (pointer.state() != QProcess::NotRunning) {
        pointer.waitForFinished(20);
        runEventsFor(20);
    }
}

bool needsSway() {
    return qEnvironmentVariableIsEmpty("SWAYSOCK") ||
           !QGuiApplication::platformName().startsWith("wayland");
}

bool waitFor(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < milliseconds)
        runEventsFor(50);
    return condition();
}

QJsonObject shownSwayWindow() {
    QJsonObject window;
    waitFor(
        [&] {
            window = swayWindow();
            return !window.isEmpty() && window.value(QStringLiteral("visible")).toBool();
        },
        20'000);
    return window;
}

// Where the compositor offers no layer shell (mutter; here sway told so), the panel's window on
// a tiling compositor floats at the panel's size instead of being tiled over the whole output,
// with a title, and a click beside it leaves it open: it is a window, not a popup (run by
// with-sway, which names the compositor in SWAYSOCK).
TEST(PopoverWindow, FloatsOnATilingCompositorAndStaysOnAClickElsewhere) {
    if (needsSway())
        GTEST_SKIP() << "needs sway (with-sway) and the wayland platform";
    PopoverWindow popover([] { return QRect(); },
                          PanelDisplay{.placesWindows = false, .layerShell = false});
    popover.buildPanel({});
    popover.show(PanelAnchor::trayItem);
    ASSERT_EQ(popover.presentation(), PanelPresentation::window);
    const QSize panel = popover.panel()->fittingSize();
    const QJsonObject window = shownSwayWindow();
    ASSERT_FALSE(window.isEmpty()) << "sway never showed the panel";
    EXPECT_EQ(window.value(QStringLiteral("type")).toString().toStdString(), "floating_con");
    EXPECT_EQ(window.value(QStringLiteral("name")).toString(),
              QGuiApplication::applicationDisplayName());
    // The content, inside the border and title bar sway draws around a floating window.
    const QJsonObject content = window.value(QStringLiteral("window_rect")).toObject();
    EXPECT_EQ(content.value(QStringLiteral("width")).toInt(), panel.width());
    EXPECT_EQ(content.value(QStringLiteral("height")).toInt(), panel.height());
    const QJsonObject rect = window.value(QStringLiteral("rect")).toObject();

    // A click on the empty desktop beside it.
    swayClick(QPoint(rect.value(QStringLiteral("x")).toInt() / 2,
                     rect.value(QStringLiteral("y")).toInt() / 2));
    runEventsFor(1000);
    EXPECT_TRUE(popover.isShown()) << "a click elsewhere closed the window";
    popover.close();
}

// Where the compositor offers layer shell (sway does), the item's panel is a layer surface
// against the screen's top edge, centred under the host's click: no window in sway's tree, a
// click on its button reaches the button there, hovering shows no tooltip (which would be a
// window), and Escape, a click elsewhere and closing each take it away. Asked for without the
// item, the panel moves to the normal window and back. A virtual keyboard (wtype) stands in
// for the user's.
TEST(PopoverWindow, BesideTheItemALayerSurfaceUnderTheHostsClick) {
    if (needsSway())
        GTEST_SKIP() << "needs sway (with-sway) and the wayland platform";
    const QPoint click(900, 5);
    int refreshes = 0;
    PopoverWindow popover([&] { return TrayItemPlace(QRect(), click); });
    popover.buildPanel({[&] { ++refreshes; }, {}, {}});

    QProcess keyboard;
    keyboard.start(QStringLiteral("wtype"), {"-s", "120000", "-k", "Shift_L"});
    ASSERT_TRUE(keyboard.waitForStarted());
    const auto hasKeyboard = [&] { return QGuiApplication::focusWindow() != nullptr; };
    const auto open = [&] {
        popover.show(PanelAnchor::trayItem);
        return waitFor(hasKeyboard, 20'000);
    };
    ASSERT_TRUE(open()) << "the panel never got the keyboard";
    ASSERT_EQ(popover.presentation(), PanelPresentation::layerSurface);
    EXPECT_TRUE(swayWindow().isEmpty()) << "the layer surface is a window in sway's tree";

    const QSize size = popover.window()->size();
    // Centred on the click, and past it: the item stays free (LayerAnchor's table).
    const LayerAnchor anchor =
        layerAnchor(QGuiApplication::primaryScreen()->geometry(), click, size);
    const QPoint origin(anchor.margin, anchor.edgeMargin);
    const auto* refresh = popover.panel()->findChild<QWidget*>(QStringLiteral("refreshButton"));
    ASSERT_NE(refresh, nullptr);
    const QPoint onRefresh = origin + refresh->mapTo(popover.window(), refresh->rect().center());
    swayClick(onRefresh);
    EXPECT_TRUE(waitFor([&] { return refreshes == 1; }, 10'000))
        << "a click where the refresh button should be did not reach it";
    EXPECT_TRUE(popover.isShown()) << "a click inside closed it";

    QProcess hover;
    hover.start(
        qEnvironmentVariable("LARCHWELL_VIRTUAL_POINTER"),
        {QString::number(onRefresh.x()), QString::number(onRefresh.y()), QStringLiteral("hover")});
    ASSERT_TRUE(hover.waitForStarted());
    bool windowShown = false;
    while (hover.state() != QProcess::NotRunning) {
        hover.waitForFinished(20);
        runEventsFor(200);
        windowShown = windowShown || !swayWindow().isEmpty();
    }
    EXPECT_FALSE(windowShown) << "hovering over a button opened a window (its tooltip)";
    QProcess::execute(QStringLiteral("wtype"), {"-k", "Escape"});
    EXPECT_TRUE(waitFor([&] { return !popover.isShown(); }, 10'000)) << "Escape left it open";

    runEventsFor(500);
    ASSERT_TRUE(open()) << "it did not open again";
    swayClick(QPoint(100, 600));
    EXPECT_TRUE(waitFor([&] { return !popover.isShown(); }, 10'000))
        << "a click on the empty desktop left it open";

    runEventsFor(500);
    popover.show(PanelAnchor::none);
    EXPECT_EQ(popover.presentation(), PanelPresentation::window);
    const QJsonObject window = shownSwayWindow();
    EXPECT_EQ(window.value(QStringLiteral("name")).toString(),
              QGuiApplication::applicationDisplayName())
        << "without the item, not the titled window";
    EXPECT_EQ(popover.panel()->window(), popover.window()) << "the panel went with it";

    ASSERT_TRUE(open()) << "from the window back to the layer surface";
    EXPECT_EQ(popover.presentation(), PanelPresentation::layerSurface);
    EXPECT_TRUE(waitFor([] { return swayWindow().isEmpty(); }, 10'000))
        << "the normal window stayed beside the layer surface";

    // A question is a window of its own, under the layer that catches clicks elsewhere: the
    // panel makes way at once, and a click reaches the question's button.
    std::optional<bool> answer;
    popover.confirm({"Empty the trash?", "Gone for good.", "Empty", "Cancel"},
                    [&](bool confirmed) { answer = confirmed; });
    EXPECT_FALSE(popover.isShown()) << "the layer surface stayed over the question";
    QWidget* question = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QStringLiteral("confirmation") && top->isVisible())
            question = top;
    ASSERT_NE(question, nullptr);
    const QJsonObject dialog = shownSwayWindow();
    ASSERT_FALSE(dialog.isEmpty()) << "sway never showed the question";
    const QJsonObject frame = dialog.value(QStringLiteral("rect")).toObject();
    const QJsonObject content = dialog.value(QStringLiteral("window_rect")).toObject();
    const QPoint inside(
        frame.value(QStringLiteral("x")).toInt() + content.value(QStringLiteral("x")).toInt(),
        frame.value(QStringLiteral("y")).toInt() + content.value(QStringLiteral("y")).toInt());
    const auto* cancel = static_cast<QMessageBox*>(question)->escapeButton();
    ASSERT_NE(cancel, nullptr);
    swayClick(inside + cancel->mapTo(question, cancel->rect().center()));
    EXPECT_TRUE(waitFor([&] { return answer.has_value(); }, 10'000))
        << "a click on the question's button did not reach it";
    EXPECT_EQ(answer, false);

    popover.close();
    EXPECT_FALSE(popover.isShown());
    keyboard.kill();
    keyboard.waitForFinished();
}

// The keyboard alone: focus on the first button when the popover opens, Tab and Shift+Tab
// round the three buttons, Return presses the focused one with its highlight, Escape closes.
TEST(PopoverWindow, TheKeyboardReachesEveryButtonAndEscapeCloses) {
    std::vector<std::string> pressed;
    PopoverWindow popover([] { return QRect(); });
    popover.buildPanel({[&] { pressed.push_back("refresh"); },
                        [&] { pressed.push_back("preferences"); },
                        [&] { pressed.push_back("quit"); }});
    popover.show(PanelAnchor::trayItem);
    runEventsFor(50);
    const auto focused = [&] {
        QWidget* widget = popover.window()->focusWidget();
        return widget ? widget->objectName().toStdString() : std::string("none");
    };
    ASSERT_EQ(focused(), "refreshButton");

    const auto key = [&](Qt::Key which, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(popover.window()->focusWidget(), which, modifiers);
    };
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), "preferencesButton");
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), "quitButton");
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), "refreshButton") << "Tab goes round the buttons only";
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), "quitButton");
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), "preferencesButton");

    auto* button = qobject_cast<PressFeedbackButton*>(popover.window()->focusWidget());
    ASSERT_NE(button, nullptr);
    key(Qt::Key_Return);
    EXPECT_TRUE(button->isHighlighted()) << "Return shows the press";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pressed.empty(); }, 5000));
    EXPECT_EQ(pressed, std::vector<std::string>{"preferences"});
    EXPECT_FALSE(button->isHighlighted());

    key(Qt::Key_Space);
    EXPECT_EQ(pressed.size(), 2u);
    EXPECT_EQ(pressed.back(), "preferences");

    key(Qt::Key_Escape);
    EXPECT_FALSE(popover.isShown());
}

} // namespace
} // namespace larchwell
