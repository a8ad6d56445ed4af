#pragma once
// The tray item as a StatusNotifierItem on the session bus, on a connection of its own: the
// icon as pixmaps, the tooltip, the menu over com.canonical.dbusmenu. It registers with the
// desktop's StatusNotifierWatcher whenever one appears (a panel starting after us, or
// restarting) and whenever a host registers with it, with one registration in flight at most;
// dropping the item closes the connection, which takes the item out of every host. Only this
// user's processes may call it or read it.

#include <QDBusConnection>
#include <QDBusContext>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QDBusServiceWatcher;
class QMenu;

namespace larchwell {

class DBusMenuExporter;
class StatusNotifierItemAdaptor;

// QDBusContext: the context of the adaptors' calls, whose callers they check.
class StatusNotifierItem final : public QObject, protected QDBusContext {
    Q_OBJECT

  public:
    // What a host's clicks ask for: a left (or middle) click, with where the host says it
    // was, and the menu where a host shows none of its own.
    struct Actions {
        std::function<void(QPoint)> activate;
        std::function<void()> contextMenu;
    };

    // The icon at each of its sizes, asked for whenever a host reads it; ARGB32 premultiplied
    // or not, any depth.
    using Icon = std::function<QList<QImage>()>;

    // Exports the item with `menu` (which must outlive it); without a session bus, nothing.
    StatusNotifierItem(QMenu* menu, Actions actions, Icon icon);
    ~StatusNotifierItem() override;

    // Whether a watcher owns its name on the bus, as the bus last said; unknown until its first
    // answer, absent without a bus.
    enum class Watcher { unknown, present, absent };
    Watcher watcher() const { return watcher_; }

    // Tells the hosts that the icon looks different: they read it again.
    void iconChanged();
    void setToolTip(const QString& text);

  signals:
    // A watcher took its name (again).
    void watcherAppeared();
    // No watcher owns its name any more, or none did at the bus's first answer.
    void watcherGone();

  private slots:
    void hostRegistered();

  private:
    friend class StatusNotifierItemAdaptor;

    QList<QImage> icon() const { return icon_(); }
    const QString& toolTip() const { return toolTip_; }
    const Actions& actions() const { return actions_; }
    void watcherOwner(bool owned);
    // Asks the watcher to show the item, with a few retries of its own.
    void registerWithWatcher();
    // One call at a time: a request while one is in flight is sent once it has ended.
    void sendRegistration();

    QString connectionName_;
    std::unique_ptr<QDBusConnection> connection_;
    Actions actions_;
    Icon icon_;
    QString toolTip_;
    StatusNotifierItemAdaptor* adaptor_ = nullptr;
    std::unique_ptr<DBusMenuExporter> menu_;
    std::unique_ptr<QDBusServiceWatcher> watcherOwner_;
    Watcher watcher_ = Watcher::absent;
    bool registering_ = false;
    bool registerAgain_ = false;
    int attempt_ = 0;
    QTimer retry_;
};

} // namespace larchwell
