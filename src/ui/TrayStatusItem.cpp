#include "TrayStatusItem.h"

#include "Localization.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace larchwell {

namespace {
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
} // namespace

bool TrayStatusItem::xembedPossible() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

TrayStatusItem::TrayStatusItem(bool xembed)
    : icon_(trayIcon(picture_, qGuiApp->devicePixelRatio())), menu_(std::make_unique<QMenu>()) {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!xembed) {
        // Watched before asking, so a watcher coming up in between is not missed. Once the
        // icon is made, Qt's item registers again by itself whenever the watcher restarts.
        watcher_ = std::make_unique<QDBusServiceWatcher>(watcherService, bus,
                                                         QDBusServiceWatcher::WatchForRegistration);
        connect(watcher_.get(), &QDBusServiceWatcher::serviceRegistered, this, [this] {
            if (!trayIcon_)
                createTrayIcon();
        });
        if (!(bus.interface() && bus.interface()->isServiceRegistered(watcherService)))
            return;
    }
    createTrayIcon();
}

TrayStatusItem::~TrayStatusItem() {
    remove();
    // A QMenu frees the tray's copy of an action (its platform menu item) only when the
    // action is removed while the menu lives; actions deleted with the menu leave theirs
    // behind, about 2 KiB for every controller of a mount.
    menu_->clear();
}

void TrayStatusItem::createTrayIcon() {
    trayIcon_ = std::make_unique<QSystemTrayIcon>(icon_);
    trayIcon_->setToolTip(toolTip_);
    trayIcon_->setContextMenu(menu_.get());
    connect(trayIcon_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger && click_)
                    click_();
            });
    trayIcon_->show();
}

void TrayStatusItem::setTitle(const std::string& title) {
    title_ = title;
    // Every new icon travels to the tray host: only a different picture is sent.
    TrayPicture picture = trayPicture(title);
    if (picture == picture_)
        return;
    picture_ = std::move(picture);
    icon_ = trayIcon(picture_, qGuiApp->devicePixelRatio());
    if (trayIcon_)
        trayIcon_->setIcon(icon_);
}

void TrayStatusItem::setDescription(const std::string& description) {
    toolTip_ = QString::fromStdString(description);
    if (trayIcon_)
        trayIcon_->setToolTip(toolTip_);
}

void TrayStatusItem::setClickAction(std::function<void()> action) {
    click_ = std::move(action);
}

bool TrayStatusItem::isShown() const {
    return trayIcon_ && trayIcon_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayStatusItem::setMenuActions(PanelActions actions, std::function<bool()> refreshAvailable) {
    menu_->clear();
    menu_->disconnect(this);
    const auto add = [this](std::string_view key, std::function<void()> action) {
        QAction* item = menu_->addAction(QString::fromStdString(L(key)));
        connect(item, &QAction::triggered, this, [action = std::move(action)] {
            if (action)
                action();
        });
        return item;
    };
    QAction* refresh = add("button.refresh", std::move(actions.refresh));
    add("button.preferences", std::move(actions.preferences));
    menu_->addSeparator();
    add("button.quit", std::move(actions.quit));
    connect(menu_.get(), &QMenu::aboutToShow, this,
            [refresh, available = std::move(refreshAvailable)] {
                refresh->setEnabled(!available || available());
            });
}

void TrayStatusItem::remove() {
    watcher_.reset();
    if (trayIcon_)
        trayIcon_->hide();
    trayIcon_.reset();
}

QRect TrayStatusItem::geometry() const {
    return trayIcon_ ? trayIcon_->geometry() : QRect();
}

} // namespace larchwell
