// The popover and the preferences window as a screen reader reads them: through a real AT-SPI
// client (read-accessible-tree, pyatspi) on the accessibility bus of a private session; and the
// popover used with the keyboard alone, by key presses on the X server (xdotool).

#include "EventLoop.h"
#include "FakeSecureItemStore.h"
#include "FakeUserDefaults.h"
#include "Formatting.h"
#include "Localization.h"
#include "PanelContent.h"
#include "PanelView.h"
#include "PopoverWindow.h"
#include "PreferencesWindowController.h"
#include "SampleReports.h"
#include "ScopedSettingsStore.h"
#include "Settings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace larchwell {
namespace {

using testing::waitUntil;

// The expected texts are UTF-8 std::strings, while Qt's JSON types take QString.
QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QJsonArray texts(std::initializer_list<std::string> values) {
    QJsonArray array;
    for (const std::string& value : values)
        array.append(qs(value));
    return array;
}

// Runs the reader on this process while the event loop serves its questions; its report
// comes back as the failure message.
void expectTreeMatches(const QJsonObject& expected) {
    // Error output is merged into standard output, so the one readAll() below also carries what
    // the reader prints when it fails.
    QProcess reader;
    reader.setProcessChannelMode(QProcess::MergedChannels);
    reader.start(QStringLiteral(LARCHWELL_SOURCE_DIR "/tests/integration/accessibility/"
                                                     "read-accessible-tree"),
                 {QString::number(QCoreApplication::applicationPid()),
                  QString::fromUtf8(QJsonDocument(expected).toJson(QJsonDocument::Compact))});
    ASSERT_TRUE(reader.waitForStarted(10'000));
    // waitForFinished would stop the event loop, and the reader's questions to this process would
    // then go unanswered until its time ran out.
    waitUntil([&] { return reader.state() == QProcess::NotRunning; }, 120);
    // Checked before the exit code, which means something only for a finished process. A failed
    // ASSERT leaves this helper only, and the calling test goes on.
    ASSERT_EQ(reader.state(), QProcess::NotRunning) << "the reader did not finish";
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAll().toStdString();
}

// One key pressed and released on the X server, as from the keyboard.
void pressKey(const char* key) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(key)});
    // The loop has to run here too, since the popover under test lives in this process and handles
    // the key events.
    waitUntil([&] { return xdotool.state() == QProcess::NotRunning; });
    ASSERT_EQ(xdotool.exitCode(), 0) << key;
}

TEST(Accessibility, ThePopoversGaugesTableLinesAndButtonsAreRead) {
    // The expected tree is built from the same content that is applied to the popover, so the test
    // compares what is read with what was rendered, in whatever locale is current.
    const Quota quota = testing::pastSoftLimit();
    const Locale locale = currentLocale();
    const PanelContent content = renderReport(quota, locale);
    PopoverWindow popover([] { return QRect(600, 0, 22, 22); });
    popover.buildPanel({[] {}, [] {}, [] {}});
    popover.apply(content);
    popover.setErrorLine(offlineNotice());
    // The trash line has to be set for its text and its button to appear in the expected tree.
    const PanelTrashLine trash = trashLine({true, 3'200'000'000, 40, true}, 1e9, locale);
    popover.setTrashLine(trash);
    popover.show(PanelAnchor::trayItem);

    // Dereferencing percent requires a report that has figures for both gauges.
    QJsonObject space{{"name", qs(L("gauge.space"))},
                      {"value", *content.spaceGauge.percent},
                      {"caption", qs(content.spaceGauge.caption)}};
    QJsonObject files{{"name", qs(L("gauge.files"))},
                      {"value", *content.filesGauge.percent},
                      {"caption", qs(content.filesGauge.caption)}};
    // Order counts as written: gauges from space to files, the notice before the trash line. The
    // action row has one text under three columns, used, nagging and hard, and is therefore
    // expected three times.
    const QJsonObject expected{
        {"popover",
         QJsonObject{
             {"title", qs(content.heading)},
             {"gauges", QJsonArray{space, files}},
             {"headers",
              texts({L("table.limit"), L("table.used"), L("table.nagging"), L("table.hard")})},
             {"rows",
              QJsonArray{
                  texts({L("gauge.space"), content.spU.text, content.spS.text, content.spH.text}),
                  texts({L("gauge.files"), content.flU.text, content.flS.text, content.flH.text}),
                  texts({L("table.action_required"), content.actionText, content.actionText,
                         content.actionText})}},
             // The action row's button is read with the table, after its cells.
             {"buttons", texts({L("button.refresh"), L("button.preferences"), L("button.quit"),
                                L("button.examine"), L("trash.empty")})},
             {"lines", texts({offlineNotice().text, trash.text})},
         }}};
    expectTreeMatches(expected);
}

TEST(Accessibility, TheKeyboardAloneUsesThePopover) {
    // Declared before the popover, whose callbacks hold a reference to it, so it is destroyed
    // after them.
    std::vector<std::string> pressed;
    PopoverWindow popover([] { return QRect(600, 0, 22, 22); });
    popover.buildPanel({[&] { pressed.push_back("refresh"); },
                        [&] { pressed.push_back("preferences"); },
                        [&] { pressed.push_back("quit"); }});
    popover.show(PanelAnchor::trayItem);
    // Names the focused widget by its object name; "none" stands for no focus in this application,
    // so a failure message can tell the two apart.
    const auto focused = [&] {
        QWidget* widget = QApplication::focusWidget();
        return widget ? widget->objectName().toStdString() : std::string("none");
    };
    // The X server maps the window and grants focus some time after show() returns. If that never
    // happens the wait runs out and the assertion below names what was focused.
    waitUntil([&] { return popover.window()->isVisible() && focused() != "none"; });
    ASSERT_EQ(focused(), "refreshButton") << "the popover did not take the keyboard";

    // Starting from refreshButton, three Tabs go through preferences and quit and wrap around to
    // refresh; two shift+Tabs go back over the wrap to quit and then preferences. The walk has to
    // end on preferencesButton, because Return and space are pressed there.
    const std::pair<const char*, const char*> moves[] = {{"Tab", "preferencesButton"},
                                                         {"Tab", "quitButton"},
                                                         {"Tab", "refreshButton"},
                                                         {"shift+Tab", "quitButton"},
                                                         {"shift+Tab", "preferencesButton"}};
    for (const auto& [key, next] : moves) {
        pressKey(key);
        // The key comes back through the X server, so the focus moves only after pressKey returns.
        // The copy next = next is there because a structured binding cannot be captured by
        // reference in every C++ standard.
        waitUntil([&, next = next] { return focused() == next; }, 5);
        EXPECT_EQ(focused(), next) << "after " << key;
    }
    pressKey("Return");
    waitUntil([&] { return !pressed.empty(); });
    EXPECT_EQ(pressed, std::vector<std::string>{"preferences"});
    // Space has to press the still focused button too, so the popover must keep its focus after
    // Return.
    pressKey("space");
    waitUntil([&] { return pressed.size() == 2; });
    EXPECT_EQ(pressed.size(), 2u);

    pressKey("Escape");
    waitUntil([&] { return !popover.isShown(); });
    EXPECT_FALSE(popover.isShown());
}

TEST(Accessibility, ThePreferencesFieldsAreLabelled) {
    // Declared before the controller and so destroyed after it: the replaced settings stay in
    // place for as long as the window exists.
    const testing::ScopedSettingsStore settings(std::make_shared<testing::FakeUserDefaults>());
    Settings::registerDefaults();
    PreferencesWindowController controller({}, std::make_shared<testing::FakeSecureItemStore>());
    controller.showWindow();
    // The labels are expected in the order of the fields, each found by the text a screen reader
    // would speak.
    const QJsonObject expected{
        {"preferences", QJsonObject{
                            {"labels", texts({L("prefs.service_url"), L("prefs.file_server"),
                                              L("prefs.username"), L("prefs.password")})},
                            {"buttons", texts({L("prefs.cancel"), L("prefs.save")})},
                        }}};
    expectTreeMatches(expected);
    controller.close();
}

} // namespace
} // namespace larchwell

// The tests create widgets, which need a QApplication for their whole lifetime, so this program
// has its own main. Qt takes its own options out of the arguments first and GoogleTest then reads
// the rest.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
