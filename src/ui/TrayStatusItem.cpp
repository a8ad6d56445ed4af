/*
 * Puts the program in the desktop's tray through a StatusNotifierItem or, when no watcher is
 * present at construction and the caller allows it, through an XEmbed QSystemTrayIcon. Both use
 * the same menu, click action and picture. The setters store the new state and pass it to
 * whichever of the two exists, and a watcher that appears later ends the XEmbed icon.
 */
#include "TrayStatusItem.h"

#include "Localization.h"
#include "StatusNotifierItem.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace larchwell {

// Makes the text rich text for Qt; escaping comes first so that a title such as A&B shows as
// typed.
QString TrayStatusItem::toolTipMarkup(const QString& text) {
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

// XEmbed is an X11 protocol, so it needs Qt's xcb platform.
bool TrayStatusItem::xembedPossible() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

TrayStatusItem::TrayStatusItem(bool xembed)
    : icon_(trayIcon(picture_, qGuiApp->devicePixelRatio())), menu_(std::make_unique<QMenu>()) {
    StatusNotifierItem::Actions actions;
    actions.activate = [this] { click(); };
    actions.contextMenu = [this] { menu_->popup(QCursor::pos()); };
    item_ = std::make_unique<StatusNotifierItem>(menu_.get(), std::move(actions));
    item_->setIcon(iconImages());
    // A watcher that comes later takes the item from the XEmbed tray.
    connect(item_.get(), &StatusNotifierItem::watcherAppeared, this, [this] {
        if (trayIcon_)
            trayIcon_->hide();
        trayIcon_.reset();
    });
    if (xembed && !item_->watcherPresent())
        createTrayIcon();
}

TrayStatusItem::~TrayStatusItem() {
    // Both tray objects were given a pointer to the menu, so they go before it is emptied and
    // destroyed.
    remove();
    // A QMenu frees the tray's copy of an action (its platform menu item) only when the
    // action is removed while the menu lives; actions deleted with the menu leave theirs
    // behind, about 2 KiB for every controller of a mount.
    menu_->clear();
}

void TrayStatusItem::createTrayIcon() {
    trayIcon_ = std::make_unique<QSystemTrayIcon>(icon_);
    trayIcon_->setToolTip(toolTipMarkup(toolTip_));
    trayIcon_->setContextMenu(menu_.get());
    connect(trayIcon_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Other reasons, such as the request for the context menu, are not clicks.
                if (reason == QSystemTrayIcon::Trigger)
                    click();
            });
    trayIcon_->show();
}

void TrayStatusItem::click() {
    if (click_)
        click_();
}

QList<QImage> TrayStatusItem::iconImages() const {
    QList<QImage> images;
    // Each size is painted afresh from the picture rather than scaled from another.
    for (const QSize size : icon_.availableSizes())
        images.push_back(paintTrayIcon(picture_, size.width()));
    return images;
}

void TrayStatusItem::setTitle(const std::string& title) {
    // Stored ahead of the early return, as different titles can give the same picture.
    title_ = title;
    // Every new icon travels to the tray host: only a different picture is sent.
    TrayPicture picture = trayPicture(title);
    if (picture == picture_)
        return;
    picture_ = std::move(picture);
    icon_ = trayIcon(picture_, qGuiApp->devicePixelRatio());
    if (item_)
        item_->setIcon(iconImages());
    if (trayIcon_)
        trayIcon_->setIcon(icon_);
}

void TrayStatusItem::setDescription(const std::string& description) {
    toolTip_ = QString::fromStdString(description);
    // The notifier item gets the plain text; the markup is for Qt's icon alone.
    if (item_)
        item_->setToolTip(toolTip_);
    if (trayIcon_)
        trayIcon_->setToolTip(toolTipMarkup(toolTip_));
}

void TrayStatusItem::setClickAction(std::function<void()> action) {
    click_ = std::move(action);
}

bool TrayStatusItem::isShown() const {
    if (item_ && item_->watcherPresent())
        return true;
    // isVisible() tells only that the icon was asked to show, so a tray to hold it is checked as
    // well.
    return trayIcon_ && trayIcon_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayStatusItem::setMenuActions(PanelActions actions, std::function<bool()> refreshAvailable) {
    menu_->clear();
    // clear() deletes the old actions and their connections, but aboutToShow belongs to the menu
    // and its handler would stay, holding a deleted refresh action.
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
                // Asked anew at each opening; without a function to ask, refresh stays enabled.
                refresh->setEnabled(!available || available());
            });
}

void TrayStatusItem::remove() {
    item_.reset();
    if (trayIcon_)
        trayIcon_->hide();
    trayIcon_.reset();
}

// Without the XEmbed icon the rectangle is null, so a caller needs another place to anchor to.
QRect TrayStatusItem::geometry() const {
    return trayIcon_ ? trayIcon_->geometry() : QRect();
}

} // namespace larchwell
