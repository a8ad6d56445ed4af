// The popover window on the offscreen platform: its place next to the tray item, its size,
// and closing versus being dismissed.

#include "PopoverWindow.h"

#include "EventLoop.h"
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
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace larchwell {
namespace {

using testing::runEventsFor;

TEST(PopoverWindow, OpensBelowATopItemAboveABottomOneAndInsideTheScreen) {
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
        if (popover.isLayerSurface())
            GTEST_SKIP()
                << "the compositor places a layer surface (IsALayerSurfaceBesideTheHostsClick)";
        popover.buildPanel({});
        popover.show();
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
    popover.show();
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
    popover.setErrorLine(notice);
    popover.resizeToContent();
    EXPECT_EQ(popover.window()->size(), panel->fittingSize());
}

// As on Wayland: the popover goes when the application loses the focus, and the click on the
// tray item that took the focus must not bring it back; a requested close blocks nothing.
TEST(PopoverWindow, ADeactivationClosesItAndSwallowsTheClicksEcho) {
    PopoverWindow popover([] { return QRect(); }, PopoverWindow::Dismissal::deactivation);
    popover.buildPanel({});
    popover.show();
    ASSERT_TRUE(popover.isShown());
    popover.close();
    EXPECT_FALSE(popover.isShown());
    popover.show();
    EXPECT_TRUE(popover.isShown()) << "a requested close kept the popover from opening again";

    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(popover.isShown());
    popover.show();
    EXPECT_FALSE(popover.isShown()) << "the echo of the dismissing click reopened it";
    runEventsFor(400);
    popover.show();
    EXPECT_TRUE(popover.isShown());
}

// The window of this process in a sway tree (swaymsg -t get_tree), or an empty object.
QJsonObject swayWindowOf(const QJsonObject& node, qint64 pid) {
    if (node.value(QStringLiteral("pid")).toInteger() == pid)
        return node;
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(QLatin1String(children)).toArray())
            if (QJsonObject found = swayWindowOf(child.toObject(), pid); !found.isEmpty())
                return found;
    return {};
}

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

// Where no layer shell is offered, the popover is a window: on a tiling compositor it floats at
// the panel's size instead of being tiled over the whole output, and a click beside it closes
// it (run by with-sway, which names the compositor in SWAYSOCK).
TEST(PopoverWindow, FloatsOnATilingCompositorAndClosesOnAClickElsewhere) {
    if (needsSway())
        GTEST_SKIP() << "needs sway (with-sway) and the wayland platform";
    PopoverWindow popover([] { return QRect(); }, PopoverWindow::Dismissal::deactivation);
    ASSERT_FALSE(popover.isLayerSurface());
    popover.buildPanel({});
    popover.show();
    const QSize panel = popover.panel()->fittingSize();
    QJsonObject window;
    waitFor(
        [&] {
            window = swayWindow();
            return !window.isEmpty() && window.value(QStringLiteral("visible")).toBool();
        },
        20'000);
    ASSERT_FALSE(window.isEmpty()) << "sway never showed the popover";
    EXPECT_EQ(window.value(QStringLiteral("type")).toString().toStdString(), "floating_con");
    const QJsonObject rect = window.value(QStringLiteral("rect")).toObject();
    EXPECT_EQ(rect.value(QStringLiteral("width")).toInt(), panel.width());
    EXPECT_EQ(rect.value(QStringLiteral("height")).toInt(), panel.height());

    swayClick(QPoint(rect.value(QStringLiteral("x")).toInt() / 2,
                     rect.value(QStringLiteral("y")).toInt() / 2));
    EXPECT_TRUE(waitFor([&] { return !popover.isShown(); }, 10'000))
        << "a click elsewhere left it open";
}

// Where the compositor offers layer shell (sway does), the popover is a layer surface against
// the screen's top edge, centred under the host's click: no window in sway's tree, a click on
// its button reaches the button there, and Escape, a click elsewhere and closing each take it
// away. A virtual keyboard (wtype) stands in for the user's.
TEST(PopoverWindow, IsALayerSurfaceBesideTheHostsClick) {
    if (needsSway())
        GTEST_SKIP() << "needs sway (with-sway) and the wayland platform";
    const QPoint click(900, 5);
    int refreshes = 0;
    PopoverWindow popover([&] { return PopoverAnchor(QRect(), click); });
    ASSERT_TRUE(popover.isLayerSurface());
    popover.buildPanel({[&] { ++refreshes; }, {}, {}});

    QProcess keyboard;
    keyboard.start(QStringLiteral("wtype"), {"-s", "120000", "-k", "Shift_L"});
    ASSERT_TRUE(keyboard.waitForStarted());
    const auto hasKeyboard = [&] { return QGuiApplication::focusWindow() != nullptr; };
    const auto open = [&] {
        popover.show();
        return waitFor(hasKeyboard, 20'000);
    };
    ASSERT_TRUE(open()) << "the popover never got the keyboard";
    EXPECT_TRUE(swayWindow().isEmpty()) << "the popover is a window in sway's tree";

    const QSize size = popover.window()->size();
    const QPoint origin(click.x() - size.width() / 2, 0);
    const auto* refresh = popover.panel()->findChild<QWidget*>(QStringLiteral("refreshButton"));
    ASSERT_NE(refresh, nullptr);
    swayClick(origin + refresh->mapTo(popover.window(), refresh->rect().center()));
    EXPECT_TRUE(waitFor([&] { return refreshes == 1; }, 10'000))
        << "a click where the refresh button should be did not reach it";
    EXPECT_TRUE(popover.isShown()) << "a click inside closed it";

    // A tooltip would have no parent to pop up from: sway would tile it as a window.
    QProcess hover;
    const QPoint over = origin + refresh->mapTo(popover.window(), refresh->rect().center());
    hover.start(qEnvironmentVariable("LARCHWELL_VIRTUAL_POINTER"),
                {QString::number(over.x()), QString::number(over.y()), QStringLiteral("hover")});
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
    ASSERT_TRUE(open());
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
    popover.show();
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
