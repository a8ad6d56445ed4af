#include "TrayStatusItem.h"

#include "Localization.h"
#include "StatusNotifierItem.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace larchwell {

QString TrayStatusItem::toolTipMarkup(const QString& text) {
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

bool TrayStatusItem::xembedPossible() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

TrayStatusItem::TrayStatusItem(bool xembed) : menu_(std::make_unique<QMenu>()) {
    StatusNotifierItem::Actions actions;
    actions.activate = [this](QPoint at) {
        hostClick_ = at;
        click();
    };
    actions.contextMenu = [this] { menu_->popup(QCursor::pos()); };
    // Drawn when a host reads it, not before: the first title comes straight after.
    item_ = std::make_unique<StatusNotifierItem>(menu_.get(), std::move(actions),
                                                 [this] { return images(); });
    // A watcher that comes later takes the item from the XEmbed tray, and gives it back when
    // it goes (a panel restarting, snixembed stopped).
    connect(item_.get(), &StatusNotifierItem::watcherAppeared, this, [this] {
        if (trayIcon_)
            trayIcon_->hide();
        trayIcon_.reset();
    });
    if (!xembed)
        return;
    connect(item_.get(), &StatusNotifierItem::watcherGone, this, [this] {
        if (!trayIcon_)
            createTrayIcon();
    });
    if (item_->watcher() == StatusNotifierItem::Watcher::absent)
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
    trayIcon_ = std::make_unique<QSystemTrayIcon>(trayIcon(images()));
    trayIcon_->setToolTip(toolTipMarkup(toolTip_));
    trayIcon_->setContextMenu(menu_.get());
    connect(trayIcon_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) {
                    hostClick_ = QPoint();
                    click();
                }
            });
    trayIcon_->show();
}

void TrayStatusItem::click() {
    if (click_)
        click_();
}

const QList<QImage>& TrayStatusItem::images() {
    const qreal ratio = qGuiApp->devicePixelRatio();
    for (const Drawn& drawn : drawn_)
        if (drawn.picture == picture_ && drawn.ratio == ratio)
            return drawn.images;
    // A poll shows the fetch's picture and then the report's again: both stay drawn.
    constexpr std::size_t kept = 4;
    if (drawn_.size() == kept)
        drawn_.erase(drawn_.begin());
    drawn_.push_back({picture_, ratio, trayImages(picture_, ratio)});
    return drawn_.back().images;
}

void TrayStatusItem::setTitle(const std::string& title) {
    title_ = title;
    // Every new icon travels to the tray host: only a different picture is sent.
    TrayPicture picture = trayPicture(title);
    if (picture == picture_)
        return;
    picture_ = std::move(picture);
    if (item_)
        item_->iconChanged();
    if (trayIcon_)
        trayIcon_->setIcon(trayIcon(images()));
}

void TrayStatusItem::setDescription(const std::string& description) {
    toolTip_ = QString::fromStdString(description);
    if (item_)
        item_->setToolTip(toolTip_);
    if (trayIcon_)
        trayIcon_->setToolTip(toolTipMarkup(toolTip_));
}

void TrayStatusItem::setClickAction(std::function<void()> action) {
    click_ = std::move(action);
}

bool TrayStatusItem::isShown() const {
    if (item_ && item_->watcher() == StatusNotifierItem::Watcher::present)
        return true;
    return trayIcon_ && trayIcon_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayStatusItem::setMenu(StatusItemMenu menu) {
    menu_->clear();
    const auto add = [this](std::string_view key, std::function<void()> action) {
        QAction* item = menu_->addAction(QString::fromStdString(L(key)));
        connect(item, &QAction::triggered, this, [action = std::move(action)] {
            if (action)
                action();
        });
        return item;
    };
    // The notification's action shows the panel too: the same words.
    add("notify.action.open", std::move(menu.showPanel));
    menu_->addSeparator();
    refresh_ = add("button.refresh", std::move(menu.refresh));
    refresh_->setEnabled(refreshEnabled_);
    add("button.preferences", std::move(menu.preferences));
    add("button.examine", std::move(menu.examine));
    menu_->addSeparator();
    add("button.quit", std::move(menu.quit));
}

void TrayStatusItem::setRefreshEnabled(bool enabled) {
    refreshEnabled_ = enabled;
    if (refresh_)
        refresh_->setEnabled(enabled);
}

void TrayStatusItem::remove() {
    item_.reset();
    if (trayIcon_)
        trayIcon_->hide();
    trayIcon_.reset();
}

QRect TrayStatusItem::geometry() const {
    return trayIcon_ ? trayIcon_->geometry() : QRect();
}

} // namespace larchwell
