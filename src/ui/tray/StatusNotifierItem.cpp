#include "StatusNotifierItem.h"

#include "BusCaller.h"
#include "BusProperties.h"
#include "DBusMenuExporter.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QTimer>
#include <QUuid>
#include <QtEndian>

namespace larchwell {

// One icon image: width, height, ARGB32 in network byte order; (iiay).
struct SniImage {
    int width = 0;
    int height = 0;
    QByteArray argb;
};
using SniImages = QList<SniImage>;

// (sa(iiay)ss): an icon name, icon images, a title, a text.
struct SniToolTip {
    QString iconName;
    SniImages images;
    QString title;
    QString text;
};

} // namespace larchwell

Q_DECLARE_METATYPE(larchwell::SniImage)
Q_DECLARE_METATYPE(larchwell::SniToolTip)

namespace larchwell {

QDBusArgument& operator<<(QDBusArgument& argument, const SniImage& image) {
    argument.beginStructure();
    argument << image.width << image.height << image.argb;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniImage& image) {
    argument.beginStructure();
    argument >> image.width >> image.height >> image.argb;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& tip) {
    argument.beginStructure();
    argument << tip.iconName << tip.images << tip.title << tip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& tip) {
    argument.beginStructure();
    argument >> tip.iconName >> tip.images >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString menuPath = QStringLiteral("/MenuBar");
// A watcher answers a registration at once; one that does not is asked again after this.
constexpr int registrationTimeoutMs = 5000;

SniImage sniImage(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    SniImage converted{argb.width(), argb.height(), {}};
    converted.argb.resize(qsizetype(argb.width()) * argb.height() * 4);
    auto* out = reinterpret_cast<quint32*>(converted.argb.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            *out++ = qToBigEndian(line[x]);
    }
    return converted;
}

} // namespace

// The org.kde.StatusNotifierItem interface; the state is the item's.
class StatusNotifierItemAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ id)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ none)
    Q_PROPERTY(QString IconName READ none)
    Q_PROPERTY(larchwell::SniImages IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ none)
    Q_PROPERTY(larchwell::SniImages OverlayIconPixmap READ noImages)
    Q_PROPERTY(QString AttentionIconName READ none)
    Q_PROPERTY(larchwell::SniImages AttentionIconPixmap READ noImages)
    Q_PROPERTY(QString AttentionMovieName READ none)
    Q_PROPERTY(larchwell::SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

  public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item)
        : QDBusAbstractAdaptor(item), item_(item) {}

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QCoreApplication::applicationName(); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString none() const { return {}; }
    SniImages noImages() const { return {}; }
    SniImages iconPixmap() const {
        SniImages images;
        for (const QImage& image : item_->icon())
            images.push_back(sniImage(image));
        return images;
    }
    // The whole text as the title: hosts show the title, not all of them the text.
    SniToolTip toolTip() const { return {{}, {}, item_->toolTip(), {}}; }
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(menuPath); }

  public slots:
    // The host's coordinates are not the screen's everywhere (on Wayland, some hosts give
    // their own surface's): only a layer-shell popover, which has no pointer to go by,
    // uses them.
    void Activate(int x, int y) { activate(QPoint(x, y)); }
    // A middle click: as a left one.
    void SecondaryActivate(int x, int y) { activate(QPoint(x, y)); }
    void ContextMenu(int, int) { run(item_->actions().contextMenu); }
    void Scroll(int, const QString&) { callerIsThisUser(*item_); }

  signals:
    void NewTitle();
    void NewIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

  private:
    // After the reply: what a click does may take its time.
    void activate(QPoint at) {
        const auto& action = item_->actions().activate;
        run(action ? std::function<void()>([action, at] { action(at); }) : nullptr);
    }

    void run(const std::function<void()>& action) {
        if (callerIsThisUser(*item_) && action)
            QTimer::singleShot(0, item_, action);
    }

    StatusNotifierItem* item_;
};

StatusNotifierItem::StatusNotifierItem(QMenu* menu, Actions actions, Icon icon)
    // Never the name of an earlier item's connection, which Qt may still be closing: an item
    // made at a freed item's address would get that dying connection and never register.
    : connectionName_(QStringLiteral("larchwell-item-") +
                      QUuid::createUuid().toString(QUuid::Id128)),
      actions_(std::move(actions)), icon_(std::move(icon)) {
    qDBusRegisterMetaType<SniImage>();
    qDBusRegisterMetaType<SniImages>();
    qDBusRegisterMetaType<SniToolTip>();
    // A connection of the item's own: a host knows the item by its unique name, and closing
    // it is how the item leaves every host, even one that missed an unregistration.
    connection_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_));
    if (!connection_->isConnected())
        return;
    adaptor_ = new StatusNotifierItemAdaptor(this);
    new BusProperties(this, *this);
    connection_->registerObject(itemPath, this, QDBusConnection::ExportAdaptors);
    menu_ = std::make_unique<DBusMenuExporter>(menu, *connection_, menuPath);

    retry_.setSingleShot(true);
    retry_.setInterval(200);
    connect(&retry_, &QTimer::timeout, this, &StatusNotifierItem::sendRegistration);
    // Watched before the bus is asked, so a watcher coming or going in between is not missed;
    // nothing here waits for the bus, which a flood can keep busy for seconds.
    watcher_ = Watcher::unknown;
    watcherOwner_ = std::make_unique<QDBusServiceWatcher>(watcherService, *connection_,
                                                          QDBusServiceWatcher::WatchForOwnerChange);
    connect(watcherOwner_.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                watcherOwner(!owner.isEmpty());
            });
    // A watcher may own its name before its host is up, and a host may come and go while the
    // watcher stays: register again whenever a host does.
    connection_->connect(watcherService, watcherPath, watcherService,
                         QStringLiteral("StatusNotifierHostRegistered"), this,
                         SLOT(hostRegistered()));
    auto* asked = new QDBusPendingCallWatcher(
        connection_->interface()->asyncCall(QStringLiteral("NameHasOwner"), watcherService), this);
    connect(asked, &QDBusPendingCallWatcher::finished, this, [this, asked] {
        asked->deleteLater();
        // Answered after any change of owner the bus sent before it: the newer word.
        const QDBusPendingReply<bool> owned = *asked;
        // A bus that cannot say leaves what it said before, or none: the XEmbed icon then.
        const bool present = owned.isValid() ? owned.value() : watcher_ == Watcher::present;
        if (watcher_ == Watcher::unknown || (watcher_ == Watcher::present) != present)
            watcherOwner(present);
    });
}

StatusNotifierItem::~StatusNotifierItem() {
    watcherOwner_.reset();
    menu_.reset();
    if (connection_->isConnected())
        connection_->unregisterObject(itemPath);
    connection_.reset();
    QDBusConnection::disconnectFromBus(connectionName_);
}

void StatusNotifierItem::watcherOwner(bool owned) {
    watcher_ = owned ? Watcher::present : Watcher::absent;
    if (!owned) {
        retry_.stop();
        emit watcherGone();
        return;
    }
    // A new owner, even straight after another, is a watcher that knows nothing of the item.
    registerWithWatcher();
    emit watcherAppeared();
}

void StatusNotifierItem::iconChanged() {
    if (adaptor_)
        emit adaptor_->NewIcon();
}

void StatusNotifierItem::setToolTip(const QString& text) {
    if (text == toolTip_)
        return;
    toolTip_ = text;
    if (adaptor_)
        emit adaptor_->NewToolTip();
}

void StatusNotifierItem::hostRegistered() {
    registerWithWatcher();
}

void StatusNotifierItem::registerWithWatcher() {
    attempt_ = 0;
    sendRegistration();
}

void StatusNotifierItem::sendRegistration() {
    retry_.stop();
    if (registering_) {
        registerAgain_ = true;
        return;
    }
    registering_ = true;
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, watcherPath, watcherService,
                                                       "RegisterStatusNotifierItem");
    call << connection_->baseService();
    auto* pending =
        new QDBusPendingCallWatcher(connection_->asyncCall(call, registrationTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
        pending->deleteLater();
        registering_ = false;
        if (registerAgain_) {
            registerAgain_ = false;
            attempt_ = 0;
            sendRegistration();
            return;
        }
        // A watcher that owns its name a moment before its object answers: ask again a few
        // times; one that is gone calls again when it is back.
        constexpr int attempts = 10;
        if (pending->isError() && watcher_ == Watcher::present && ++attempt_ < attempts)
            retry_.start();
    });
}

} // namespace larchwell

#include "StatusNotifierItem.moc"
