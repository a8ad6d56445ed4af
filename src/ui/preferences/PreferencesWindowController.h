#pragma once
// The preferences window: service URL, file server, user name and password,
// saved to the settings and the keyring (a setting the organisation locks is
// shown read-only), the start at login, notifications and the usage history.

#include "SecureItemStore.h"
#include "XdgAutostart.h"

#include <QObject>
#include <functional>
#include <memory>

class QCheckBox;
class QDialog;
class QLineEdit;
class QWidget;

namespace larchwell {

class PreferencesWindowController final : public QObject {
    Q_OBJECT

  public:
    // `onSaved` runs after a successful save, once the window has closed; `eraseHistory` just
    // before it, when the save switched the history off.
    PreferencesWindowController(std::function<void()> onSaved,
                                std::shared_ptr<SecureItemStore> store, XdgAutostart autostart = {},
                                std::function<void()> eraseHistory = {});
    ~PreferencesWindowController() override;

    // Fills the fields afresh unless the window is already open, then brings it forward.
    void showWindow();
    void close();
    QWidget* window() const;

  private:
    void build();
    void loadFields();
    void save();
    void showLocks();
    // Switching the history off is confirmed first: the save deletes it for good.
    void confirmHistoryOff();
    void showAlert(const QString& message);

    std::function<void()> onSaved_;
    std::shared_ptr<SecureItemStore> store_;
    std::unique_ptr<QDialog> window_;
    QLineEdit* urlField_;
    QLineEdit* serverField_;
    QLineEdit* userField_;
    QLineEdit* passField_;
    XdgAutostart autostart_;
    QCheckBox* autostartBox_;
    QCheckBox* notificationsBox_;
    QCheckBox* historyBox_;
    std::function<void()> eraseHistory_;
};

} // namespace larchwell
