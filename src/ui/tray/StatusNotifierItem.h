#pragma once
// The tray item as a StatusNotifierItem on the session bus, on a connection of its own: the
// icon as pixmaps, the tooltip, the menu over com.canonical.dbusmenu. It registers with the
// desktop's StatusNotifierWatcher whenever one appears (a panel starting after us, or
// restarting) and whenever a host registers with it; dropping the item closes the connection,
// which takes the item out of every host.

#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>

class QDBusServiceWatcher;
class QMenu;

namespace larchwell {

class DBusMenuExporter;
class StatusNotifierItemAdaptor;

class StatusNotifierItem final : public QObject {
    Q_OBJECT

  public:
    // What a host's clicks ask for: a left (or middle) click, with where the host says it
    // was, and the menu where a host shows none of its own.
    struct Actions {
        std::function<void(QPoint)> activate;
        std::function<void()> contextMenu;
    };

    // Exports the item with `menu` (which must outlive it); without a session bus, nothing.
    StatusNotifierItem(QMenu* menu, Actions actions);
    ~StatusNotifierItem() override;

    // Whether a watcher owns its name on the bus now.
    bool watcherPresent() const;

    // The icon at each of its sizes; ARGB32 premultiplied or not, any depth.
    void setIcon(const QList<QImage>& images);
    void setToolTip(const QString& text);

  signals:
    // A watcher took its name (again).
    void watcherAppeared();

  private slots:
    void hostRegistered();

  private:
    friend class StatusNotifierItemAdaptor;

    const QList<QImage>& icon() const { return icon_; }
    const QString& toolTip() const { return toolTip_; }
    const Actions& actions() const { return actions_; }
    void registerWithWatcher(int attempt = 0);

    QString connectionName_;
    std::unique_ptr<QDBusConnection> connection_;
    Actions actions_;
    QList<QImage> icon_;
    QString toolTip_;
    StatusNotifierItemAdaptor* adaptor_ = nullptr;
    std::unique_ptr<DBusMenuExporter> menu_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
};

} // namespace larchwell
