#pragma once
// The status item in the desktop's tray: the title drawn as the icon, the description as the
// tooltip, a left click for the popover and a context menu that shows the panel or runs one of
// its three actions.

#include "StatusItem.h"
#include "TrayPicture.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace larchwell {

class StatusNotifierItem;

class TrayStatusItem final : public QObject, public StatusItem {
    Q_OBJECT

  public:
    // Whether an XEmbed tray can take the icon: on X11 only.
    static bool xembedPossible();
    // The description as a tooltip Qt always reads as markup, its text escaped: Qt shows a tooltip
    // as rich text when it merely looks like markup, and the description holds the service's words
    // (the user name, error details), which must never style the tooltip or load an image.
    static QString toolTipMarkup(const QString& text);

    // Shows the item without a title; needs the application object. The item is a
    // StatusNotifierItem of our own wherever a watcher runs, now or later (a panel starting
    // after us, at login). Qt's own icon, which picks its protocol once per process, is used
    // only as an XEmbed icon while no watcher is there (again), and `xembed` allows it.
    explicit TrayStatusItem(bool xembed = xembedPossible());
    ~TrayStatusItem() override;

    std::string title() const override { return title_; }
    void setTitle(const std::string& title) override;
    void setDescription(const std::string& description) override;
    void setClickAction(std::function<void()> action) override;
    // For desktops that deliver a click on a tray item only as a menu request.
    void setMenu(StatusItemMenu menu) override;
    void setRefreshEnabled(bool enabled) override;
    bool isShown() const override;
    void remove() override;

    // Where the item sits on the screen; empty where the tray does not say (StatusNotifierItem).
    QRect geometry() const;
    // Where the host said its last click on the item was (StatusNotifierItem), in the host's
    // coordinates; null where it gave none.
    QPoint hostClick() const { return hostClick_; }

  private:
    void createTrayIcon();
    void click();
    // The picture at every size, drawn when first asked for, once for each of the last few
    // pictures.
    const QList<QImage>& images();

    std::string title_;
    TrayPicture picture_;
    struct Drawn {
        TrayPicture picture;
        qreal ratio;
        QList<QImage> images;
    };
    std::vector<Drawn> drawn_;
    QString toolTip_;
    std::function<void()> click_;
    QPoint hostClick_;
    std::unique_ptr<QMenu> menu_;
    QAction* refresh_ = nullptr; // owned by menu_
    bool refreshEnabled_ = true;
    std::unique_ptr<StatusNotifierItem> item_;
    std::unique_ptr<QSystemTrayIcon> trayIcon_;
};

} // namespace larchwell
