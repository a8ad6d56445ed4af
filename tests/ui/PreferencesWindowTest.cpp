/*
 * Drives the preferences window through its real widgets, with key presses and mouse clicks, and
 * checks what reaches the settings, the keyring and the autostart folder. Each test starts from
 * the same fixture: fake stores holding one known user, a temporary home directory and a
 * controller whose callbacks record saves and history erasures. A typical test shows the window,
 * edits fields found by object name, saves or closes, then compares the stores with what they held
 * before. Fields are filled only when a closed window is shown, so tests that change a store
 * behind the window close it and show it again.
 */
#include "BuildConfig.h"
#include "FakeSecureItemStore.h"
#include "FakeUserDefaults.h"
#include "GuardedFifo.h"
#include "KeychainLookups.h"
#include "Localization.h"
#include "PreferencesWindowController.h"
#include "ScopedSettingsStore.h"
#include "Settings.h"
#include "TemporaryDirectory.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

namespace larchwell {
namespace {

using Call = testing::FakeSecureItemStore::Call;
using Values = std::map<std::string, std::string, std::less<>>;

using testing::appItem;

// Holds everything a test touches, so no test reads the real settings, keyring or home directory.
// The window belongs to the controller and is reached through window(); the stores are shared
// pointers, so a test can change them or make them fail while the controller is using them.
class PreferencesWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Settings::registerDefaults();
        // These three values and the password "old" for alice are the baseline that later
        // assertions name literally. The notifications and keepHistory keys are left out on
        // purpose: tests rely on both switches showing as on when nothing was ever stored for
        // them.
        defaults->values = {{"serverURL", "https://quota.example.net"},
                            {"shareHost", "files.example.net"},
                            {"username", "alice"}};
        keyring->addGenericPassword(appItem("alice"), "old");
        controller = std::make_unique<PreferencesWindowController>(
            [this] {
                ++saves;
                // Sampled inside the callback because the order matters: once the key press has
                // returned, the window is hidden whether it closed before or after the report.
                visibleWhenSaved = window()->isVisible();
            },
            keyring, XdgAutostart(userAutostart(), {home.path() / "xdg"}),
            [this] { erasedAfterSaves.push_back(saves); });
    }
    // Destroys the controller while the whole fixture is still alive. Members die in reverse order
    // of declaration, so without this the counters and the vector that the callbacks write to
    // would go before the controller does.
    void TearDown() override { controller.reset(); }

    QWidget* window() const { return controller->window(); }
    // Finds a widget by its object name, which makes the names used in these tests a contract with
    // the window. The type must match too: the default suits the text fields, while buttons and
    // check boxes have to be asked for explicitly.
    template <typename T = QLineEdit> T* child(const char* name) const {
        T* found = window()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Empties the field from code, then types with key events, so the new text takes the same path
    // as a user's typing.
    static void retype(QLineEdit* field, const QString& text) {
        field->clear();
        QTest::keyClicks(field, text);
    }
    std::string text(const char* name) const { return child(name)->text().toStdString(); }
    // Counts the recorded keyring calls of one kind since the fixture was built; tests compare it
    // with an exact number or with the total of all calls.
    int keyringCalls(Call kind) const {
        const auto calls = keyring->calls();
        return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                              [&](const auto& c) { return c.call == kind; }));
    }
    // Any message box below the window counts, whatever its name, and null means none is there. A
    // box that was dismissed but not yet deleted would still be found, so tests delete it before
    // they look again.
    QMessageBox* alert() const { return window()->findChild<QMessageBox*>(); }
    std::filesystem::path userAutostart() const { return home.path() / "config" / "autostart"; }
    // The per-user entry has the same file name as the system one, and that shared name is what
    // lets it take the system entry's place. The word override is reserved only in certain
    // positions of a declaration, so it is a valid function name.
    std::filesystem::path override() const {
        return userAutostart() / (std::string(applicationIdentifier()) + ".desktop");
    }
    // SetUp() passes home/xdg as the one system directory; the autostart folder is expected below
    // it. No entry exists there until a test writes one.
    std::filesystem::path systemEntry() const {
        return home.path() / "xdg" / "autostart" /
               (std::string(applicationIdentifier()) + ".desktop");
    }
    // A file that cannot be opened gives an empty string, the same as an empty file, so tests that
    // care about absence check the path itself as well.
    static std::string contents(const std::filesystem::path& path) {
        std::ifstream file(path);
        std::stringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

    // Declared before the scoped store below, which is initialised from it; members are
    // initialised in the order of declaration.
    std::shared_ptr<testing::FakeUserDefaults> defaults =
        std::make_shared<testing::FakeUserDefaults>();
    testing::ScopedSettingsStore settings{defaults};
    std::shared_ptr<testing::FakeSecureItemStore> keyring =
        std::make_shared<testing::FakeSecureItemStore>();
    testing::TemporaryDirectory home;
    std::unique_ptr<PreferencesWindowController> controller;
    int saves = 0;
    // Starts as true so that the check for false can pass only if the save callback really ran and
    // found the window hidden.
    bool visibleWhenSaved = true;
    // For each erasure of the history, how many saves had been reported before it.
    std::vector<int> erasedAfterSaves;
};

TEST_F(PreferencesWindowTest, IsAFixedClosableWindowWithAMaskedPasswordField) {
    EXPECT_EQ(window()->windowTitle().toStdString(), L("prefs.title"));
    // Equal minimum and maximum sizes are what make the window impossible to resize.
    EXPECT_EQ(window()->minimumSize(), window()->maximumSize());
    EXPECT_GE(window()->width(), 440);
    EXPECT_GE(window()->height(), 260);
    const Qt::WindowFlags flags = window()->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    // The masked value is zero only if none of the three hints is set, so a single one of them
    // fails the test.
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowContextHelpButtonHint));
    EXPECT_EQ(child("passField")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(child<QPushButton>("saveButton")->isDefault());
    EXPECT_FALSE(window()->isVisible()) << "shown only when asked for";
}

TEST_F(PreferencesWindowTest, LabelsEndWhereTheirFieldsBegin) {
    // The geometry is read after showing, when the layout has placed the widgets.
    controller->showWindow();
    for (QLabel* label : window()->findChildren<QLabel*>()) {
        // A label without a buddy names no field, so there is no gap to measure.
        if (!label->buddy())
            continue;
        // Right-aligned text in a label that reaches the column spacing before its field.
        const int gap = label->buddy()->geometry().left() - label->geometry().right() - 1;
        // QRect::right() is left + width - 1, which is why the gap subtracts one more. A label at
        // x 20 that is 100 wide has right() 119; a field starting at 130 then gives 130 - 119 - 1
        // = 10.
        EXPECT_EQ(gap, 10) << label->text().toStdString();
        EXPECT_TRUE(label->alignment() & Qt::AlignRight) << label->text().toStdString();
    }
}

TEST_F(PreferencesWindowTest, ShowsTheStoredSettingsAndPassword) {
    controller->showWindow();
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(text("urlField"), "https://quota.example.net");
    EXPECT_EQ(text("serverField"), "files.example.net");
    EXPECT_EQ(text("userField"), "alice");
    EXPECT_EQ(text("passField"), "old");
}

TEST_F(PreferencesWindowTest, TheNotificationsCheckboxShowsAndSavesTheSetting) {
    controller->showWindow();
    auto* box = child<QCheckBox>("notificationsBox");
    EXPECT_EQ(box->text().toStdString(), L("prefs.notifications"));
    EXPECT_TRUE(box->isChecked()) << "on when never saved";
    QTest::mouseClick(box, Qt::LeftButton);
    // Return in any text field saves, so the click on the check box needs no press of the save
    // button to be stored.
    QTest::keyClick(child("urlField"), Qt::Key_Return);
    EXPECT_EQ(defaults->values.at("notifications"), "false");

    controller->showWindow();
    EXPECT_FALSE(box->isChecked());
    defaults->values["notifications"] = "true";
    // Closing first is essential: showing a window that is already open keeps its contents and
    // would not pick up the changed setting.
    controller->close();
    controller->showWindow();
    EXPECT_TRUE(box->isChecked()) << "filled afresh from the settings";
}

TEST_F(PreferencesWindowTest, SwitchingTheHistoryOffAsksAndOnlyAConfirmedSaveErasesIt) {
    controller->showWindow();
    auto* box = child<QCheckBox>("historyBox");
    EXPECT_EQ(box->text().toStdString(), L("prefs.keep_history"));
    EXPECT_TRUE(box->isChecked()) << "on when never saved";
    // Looked up by object name and afresh on each call, so the lambda gives null as soon as the
    // question has been deleted.
    const auto question = [&] { return window()->findChild<QMessageBox*>("eraseHistoryQuestion"); };
    // Answers the question with the button of `role`; the question goes.
    const auto answer = [&](QMessageBox::ButtonRole role) {
        QMessageBox* asked = question();
        // ASSERT_ macros return from the enclosing function, here the lambda; the test body itself
        // carries on after the call.
        ASSERT_NE(asked, nullptr);
        EXPECT_TRUE(asked->isVisible());
        EXPECT_EQ(asked->windowModality(), Qt::WindowModal);
        EXPECT_EQ(asked->text().toStdString(), L("prefs.erase_history"));
        EXPECT_EQ(asked->informativeText().toStdString(), L("prefs.erase_history.info"));
        std::vector<std::pair<std::string, QMessageBox::ButtonRole>> buttons;
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* button : asked->buttons()) {
            buttons.emplace_back(button->text().toStdString(), asked->buttonRole(button));
            if (asked->buttonRole(button) == role)
                chosen = button;
        }
        // Compared without regard to order, since the placing of the buttons is left to the
        // message box. The list must still match exactly: a third button would fail it.
        EXPECT_THAT(buttons,
                    ::testing::UnorderedElementsAre(
                        std::pair{L("prefs.erase_history.confirm"), QMessageBox::DestructiveRole},
                        std::pair{L("prefs.cancel"), QMessageBox::RejectRole}));
        // Cancel is the default, so a Return pressed by reflex keeps the history.
        EXPECT_EQ(asked->defaultButton()->text().toStdString(), L("prefs.cancel"));
        ASSERT_NE(chosen, nullptr);
        QTest::mouseClick(chosen, Qt::LeftButton);
        // A widget given to deleteLater() lives until its DeferredDelete event is delivered.
        // Delivering it here makes the answered question disappear at once, so the lookup below
        // and the next question do not meet the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(question(), nullptr);
    };

    // Declined, by the button or by Escape: the history stays on.
    QTest::mouseClick(box, Qt::LeftButton);
    answer(QMessageBox::RejectRole);
    EXPECT_TRUE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_NE(question(), nullptr);
    // Escape goes to the message box, not to the window behind it, and must count as the rejecting
    // button.
    QTest::keyClick(question(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(question(), nullptr);
    EXPECT_TRUE(box->isChecked());
    // This is the first reported save of the test, which matters for the count checked after the
    // confirmed erasure.
    QTest::keyClick(child("urlField"), Qt::Key_Return);
    EXPECT_EQ(defaults->values.at("keepHistory"), "true");
    EXPECT_TRUE(erasedAfterSaves.empty());

    // Confirmed, then cancelled: nothing is stored, nothing erased.
    controller->showWindow();
    QTest::mouseClick(box, Qt::LeftButton);
    answer(QMessageBox::DestructiveRole);
    EXPECT_FALSE(box->isChecked());
    QTest::mouseClick(child<QPushButton>("cancelButton"), Qt::LeftButton);
    // The stored value is still the one from the earlier save: confirming the question changes
    // only the check box, and the window's cancel button drops that.
    EXPECT_EQ(defaults->values.at("keepHistory"), "true");
    EXPECT_TRUE(erasedAfterSaves.empty());

    // Confirmed and saved: stored, and erased before the owner polls.
    controller->showWindow();
    EXPECT_TRUE(box->isChecked()) << "filled afresh from the settings";
    QTest::mouseClick(box, Qt::LeftButton);
    answer(QMessageBox::DestructiveRole);
    QTest::keyClick(child("urlField"), Qt::Key_Return);
    EXPECT_EQ(defaults->values.at("keepHistory"), "false");
    // The recorded 1 is the earlier save that kept the history on. The erasure ran while saves was
    // still 1, before the callback for this save raised it to 2; erasing after the report would
    // have recorded 2.
    EXPECT_EQ(erasedAfterSaves, std::vector<int>{1});

    // Switching it on again asks nothing.
    controller->showWindow();
    EXPECT_FALSE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(question(), nullptr);
    QTest::keyClick(child("urlField"), Qt::Key_Return);
    EXPECT_EQ(defaults->values.at("keepHistory"), "true");
    // Unchanged from before: two more saves of other values would not add an entry, only switching
    // the history off does.
    EXPECT_EQ(erasedAfterSaves, std::vector<int>{1});
}

TEST_F(PreferencesWindowTest, ReturnInAFieldSavesClosesAndThenReports) {
    controller->showWindow();
    // Padded with spaces and given a path to show the clean-up on save: the stored address below
    // is just the scheme and host, and the trailing space of the server name goes too.
    retype(child("urlField"), QStringLiteral(" https://q2.example.net/quota/ "));
    retype(child("serverField"), QStringLiteral("fs2.example.net "));
    retype(child("userField"), QStringLiteral("bob"));
    retype(child("passField"), QStringLiteral("s3cret"));

    QTest::keyClick(child("userField"), Qt::Key_Return);

    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(visibleWhenSaved) << "the window closes before the owner hears of the save";
    EXPECT_FALSE(window()->isVisible());
    // The password does not linger in the hidden window's field.
    EXPECT_EQ(text("passField"), "");
    // The whole map is compared, so a stray key would fail as well. Both switches are written out
    // as "true" although they were never touched and had no stored value before.
    EXPECT_EQ(defaults->values, (Values{{"serverURL", "https://q2.example.net"},
                                        {"shareHost", "fs2.example.net"},
                                        {"username", "bob"},
                                        {"notifications", "true"},
                                        {"keepHistory", "true"}}));
    EXPECT_EQ(keyring->genericPassword(appItem("bob")), "s3cret");
    // Changing the user name moves the password to the new account; the entry of the former user
    // must not be left behind.
    EXPECT_EQ(keyring->genericPassword(appItem("alice")), std::nullopt);

    // Every field saves on Return, whichever has focus.
    for (const char* name : {"urlField", "serverField", "passField"}) {
        controller->showWindow();
        QTest::keyClick(child(name), Qt::Key_Return);
        EXPECT_FALSE(window()->isVisible()) << name;
    }
    // One save from the edited fields and one from each of the three names in the loop.
    EXPECT_EQ(saves, 4);
}

TEST_F(PreferencesWindowTest, EveryOtherCloseStoresNothingAndForgetsTheEdits) {
    // Each way of closing is a callable run after showWindow(), which the close button case needs:
    // it goes through the native window handle, and a widget has none until its native window is
    // created.
    const std::pair<const char*, std::function<void()>> closes[] = {
        {"Cancel", [&] { QTest::mouseClick(child<QPushButton>("cancelButton"), Qt::LeftButton); }},
        {"close button", [&] { window()->windowHandle()->close(); }},
        {"Escape", [&] { QTest::keyClick(child("passField"), Qt::Key_Escape); }},
        {"owner", [&] { controller->close(); }},
    };
    const Values before = defaults->values;
    for (const auto& [how, close] : closes) {
        controller->showWindow();
        retype(child("urlField"), QStringLiteral("https://typed.example.net"));
        retype(child("userField"), QStringLiteral("bob"));
        retype(child("passField"), QStringLiteral("typed"));

        close();

        EXPECT_FALSE(window()->isVisible()) << how;
        EXPECT_EQ(text("passField"), "") << how;
        // Shown again to prove that the edits are gone from the widgets too, not just missing from
        // the stores.
        controller->showWindow();
        EXPECT_EQ(text("urlField"), "https://quota.example.net") << how;
        EXPECT_EQ(text("userField"), "alice") << how;
        EXPECT_EQ(text("passField"), "old") << how;
        controller->close();
    }
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(defaults->values, before);
    // If every recorded call is a copyData, the total equals that count; a single add, update or
    // delete would make the total larger.
    EXPECT_EQ(keyring->calls().size(), static_cast<std::size_t>(keyringCalls(Call::copyData)))
        << "only reads";
}

TEST_F(PreferencesWindowTest, AskingAgainWhileOpenKeepsWhatWasTyped) {
    controller->showWindow();
    retype(child("urlField"), QStringLiteral("https://typed.example.net"));
    retype(child("passField"), QStringLiteral("typed"));
    // Changes the store while the window is open, so a refill by the second showWindow() would be
    // visible as this address in the field.
    defaults->values["serverURL"] = "https://elsewhere.example.net";

    controller->showWindow();

    EXPECT_EQ(text("urlField"), "https://typed.example.net");
    EXPECT_EQ(text("passField"), "typed");
    // One read from the first showing. Asking again must not go back to the keyring, which would
    // also overwrite the typed password.
    EXPECT_EQ(keyringCalls(Call::copyData), 1);
}

TEST_F(PreferencesWindowTest, AFailedSaveWarnsOnTheWindowAndKeepsItOpenAsTyped) {
    constexpr OSStatus interactionNotAllowed = -25308;
    // One way for a save to fail. The arrange step prepares the stores, and message is the exact
    // text the user must see.
    struct Case {
        const char* name;
        QString url;
        std::function<void()> arrange;
        std::string message;
        bool keyringKept; // the settings are written after the keyring step
        // Last and with a default, so that the cases which do not concern the user name can leave
        // it out.
        QString user = QStringLiteral("alice");
    };
    // Order matters: failWrites stays set once its case has run, so that case comes last. The port
    // 65536 is one above 65535, the highest port there is. The keyring message also carries the
    // status code, so the user sees which refusal it was.
    const Case cases[] = {
        {"insecure URL", QStringLiteral("http://quota.example.net"), [] {}, L("error.insecure_url"),
         true},
        {"port out of range", QStringLiteral("https://q2.example.net:65536"), [] {},
         L("error.bad_url"), true},
        {"colon in the user name", QStringLiteral("https://q2.example.net"), [] {},
         L("prefs.username_colon"), true, QStringLiteral("bob:x")},
        {"keyring refusal", QStringLiteral("https://q2.example.net"),
         [&] { keyring->scriptStatus(Call::update, interactionNotAllowed); },
         L("prefs.keychain_error", interactionNotAllowed), true},
        {"settings refusal", QStringLiteral("https://q2.example.net"),
         [&] { defaults->failWrites = true; }, L("prefs.settings_error"), false},
    };
    const Values before = defaults->values;
    // Shown once for all cases, since each failed save has to leave the window open for the next
    // one.
    controller->showWindow();
    for (const Case& c : cases) {
        c.arrange();
        retype(child("urlField"), c.url);
        retype(child("userField"), c.user);
        retype(child("passField"), QStringLiteral("new"));

        QTest::mouseClick(child<QPushButton>("saveButton"), Qt::LeftButton);

        QMessageBox* box = alert();
        ASSERT_NE(box, nullptr) << c.name;
        EXPECT_TRUE(box->isVisible()) << c.name;
        EXPECT_EQ(box->text().toStdString(), c.message) << c.name;
        EXPECT_EQ(box->informativeText(), QString()) << c.name;
        EXPECT_EQ(box->icon(), QMessageBox::Warning) << c.name;
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok) << c.name;
        EXPECT_EQ(box->windowModality(), Qt::WindowModal) << c.name;
        EXPECT_TRUE(window()->isVisible()) << c.name;
        EXPECT_EQ(text("urlField"), c.url.toStdString()) << c.name;
        EXPECT_EQ(text("passField"), "new") << c.name;
        // Input errors and a keyring refusal must leave the old password in place. When the
        // settings refuse, the keyring step has already been done, so nothing is claimed about it.
        if (c.keyringKept) {
            EXPECT_EQ(keyring->genericPassword(appItem("alice")), "old") << c.name;
        }

        box->button(QMessageBox::Ok)->click();
        // Removes the dismissed box now; otherwise the next case could find this one and compare
        // the wrong message.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(alert(), nullptr) << c.name;
    }
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(defaults->values, before);
}

TEST_F(PreferencesWindowTest, LockedSettingIsReadOnlyAndSaveKeepsTheUsersValue) {
    // Each organisation entry is a value with a locked flag. A locked one replaces the user's
    // value in the window; an unlocked one gives way to a value the user has, as the server field
    // shows below.
    defaults->organisation["serverURL"] = {"https://quota.org.example", true};
    defaults->organisation["shareHost"] = {"fs.org.example", false};
    controller->showWindow();
    EXPECT_EQ(text("urlField"), "https://quota.org.example");
    EXPECT_TRUE(child("urlField")->isReadOnly());
    EXPECT_EQ(child("urlField")->toolTip().toStdString(), L("prefs.locked"));
    EXPECT_EQ(text("serverField"), "files.example.net") << "unlocked: the user's value";
    EXPECT_FALSE(child("serverField")->isReadOnly());
    EXPECT_FALSE(child("userField")->isReadOnly());

    // Typed directly instead of through retype(), whose clear() is a call from code and says
    // nothing about what a user can do to a read-only field.
    QTest::keyClicks(child("urlField"), QStringLiteral("/typed"));
    EXPECT_EQ(text("urlField"), "https://quota.org.example");
    retype(child("serverField"), QStringLiteral("fs3.example.net"));
    QTest::keyClick(child("serverField"), Qt::Key_Return);
    EXPECT_EQ(saves, 1);
    // Saving must not copy the organisation's address into the user's settings, or it would
    // outlast the lock.
    EXPECT_EQ(defaults->values.at("serverURL"), "https://quota.example.net");
    EXPECT_EQ(defaults->values.at("shareHost"), "fs3.example.net");

    // A locked switch is shown and kept as the organisation has it.
    defaults->organisation["keepHistory"] = {"false", true};
    controller->showWindow();
    auto* history = child<QCheckBox>("historyBox");
    EXPECT_FALSE(history->isChecked());
    EXPECT_FALSE(history->isEnabled());
    EXPECT_EQ(history->toolTip().toStdString(), L("prefs.locked"));
    controller->close();

    // Unlocked again, the field is editable the next time the window is shown.
    defaults->organisation.clear();
    controller->showWindow();
    EXPECT_FALSE(child("urlField")->isReadOnly());
    EXPECT_TRUE(child("urlField")->toolTip().isEmpty());
}

TEST_F(PreferencesWindowTest, StartAtLoginWritesAndRemovesTheUsersOverrideOnly) {
    controller->showWindow();
    auto* box = child<QCheckBox>("autostartBox");
    EXPECT_EQ(box->text().toStdString(), L("prefs.autostart"));
    EXPECT_FALSE(box->isEnabled()) << "no system entry installed: nothing to start";
    controller->close();

    const std::string entry = "[Desktop Entry]\nType=Application\nExec=larchwell\n";
    // TemporaryDirectory::write() is given paths relative to home, hence the conversion of the
    // absolute path.
    home.write(systemEntry().lexically_relative(home.path()), entry);
    controller->showWindow();
    ASSERT_TRUE(box->isEnabled());
    EXPECT_TRUE(box->isChecked()) << "on while the system entry is installed";

    box->click();
    QTest::keyClick(child("userField"), Qt::Key_Return);
    EXPECT_EQ(saves, 1);
    // The line breaks on both sides make this match a whole line, not part of a longer key or
    // value.
    EXPECT_NE(contents(override()).find("\nHidden=true\n"), std::string::npos);
    EXPECT_EQ(contents(systemEntry()), entry);

    controller->showWindow();
    EXPECT_FALSE(box->isChecked());
    box->click();
    QTest::keyClick(child("userField"), Qt::Key_Return);
    EXPECT_EQ(saves, 2);
    // Turning it on again removes the file that the window itself had written, so the system entry
    // alone decides once more.
    EXPECT_FALSE(std::filesystem::exists(override()));
    EXPECT_EQ(contents(systemEntry()), entry);
}

// The override's path is the user's: an entry of their own keeps every line but Hidden, and
// is never removed; a link there is not followed (its target could be any file of theirs); a
// FIFO there neither blocks the window nor is written.
TEST_F(PreferencesWindowTest, StartAtLoginChangesOnlyHiddenInTheUsersEntryAndFollowsNoLink) {
    home.write(systemEntry().lexically_relative(home.path()),
               "[Desktop Entry]\nType=Application\nExec=larchwell\n");
    const std::filesystem::path profile = home.path() / "profile";
    // The comment, the extra argument and the translated name are there to be lost if the entry
    // were written anew instead of edited.
    const std::string mine = "# mine\n[Desktop Entry]\nType=Application\nExec=larchwell --x\n"
                             "Name[de]=Meins\n";
    // Hidden appears in two groups, and with spaces around the first equals sign. Only the one in
    // the [Desktop Entry] group is the switch; the other has to survive as it is.
    const std::string mineHidden = "# mine\n[Desktop Entry]\nHidden = true\nExec=larchwell\n"
                                   "[Other Group]\nHidden=true\n";
    struct Case {
        const char* name;
        std::function<void()> plant;
        bool checkedBefore;
        std::optional<std::string> entryAfter; // none: the path is not a regular file
        bool refused;
    };
    // A missing key is added right after the [Desktop Entry] header, as in the first case; an
    // existing one is replaced where it stands, so "Hidden = true" becomes "Hidden=false" in the
    // second. The link and FIFO cases expect a refusal and no regular file at the path.
    const Case cases[] = {
        {"the user's entry, turned off",
         [&] { home.write(override().lexically_relative(home.path()), mine); }, true,
         "# mine\n[Desktop Entry]\nHidden=true\nType=Application\nExec=larchwell --x\n"
         "Name[de]=Meins\n",
         false},
        {"the user's hiding entry, turned on: kept, not removed",
         [&] { home.write(override().lexically_relative(home.path()), mineHidden); }, false,
         "# mine\n[Desktop Entry]\nHidden=false\nExec=larchwell\n[Other Group]\nHidden=true\n",
         false},
        {"a link to another file, turned off",
         [&] {
             home.write("profile", "export PATH=~/bin:$PATH\n");
             std::filesystem::create_symlink(profile, override());
         },
         true, std::nullopt, true},
        {"a link to a hiding entry, turned on",
         [&] {
             home.write("profile", "[Desktop Entry]\nHidden=true\n");
             std::filesystem::create_symlink(profile, override());
         },
         false, std::nullopt, true},
        {"a FIFO, turned off", nullptr, true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        std::filesystem::create_directories(userAutostart());
        // Lives for one pass of the loop, so its guard covers showing, saving and closing. The
        // case without a plant function, an empty std::function, is the one that gets the FIFO.
        std::optional<testing::GuardedFifo> fifo;
        if (c.plant)
            c.plant();
        else
            fifo.emplace(override());
        const std::string profileBefore = std::filesystem::exists(profile) ? contents(profile) : "";
        controller->showWindow();
        auto* box = child<QCheckBox>("autostartBox");
        // The link cases differ here: a link to a hiding entry shows as off, so its content counts
        // when the state is read, although saving must not write through it.
        EXPECT_EQ(box->isChecked(), c.checkedBefore) << c.name;
        box->click();
        QTest::keyClick(child("userField"), Qt::Key_Return);
        QMessageBox* shown = alert();
        EXPECT_EQ(shown != nullptr, c.refused) << c.name;
        if (shown) {
            EXPECT_EQ(shown->text().toStdString(), L("prefs.autostart_error")) << c.name;
            // Deleting the box directly also takes it off the window's children, so the next pass
            // starts with no alert.
            delete shown;
        }
        if (c.entryAfter) {
            EXPECT_FALSE(std::filesystem::is_symlink(override())) << c.name;
            EXPECT_EQ(contents(override()), *c.entryAfter) << c.name;
        } else {
            // symlink_status() describes the link itself; status() would follow it and report the
            // type of the target.
            const auto status = std::filesystem::symlink_status(override()).type();
            EXPECT_TRUE(status == std::filesystem::file_type::symlink ||
                        status == std::filesystem::file_type::fifo)
                << c.name << ": left in place";
        }
        if (std::filesystem::exists(profile)) {
            // The target must be untouched even though the user asked for a change through the
            // link.
            EXPECT_EQ(contents(profile), profileBefore) << c.name;
        }
        if (fifo) {
            EXPECT_FALSE(fifo->blockedAReader()) << c.name;
        }
        // A refused change leaves the window open, and the next pass needs it closed to have the
        // box filled again.
        controller->close();
        // Removing a symbolic link leaves its target alone, so the profile file is removed
        // separately. Both calls do nothing if the path does not exist.
        std::filesystem::remove(override());
        std::filesystem::remove(profile);
    }
}

TEST_F(PreferencesWindowTest, OverrideWithSpacedEqualsTurnsStartAtLoginOff) {
    home.write(systemEntry().lexically_relative(home.path()),
               "[Desktop Entry]\nType=Application\n");
    // Spaces on either side of the equals sign do not belong to the key or the value, and the
    // GNOME key set to false turns the entry off just as Hidden set to true does.
    for (const char* line : {"Hidden = true", "Hidden= true", "X-GNOME-Autostart-enabled =false"}) {
        home.write(override().lexically_relative(home.path()),
                   std::string("[Desktop Entry]\nType=Application\n") + line + "\n");
        controller->showWindow();
        EXPECT_FALSE(child<QCheckBox>("autostartBox")->isChecked()) << line;
        controller->close();
    }
}

TEST_F(PreferencesWindowTest, UnchangeableStartAtLoginIsSaidSettingsStillApply) {
    home.write(systemEntry().lexically_relative(home.path()),
               "[Desktop Entry]\nType=Application\n");
    // A regular file at the folder's path means no override can be created below it, which forces
    // the autostart step to fail while the settings can still be written.
    home.write("config/autostart", "a file where the folder should be");
    controller->showWindow();
    child<QCheckBox>("autostartBox")->click();
    retype(child("serverField"), QStringLiteral("other.example.net"));
    QTest::keyClick(child("userField"), Qt::Key_Return);
    EXPECT_EQ(saves, 1) << "the settings are stored: the session resets and polls";
    EXPECT_EQ(defaults->values["shareHost"], "other.example.net");
    // A partial success: the save is reported to the owner, yet the window stays open with the
    // warning, unlike a full save, which closes it.
    EXPECT_TRUE(window()->isVisible());
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->text().toStdString(), L("prefs.autostart_error"));
}

} // namespace
} // namespace larchwell
