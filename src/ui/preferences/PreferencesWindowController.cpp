/*
 * Runs the preferences dialog from loading to saving. The constructor builds the window once; each
 * opening from the hidden state reads the settings, the keyring and the autostart entry into the
 * widgets, and nothing is written until Save. save() hands the typed values to savePreferences(),
 * whose outcome decides between an alert over the still open window and the follow-up work:
 * erasing the history, changing the autostart entry, closing, and telling the owner. The questions
 * and alerts are window-modal and do not block, so code after them runs while they are still on
 * screen.
 */
#include "PreferencesWindowController.h"

#include "PanelColors.h"
#include "PreferencesSave.h"
#include "Settings.h"
#include "UiText.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace larchwell {
namespace {

// The smallest size of the window; build() enlarges it when the content needs more.
constexpr QSize contentSize(440, 260);

// The parent owns the field. The object name lets it be looked up with findChild.
QLineEdit* makeField(QWidget* parent, const char* name) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

} // namespace

// The widgets take window_ as their parent while the members are being initialised, so window_
// must stay declared before them in the class. The dialog deletes them; the raw pointers own
// nothing.
PreferencesWindowController::PreferencesWindowController(std::function<void()> onSaved,
                                                         std::shared_ptr<SecureItemStore> store,
                                                         XdgAutostart autostart,
                                                         std::function<void()> eraseHistory)
    : onSaved_(std::move(onSaved)), store_(std::move(store)), window_(std::make_unique<QDialog>()),
      urlField_(makeField(window_.get(), "urlField")),
      serverField_(makeField(window_.get(), "serverField")),
      userField_(makeField(window_.get(), "userField")),
      passField_(makeField(window_.get(), "passField")), autostart_(std::move(autostart)),
      autostartBox_(new QCheckBox(uiText("prefs.autostart"), window_.get())),
      notificationsBox_(new QCheckBox(uiText("prefs.notifications"), window_.get())),
      historyBox_(new QCheckBox(uiText("prefs.keep_history"), window_.get())),
      eraseHistory_(std::move(eraseHistory)) {
    notificationsBox_->setObjectName(QStringLiteral("notificationsBox"));
    historyBox_->setObjectName(QStringLiteral("historyBox"));
    // Only the user's click asks; filling the box from the settings does not.
    connect(historyBox_, &QCheckBox::clicked, this, [this](bool checked) {
        // clicked arrives after the box has changed, so an unchecked state here means the user has
        // just switched the history off.
        if (!checked)
            confirmHistoryOff();
    });
    passField_->setEchoMode(QLineEdit::Password);
    autostartBox_->setObjectName(QStringLiteral("autostartBox"));

    // Titled and closable only: no context help, no minimise or maximise.
    window_->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowCloseButtonHint);
    window_->setWindowTitle(uiText("prefs.title"));
    // Every way of closing ends here: Save, Cancel, Escape, the close button, the owner.
    connect(window_.get(), &QDialog::finished, passField_, &QLineEdit::clear);
    build();

    // Centring needs the final size, so it comes after build(). On an available area of 1920 by
    // 1040 at the origin, a 440 by 260 window is placed at 740, 390.
    QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(), window_->size());
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
}

// Defined here because QDialog is only forward declared in the header, and unique_ptr needs the
// complete type to delete it.
PreferencesWindowController::~PreferencesWindowController() = default;

void PreferencesWindowController::build() {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    const std::pair<const char*, QLineEdit*> rows[] = {{"prefs.service_url", urlField_},
                                                       {"prefs.file_server", serverField_},
                                                       {"prefs.username", userField_},
                                                       {"prefs.password", passField_}};
    int row = 0;
    for (const auto& [key, field] : rows) {
        auto* label = new QLabel(uiText(key), window_.get());
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Ties the label to its field, so that a mnemonic in the label's text moves the focus
        // there.
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    }
    // row is 4 after the four fields, so the boxes take rows 4, 5 and 6 in the fields' column.
    grid->addWidget(autostartBox_, row++, 1);
    grid->addWidget(notificationsBox_, row++, 1);
    grid->addWidget(historyBox_, row++, 1);
    // The labels keep their width; the fields take the rest.
    grid->setColumnStretch(1, 1);
    urlField_->setMinimumWidth(250);

    auto* info = new QLabel(uiText("prefs.info"), window_.get());
    info->setWordWrap(true);
    info->setTextInteractionFlags(Qt::NoTextInteraction);
    QFont small = info->font();
    small.setPixelSize(11);
    info->setFont(small);
    setTextColor(info, secondaryLabelColor(window_->palette()));

    auto* cancel = new QPushButton(uiText("prefs.cancel"), window_.get());
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Buttons in a dialog are auto-default unless told otherwise, and a focused one would then
    // take the default role from Save.
    cancel->setAutoDefault(false);
    auto* save = new QPushButton(uiText("prefs.save"), window_.get());
    save->setObjectName(QStringLiteral("saveButton"));
    save->setAutoDefault(false);
    // Return in any field presses the default button.
    save->setDefault(true);
    // Goes through close() like the title bar's button, so the dialog finishes and the password
    // field is cleared.
    connect(cancel, &QPushButton::clicked, window_.get(), &QWidget::close);
    connect(save, &QPushButton::clicked, this, &PreferencesWindowController::save);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(save);

    auto* content = new QVBoxLayout(window_.get());
    content->setContentsMargins(20, 20, 20, 20);
    content->setSpacing(0);
    content->addLayout(grid);
    content->addSpacing(12);
    content->addWidget(info);
    content->addSpacing(18);
    content->addStretch(1);
    content->addLayout(buttons);

    // The fixed size, grown only where the fonts and the language need more room. The note
    // wraps: its height is the one it takes at the window's width, not a single line's.
    const int width = std::max(contentSize.width(), content->minimumSize().width());
    // If the content needs 480 by 300, the window becomes 480 by 300; if it needs only 400 by 240,
    // it stays at 440 by 260. The height is asked for the width already chosen.
    window_->setFixedSize(
        width, std::max(contentSize.height(), content->totalMinimumHeightForWidth(width)));
}

// An open window is only brought forward: reloading would overwrite what the user has typed but
// not saved.
void PreferencesWindowController::showWindow() {
    if (!window_->isVisible())
        loadFields();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void PreferencesWindowController::close() {
    window_->close();
}

QWidget* PreferencesWindowController::window() const {
    return window_.get();
}

void PreferencesWindowController::loadFields() {
    // May block while the keyring asks to be unlocked, as the user has just asked for the window.
    const PreferencesFields fields = loadPreferences(*store_);
    urlField_->setText(QString::fromStdString(fields.serviceURL));
    serverField_->setText(QString::fromStdString(fields.fileServer));
    userField_->setText(QString::fromStdString(fields.userName));
    passField_->setText(QString::fromStdString(fields.password));
    // Checked on each load, so a lock added or lifted since the last opening shows.
    showLocks();
    // Without an installed entry there is nothing the session could start.
    autostartBox_->setEnabled(autostart_.available());
    autostartBox_->setChecked(autostart_.enabled());
    notificationsBox_->setChecked(fields.notifications);
    historyBox_->setChecked(fields.keepHistory);
}

// Sets both states, so a setting that is no longer locked becomes editable again. A locked text
// stays readable and can be copied; a check box has no read-only mode and is disabled instead. The
// password and the start at login have no lock here.
void PreferencesWindowController::showLocks() {
    const std::pair<Settings::Key, QLineEdit*> fields[] = {{Settings::Key::serverURL, urlField_},
                                                           {Settings::Key::shareHost, serverField_},
                                                           {Settings::Key::username, userField_}};
    for (const auto& [key, field] : fields) {
        const bool locked = Settings::locked(key);
        field->setReadOnly(locked);
        field->setToolTip(locked ? uiText("prefs.locked") : QString());
    }
    const std::pair<Settings::Key, QCheckBox*> boxes[] = {
        {Settings::Key::notifications, notificationsBox_},
        {Settings::Key::keepHistory, historyBox_}};
    for (const auto& [key, box] : boxes) {
        const bool locked = Settings::locked(key);
        box->setEnabled(!locked);
        box->setToolTip(locked ? uiText("prefs.locked") : QString());
    }
}

// The box is already unchecked while the question is open. Nothing is erased here: the answer only
// settles the box, and the deletion waits for save().
void PreferencesWindowController::confirmHistoryOff() {
    auto* question =
        new QMessageBox(QMessageBox::Warning, window_->windowTitle(), uiText("prefs.erase_history"),
                        QMessageBox::NoButton, window_.get());
    question->setObjectName(QStringLiteral("eraseHistoryQuestion"));
    question->setInformativeText(uiText("prefs.erase_history.info"));
    QAbstractButton* erase =
        question->addButton(uiText("prefs.erase_history.confirm"), QMessageBox::DestructiveRole);
    QPushButton* keep = question->addButton(uiText("prefs.cancel"), QMessageBox::RejectRole);
    // Return or Escape keeps the history: deleting it takes a deliberate choice.
    question->setDefaultButton(keep);
    question->setEscapeButton(keep);
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::WindowModal);
    // Any ending other than the erase button, including closing the question, checks the box
    // again. setChecked() does not emit clicked, so the question is not asked twice. With
    // historyBox_ as the context, the connection ends with the box.
    connect(question, &QMessageBox::finished, historyBox_, [this, question, erase] {
        historyBox_->setChecked(question->clickedButton() != erase);
    });
    question->open();
}

void PreferencesWindowController::save() {
    // Filled by position: the values must follow the order in which PreferencesFields declares its
    // members.
    const PreferencesFields typed = {
        urlField_->text().toStdString(),  serverField_->text().toStdString(),
        userField_->text().toStdString(), passField_->text().toStdString(),
        notificationsBox_->isChecked(),   historyBox_->isChecked()};
    // Runs on the main thread: the keyring may hold it while it asks to be unlocked.
    const PreferencesSaveOutcome outcome = savePreferences(typed, *store_);
    switch (outcome.kind) {
    // The autostart entry is written only when the box differs from its current state, so an
    // unchanged box cannot cause an alert.
    case PreferencesSaveOutcome::Kind::saved:
        // Before the poll that follows the save, which then records nothing.
        if (outcome.eraseHistory && eraseHistory_)
            eraseHistory_();
        // The settings are stored and take effect either way; the window stays open only to
        // say that the start at login was not changed.
        if (autostartBox_->isChecked() != autostart_.enabled() &&
            !autostart_.setEnabled(autostartBox_->isChecked()))
            showAlert(uiText("prefs.autostart_error"));
        else
            window_->close();
        // Reached on both branches above, so the owner hears of the new settings even when the
        // autostart alert is showing.
        if (onSaved_)
            onSaved_();
        return;
    // The window stays open with the typed values for another try; the history, the autostart
    // entry and the owner are left alone.
    case PreferencesSaveOutcome::Kind::alert:
        showAlert(QString::fromStdString(outcome.message));
        return;
    }
}

// open() returns at once, and the box deletes itself when it is closed.
void PreferencesWindowController::showAlert(const QString& message) {
    auto* alert = new QMessageBox(QMessageBox::Warning, window_->windowTitle(), message,
                                  QMessageBox::Ok, window_.get());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
}

} // namespace larchwell
