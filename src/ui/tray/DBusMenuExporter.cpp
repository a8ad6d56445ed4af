/*
 * Serves one QMenu to D-Bus menu hosts, by answering calls and by sending changes. Calls enter the
 * adaptor, which checks the caller and has the exporter build each answer from the live actions.
 * Changes start in the event filter on the menu, which keeps the ids in step and schedules one
 * pass; that pass compares the live properties with those last sent and emits the adaptor's
 * signals. Both directions share the id table, where 0 stands for the menu itself. AboutToShow
 * joins them: it runs the comparison at once, ahead of its reply.
 */
#include "DBusMenuExporter.h"

#include "BusCaller.h"
#include "BusProperties.h"

#include <QAction>
#include <QActionEvent>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace larchwell {

// One item and its children: (ia{sv}av), each child a variant holding the same structure.
struct DBusMenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayout> children;
};

// An item's properties: (ia{sv}).
struct DBusMenuItem {
    int id = 0;
    QVariantMap properties;
};

// The properties an item no longer has: (ias).
struct DBusMenuItemKeys {
    int id = 0;
    QStringList names;
};

// An event of EventGroup: (isvu).
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

} // namespace larchwell

Q_DECLARE_METATYPE(larchwell::DBusMenuLayout)
Q_DECLARE_METATYPE(larchwell::DBusMenuItem)
Q_DECLARE_METATYPE(larchwell::DBusMenuItemKeys)
Q_DECLARE_METATYPE(larchwell::DBusMenuEvent)

namespace larchwell {

// A D-Bus signature cannot be recursive, so each child travels inside a variant; writing that
// variant comes back to this operator for the child, down to items whose array is empty.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayout& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    // The element type is stated so that an item without children still writes a valid empty array
    // of variants.
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const DBusMenuLayout& child : item.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayout& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.beginArray();
    // Cleared first, since the item passed in may already hold children and the loop only appends.
    item.children.clear();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        item.children.push_back(qdbus_cast<DBusMenuLayout>(child.variant()));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

// An id with values, as a structure: the two kinds of item above.
template <typename Values>
QDBusArgument& writeItem(QDBusArgument& argument, int id, const Values& values) {
    argument.beginStructure();
    argument << id << values;
    argument.endStructure();
    return argument;
}

template <typename Values>
const QDBusArgument& readItem(const QDBusArgument& argument, int& id, Values& values) {
    argument.beginStructure();
    argument >> id >> values;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItem& item) {
    return writeItem(argument, item.id, item.properties);
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItem& item) {
    return readItem(argument, item.id, item.properties);
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& item) {
    return writeItem(argument, item.id, item.names);
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& item) {
    return readItem(argument, item.id, item.names);
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event) {
    argument.beginStructure();
    // Streamed in signature order; the reader below has to take the fields in the same order.
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event) {
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

// The interface as hosts call it; the work is the exporter's.
class DBusMenuAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

  public:
    explicit DBusMenuAdaptor(DBusMenuExporter* exporter)
        : QDBusAbstractAdaptor(exporter), exporter_(exporter) {}

    uint version() const { return 3; }
    QString textDirection() const {
        return QGuiApplication::isRightToLeft() ? QStringLiteral("rtl") : QStringLiteral("ltr");
    }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

  public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   larchwell::DBusMenuLayout& layout) {
        if (!exporter_->callerIsThisUser())
            return 0;
        layout = exporter_->layout(parentId, recursionDepth, propertyNames);
        return exporter_->revision();
    }
    QList<larchwell::DBusMenuItem> GetGroupProperties(const QList<int>& ids,
                                                      const QStringList& propertyNames) {
        QList<DBusMenuItem> items;
        if (!exporter_->callerIsThisUser())
            return items;
        // One entry per requested id, in the order asked; an unknown id comes back with an empty
        // map.
        for (const int id : ids)
            items.push_back({id, exporter_->properties(id, propertyNames)});
        return items;
    }
    QDBusVariant GetProperty(int id, const QString& name) {
        if (!exporter_->callerIsThisUser())
            return {};
        return exporter_->propertyValue(id, name);
    }
    void Event(int id, const QString& eventId, const QDBusVariant&, uint) {
        if (exporter_->callerIsThisUser())
            exporter_->menuEvent(id, eventId);
    }
    // The ids it does not know.
    QList<int> EventGroup(const QList<larchwell::DBusMenuEvent>& events) {
        QList<int> unknown;
        if (!exporter_->callerIsThisUser())
            return unknown;
        // An unknown id does not stop the events after it: for ids 1, 9 and 2 with no item 9, the
        // other two are handled and the reply is {9}.
        for (const DBusMenuEvent& event : events) {
            if (!exporter_->menuEvent(event.id, event.eventId))
                unknown.push_back(event.id);
        }
        return unknown;
    }
    bool AboutToShow(int id) { return exporter_->callerIsThisUser() && exporter_->aboutToShow(id); }
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& unknown) {
        QList<int> updates;
        if (!exporter_->callerIsThisUser())
            return updates;
        for (const int id : ids) {
            // A known item has at least its visible property, and the menu itself
            // children-display, so an empty map means an unknown id. Of the known ids only 0 can
            // land in updates, as aboutToShow returns false for the others.
            if (exporter_->properties(id, {}).isEmpty())
                unknown.push_back(id);
            else if (exporter_->aboutToShow(id))
                updates.push_back(id);
        }
        return updates;
    }

  signals:
    void LayoutUpdated(uint revision, int parent);
    void ItemsPropertiesUpdated(const QList<larchwell::DBusMenuItem>& updatedProps,
                                const QList<larchwell::DBusMenuItemKeys>& removedProps);

  private:
    DBusMenuExporter* exporter_;
};

namespace {

// Qt marks the access key with '&', dbusmenu with '_'.
QString dbusMenuLabel(const QString& text) {
    QString label;
    // Each input character is mapped once, and a doubled '&' is consumed as a pair, so the marks
    // put in are not escaped again: "&Save && a_b" becomes "_Save & a__b".
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('_'))
            label += QStringLiteral("__");
        else if (c == QLatin1Char('&') && i + 1 < text.size() && text[i + 1] == QLatin1Char('&'))
            label += text[++i];
        else if (c == QLatin1Char('&'))
            label += QLatin1Char('_');
        else
            label += c;
    }
    return label;
}

QVariantMap only(const QVariantMap& all, const QStringList& names) {
    if (names.isEmpty())
        return all;
    // Names the item lacks are left out, not given empty values, which lets propertyValue
    // recognise a missing property by its invalid variant.
    QVariantMap chosen;
    for (const QString& name : names) {
        if (all.contains(name))
            chosen.insert(name, all.value(name));
    }
    return chosen;
}

} // namespace

DBusMenuExporter::DBusMenuExporter(QMenu* menu, QDBusConnection connection, const QString& path)
    : menu_(menu), connection_(std::move(connection)), path_(path),
      adaptor_(new DBusMenuAdaptor(this)) {
    new BusProperties(this, *this);
    // Registered before the object is exported, because Qt needs these types to marshal the
    // adaptor's methods and signals. A list is a type of its own to Qt and is registered
    // separately.
    qDBusRegisterMetaType<DBusMenuLayout>();
    qDBusRegisterMetaType<DBusMenuItem>();
    qDBusRegisterMetaType<QList<DBusMenuItem>>();
    qDBusRegisterMetaType<DBusMenuItemKeys>();
    qDBusRegisterMetaType<QList<DBusMenuItemKeys>>();
    qDBusRegisterMetaType<DBusMenuEvent>();
    qDBusRegisterMetaType<QList<DBusMenuEvent>>();
    // Actions already in the menu were added before the filter is installed, so they get their ids
    // here, from 1 up. Their present properties become the baseline, and later announcements carry
    // only what differs from it.
    for (QAction* action : menu_->actions()) {
        ids_.insert(action, nextId_);
        announced_.insert(nextId_, properties(nextId_, {}));
        ++nextId_;
    }
    menu_->installEventFilter(this);
    connection_.registerObject(path_, this, QDBusConnection::ExportAdaptors);
}

DBusMenuExporter::~DBusMenuExporter() {
    // Taken off the bus first, so that no new call arrives while the rest is dismantled.
    connection_.unregisterObject(path_);
    menu_->removeEventFilter(this);
}

// Searches the menu's present actions, so the id of a removed one yields null. So does 0, because
// the ids handed out start at 1.
QAction* DBusMenuExporter::actionOf(int id) const {
    for (QAction* action : menu_->actions()) {
        if (ids_.value(action) == id)
            return action;
    }
    return nullptr;
}

QVariantMap DBusMenuExporter::properties(int id, const QStringList& names) const {
    if (id == 0)
        return only({{QStringLiteral("children-display"), QStringLiteral("submenu")}}, names);
    const QAction* action = actionOf(id);
    if (!action)
        return {};
    QVariantMap all;
    // A separator has a type but no label or enabled state. An action that turns into one
    // therefore gains the first and loses the other two, which is how announce notices the change
    // of kind.
    if (action->isSeparator()) {
        all.insert(QStringLiteral("type"), QStringLiteral("separator"));
    } else {
        all.insert(QStringLiteral("label"), dbusMenuLabel(action->text()));
        all.insert(QStringLiteral("enabled"), action->isEnabled());
    }
    all.insert(QStringLiteral("visible"), action->isVisible());
    return only(all, names);
}

DBusMenuLayout DBusMenuExporter::layout(int id, int depth, const QStringList& names) {
    DBusMenuLayout item{id, properties(id, names), {}};
    // Only the menu itself has children here, one level of them, so depths 1 and -1 give the same
    // tree and depth 0 the root alone.
    if (id == 0 && depth != 0) {
        for (QAction* action : menu_->actions()) {
            const int child = ids_.value(action);
            item.children.push_back({child, properties(child, names), {}});
        }
    }
    return item;
}

QDBusVariant DBusMenuExporter::propertyValue(int id, const QString& name) {
    const QVariant value = properties(id, {name}).value(name);
    if (value.isValid())
        return QDBusVariant(value);
    // The error takes the place of the normal reply, so the empty variant returned after it is not
    // sent.
    sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such item or property"));
    return {};
}

bool DBusMenuExporter::callerIsThisUser() const {
    return larchwell::callerIsThisUser(*this);
}

bool DBusMenuExporter::aboutToShow(int id) {
    if (id != 0)
        return false;
    // Slots connected directly finish before this returns, so their edits to the actions are part
    // of the comparison that follows.
    emit menu_->aboutToShow();
    // What changed, now or before, reaches the host ahead of this answer.
    return announce();
}

bool DBusMenuExporter::menuEvent(int id, const QString& eventId) {
    QAction* action = actionOf(id);
    // The menu itself has no action but is a known id, so an event for it is not reported as
    // unknown.
    if (!action)
        return id == 0;
    // Other events, and clicks on a disabled entry or a separator, are accepted without effect.
    // The host may be drawing an older state, so the action is asked again here.
    if (eventId == QLatin1String("clicked") && action->isEnabled() && !action->isSeparator()) {
        // After the reply: the action may open a window or end the program.
        QTimer::singleShot(0, action, [action = QPointer<QAction>(action)] {
            if (action)
                action->trigger();
        });
    }
    return true;
}

bool DBusMenuExporter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != menu_)
        return false;
    // An id is never used again: a host still showing a removed item cannot trigger the one
    // that came after it.
    switch (event->type()) {
    case QEvent::ActionAdded:
        ids_.insert(static_cast<QActionEvent*>(event)->action(), nextId_++);
        layoutChanged_ = true;
        scheduleAnnouncement();
        break;
    case QEvent::ActionRemoved:
        // Only the pointer is used, as a key, so this works even while the action is being
        // destroyed.
        ids_.remove(static_cast<QActionEvent*>(event)->action());
        layoutChanged_ = true;
        scheduleAnnouncement();
        break;
    case QEvent::ActionChanged:
        // The layout flag stays as it is: announce compares the properties and raises it itself if
        // the item changed its kind.
        scheduleAnnouncement();
        break;
    default:
        break;
    }
    return false;
}

void DBusMenuExporter::scheduleAnnouncement() {
    if (scheduled_)
        return;
    scheduled_ = true;
    // Runs once control is back in the event loop, so replacing five entries, ten events in all,
    // costs one LayoutUpdated. If aboutToShow has announced meanwhile, the flag is down and this
    // pass does nothing.
    QTimer::singleShot(0, this, [this] {
        if (scheduled_)
            announce();
    });
}

bool DBusMenuExporter::announce() {
    scheduled_ = false;
    QList<DBusMenuItem> updated;
    QList<DBusMenuItemKeys> removed;
    QHash<int, QVariantMap> now;
    for (QAction* action : menu_->actions()) {
        const int id = ids_.value(action);
        const QVariantMap current = properties(id, {});
        // An item new to the host comes with the layout, whole.
        if (const auto before = announced_.constFind(id); before != announced_.cend()) {
            // A property the item lacked before reads as an invalid value on the old side and so
            // counts as changed. Disabling an entry yields {enabled: false} alone when its label
            // and visibility stay the same.
            QVariantMap changed;
            for (auto property = current.cbegin(); property != current.cend(); ++property) {
                if (before->value(property.key()) != property.value())
                    changed.insert(property.key(), property.value());
            }
            QStringList gone;
            for (auto property = before->cbegin(); property != before->cend(); ++property) {
                if (!current.contains(property.key()))
                    gone.push_back(property.key());
            }
            if (!changed.isEmpty())
                updated.push_back({id, changed});
            if (!gone.isEmpty())
                removed.push_back({id, gone});
            // A separator that becomes an entry, or the reverse, is a new kind of item.
            layoutChanged_ |=
                changed.contains(QStringLiteral("type")) || gone.contains(QStringLiteral("type"));
        }
        // New items are recorded too, so the next pass can compare them; removed ones drop out
        // because the map is built anew.
        now.insert(id, current);
    }
    announced_ = std::move(now);

    // Hosts take an item's label, enabled and visible state from this signal alone: GNOME
    // Shell's reads only the kinds of items again after LayoutUpdated.
    const bool propertiesChanged = !updated.isEmpty() || !removed.isEmpty();
    if (propertiesChanged)
        emit adaptor_->ItemsPropertiesUpdated(updated, removed);
    // Read and cleared before the signal goes out, so a change arriving meanwhile keeps its own
    // flag.
    const bool layoutChanged = layoutChanged_;
    layoutChanged_ = false;
    if (layoutChanged) {
        // Raised before the signal, so a host that reacts with GetLayout does not get an older
        // number than the one announced: the first layout change takes it from 1 to 2.
        ++revision_;
        emit adaptor_->LayoutUpdated(revision_, 0);
    }
    return propertiesChanged || layoutChanged;
}

} // namespace larchwell

#include "DBusMenuExporter.moc"
