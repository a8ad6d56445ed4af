#pragma once
// A QMenu exported over com.canonical.dbusmenu, so that a StatusNotifierItem host draws the
// menu itself: the actions' labels, enabled states and separators; a click in the host
// triggers the action. Changed properties go out as ItemsPropertiesUpdated, a changed set of
// items as LayoutUpdated. Only this user's processes may call it or read it.

#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QObject>
#include <QString>

class QAction;
class QDBusVariant;
class QMenu;

namespace larchwell {

class DBusMenuAdaptor;
struct DBusMenuLayout;

// QDBusContext: Qt gives an adaptor's calls the context of the object the adaptor belongs to,
// where the caller is checked.
class DBusMenuExporter final : public QObject, protected QDBusContext {
    Q_OBJECT

  public:
    // Exports `menu`, which must outlive the exporter, at `path` of `connection`.
    DBusMenuExporter(QMenu* menu, QDBusConnection connection, const QString& path);
    ~DBusMenuExporter() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class DBusMenuAdaptor;

    // Whether the call being delivered is this user's; another's gets an error reply.
    bool callerIsThisUser() const;
    uint revision() const { return revision_; }
    // The item `id` (0: the menu itself) and its children to `depth` levels (-1: all).
    DBusMenuLayout layout(int id, int depth, const QStringList& names);
    // The properties `names` of the item `id` (all of them for an empty list); for an unknown
    // item an empty map.
    QVariantMap properties(int id, const QStringList& names) const;
    // One property of one item, for a host that asks while debugging; an error reply for an
    // unknown one.
    QDBusVariant propertyValue(int id, const QString& name);
    // The host is about to show the menu: the menu's own preparation runs (what is enabled);
    // whether anything changed since the host was last told.
    bool aboutToShow(int id);
    // Whether `id` names an item; a click on an enabled one triggers its action.
    bool menuEvent(int id, const QString& eventId);

    QAction* actionOf(int id) const;
    // Announces the changes made in one pass of the event loop together.
    void scheduleAnnouncement();
    // Tells hosts what changed since they were last told: the properties of the items they
    // know, and the layout if items came, went or changed their kind. Whether there was any.
    bool announce();

    QMenu* menu_;
    QDBusConnection connection_;
    QString path_;
    DBusMenuAdaptor* adaptor_;
    QHash<QAction*, int> ids_;
    // Each item's properties as hosts were last told them.
    QHash<int, QVariantMap> announced_;
    int nextId_ = 1;
    uint revision_ = 1;
    bool layoutChanged_ = false;
    bool scheduled_ = false;
};

} // namespace larchwell
