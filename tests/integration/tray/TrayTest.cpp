// The tray item and the popover on a real display, against a StatusNotifierItem watcher or an
// XEmbed tray (see with-display). Each host needs a process of its own: Qt chooses between
// them once per process, so each suite runs only under the host it names.

#include "DBusMenuExporter.h"
#include "EventLoop.h"
#include "FakeUserDefaults.h"
#include "Localization.h"
#include "PopoverWindow.h"
#include "QtMainQueue.h"
#include "ScopedSettingsStore.h"
#include "Settings.h"
#include "StatusControllerFactory.h"
#include "StatusTitle.h"
#include "TrayPicture.h"
#include "TrayStatusItem.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <unistd.h>

namespace larchwell {
namespace {

const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString itemPath = QStringLiteral("/StatusNotifierItem");

using testing::runEventsFor;
using testing::waitUntil;

// The bus names the watcher has seen register, in order.
QStringList registeredItems() {
    QFile record(qEnvironmentVariable("LARCHWELL_WATCHER_RECORD"));
    if (!record.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(record.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A D-Bus call answered while the event loop runs: the item lives in this very process.
std::optional<QDBusMessage> call(const QDBusMessage& message) {
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message);
    if (!waitUntil([&] { return pending.isFinished(); }) || pending.isError())
        return std::nullopt;
    return pending.reply();
}

std::optional<QVariant> itemProperty(const QString& service, const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, itemPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << itemInterface << name;
    const auto reply = call(get);
    if (!reply || reply->arguments().isEmpty())
        return std::nullopt;
    return reply->arguments().first().value<QDBusVariant>().variant();
}

struct IconImage {
    int width = 0;
    int height = 0;
    QByteArray argb; // ARGB32 in network byte order
};

QList<IconImage> readImages(const QDBusArgument& argument) {
    QList<IconImage> images;
    argument.beginArray();
    while (!argument.atEnd()) {
        IconImage image;
        argument.beginStructure();
        argument >> image.width >> image.height >> image.argb;
        argument.endStructure();
        images.push_back(image);
    }
    argument.endArray();
    return images;
}

QList<IconImage> iconPixmaps(const QString& service) {
    const auto value = itemProperty(service, QStringLiteral("IconPixmap"));
    return value ? readImages(value->value<QDBusArgument>()) : QList<IconImage>{};
}

// The tooltip's title and text, as a tray host reads them.
QString toolTip(const QString& service) {
    const auto value = itemProperty(service, QStringLiteral("ToolTip"));
    if (!value)
        return {};
    const QDBusArgument argument = value->value<QDBusArgument>();
    QString iconName, title, text;
    argument.beginStructure();
    argument >> iconName;
    readImages(argument);
    argument >> title >> text;
    argument.endStructure();
    return title + text;
}

// Our picture as the SNI protocol carries it: ARGB32, network byte order.
QByteArray networkOrder(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QByteArray bytes;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb pixel = line[x];
            bytes.append(char(qAlpha(pixel))).append(char(qRed(pixel)));
            bytes.append(char(qGreen(pixel))).append(char(qBlue(pixel)));
        }
    }
    return bytes;
}

std::optional<IconImage> imageOfSize(const QList<IconImage>& images, int pixels) {
    for (const IconImage& image : images) {
        if (image.width == pixels && image.height == pixels)
            return image;
    }
    return std::nullopt;
}

class NewIconCounter : public QObject {
    Q_OBJECT
  public:
    int count = 0;
  public slots:
    void newIcon() { ++count; }
};

const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

struct MenuEntry {
    int id = 0;
    QVariantMap properties;
    std::vector<MenuEntry> children;
};

// One item of a layout, (ia{sv}av), with its children.
MenuEntry readEntry(const QDBusArgument& item) {
    MenuEntry entry;
    item.beginStructure();
    item >> entry.id >> entry.properties;
    item.beginArray();
    while (!item.atEnd()) {
        QDBusVariant child;
        item >> child;
        entry.children.push_back(readEntry(child.variant().value<QDBusArgument>()));
    }
    item.endArray();
    item.endStructure();
    return entry;
}

// The entries of an exported menu, as a host reads them whole (GetLayout).
std::vector<MenuEntry> menuEntries(const QString& service, const QString& path) {
    QDBusMessage get = QDBusMessage::createMethodCall(service, path, menuInterface, "GetLayout");
    get << 0 << -1 << QStringList();
    const auto reply = call(get);
    if (!reply || reply->arguments().size() < 2)
        return {};
    return readEntry(reply->arguments().at(1).value<QDBusArgument>()).children;
}

// Labels in order, "-" for a separator.
QStringList entryLabels(const std::vector<MenuEntry>& entries) {
    QStringList labels;
    for (const MenuEntry& entry : entries) {
        labels.push_back(entry.properties.value("type") == "separator"
                             ? QStringLiteral("-")
                             : entry.properties.value("label").toString());
    }
    return labels;
}

int entryId(const std::vector<MenuEntry>& entries, std::string_view label) {
    for (const MenuEntry& entry : entries) {
        if (entry.properties.value("label").toString().toStdString() == label)
            return entry.id;
    }
    return -1;
}

bool aboutToShow(const QString& service, const QString& path) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(service, path, menuInterface, "AboutToShow");
    message << 0;
    const auto reply = call(message);
    return reply && reply->arguments().value(0).toBool();
}

void clickEntry(const QString& service, const QString& path, int id) {
    QDBusMessage event = QDBusMessage::createMethodCall(service, path, menuInterface, "Event");
    event << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
    ASSERT_TRUE(call(event));
    runEventsFor(200);
}

// What a host hears of a menu: its changed properties and its new layouts.
class MenuSignals : public QObject {
    Q_OBJECT
  public:
    struct PropertiesUpdate {
        QMap<int, QVariantMap> updated;
        QMap<int, QStringList> removed;
    };

    MenuSignals(const QString& service, const QString& path) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.connect(service, path, menuInterface, "ItemsPropertiesUpdated", this,
                    SLOT(propertiesUpdated(QDBusMessage)));
        bus.connect(service, path, menuInterface, "LayoutUpdated", this,
                    SLOT(layoutUpdated(QDBusMessage)));
        // A round trip: the bus has the subscriptions before anything else is asked of it.
        bus.interface()->isServiceRegistered(service);
    }
    void clear() {
        properties.clear();
        layouts.clear();
    }

    std::vector<PropertiesUpdate> properties;
    std::vector<uint> layouts; // the revisions announced

  private:
    // An array of (id, values) structures.
    template <typename Values> static QMap<int, Values> byId(const QVariant& array) {
        const QDBusArgument argument = array.value<QDBusArgument>();
        QMap<int, Values> items;
        argument.beginArray();
        while (!argument.atEnd()) {
            int id = 0;
            Values values;
            argument.beginStructure();
            argument >> id >> values;
            argument.endStructure();
            items.insert(id, values);
        }
        argument.endArray();
        return items;
    }

  public slots:
    void propertiesUpdated(const QDBusMessage& message) {
        properties.push_back({byId<QVariantMap>(message.arguments().value(0)),
                              byId<QStringList>(message.arguments().value(1))});
    }
    void layoutUpdated(const QDBusMessage& message) {
        layouts.push_back(message.arguments().value(0).toUInt());
    }
};

// A program run to its end while the event loop runs (it may call this very process): its
// exit status (-1 when it crashed or did not end) and what it said on stderr.
struct Finished {
    int status = -1;
    QString error;
};

Finished runToEnd(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, 60)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

// gdbus's call, as this user or as another (uid 65534).
Finished busCall(bool anotherUser, const QString& service, const QString& path,
                 const QString& method, const QStringList& arguments) {
    const QStringList call =
        QStringList{"gdbus", "call",          "--session", "--timeout", "10",   "--dest",
                    service, "--object-path", path,        "--method",  method, "--"} +
        arguments;
    if (!anotherUser)
        return runToEnd(call.first(), call.mid(1));
    return runToEnd("setpriv",
                    QStringList{"--reuid=65534", "--regid=65534", "--clear-groups"} + call);
}

// Only root of the machine's own user namespace can take another uid (not root in
// `unshare -r`).
bool canCallAsAnotherUser() {
    QFile map(QStringLiteral("/proc/self/uid_map"));
    return getuid() == 0 && map.open(QIODevice::ReadOnly) &&
           map.readAll().simplified() == "0 0 4294967295";
}

bool hostIs(const char* host) {
    return qEnvironmentVariable("LARCHWELL_TRAY_HOST") == QLatin1String(host);
}

std::string title(Status status, const char* percent) {
    return std::string(glyph(status)) + " " + percent;
}

TEST(StatusNotifierTray, TooltipClickMenuAndIconReachTheHost) {
    if (!hostIs("sni"))
        GTEST_SKIP() << "needs a StatusNotifierItem watcher (with-display --watcher)";
    int clicks = 0;
    int shows = 0;
    int refreshes = 0;
    TrayStatusItem item;
    item.setClickAction([&] { ++clicks; });
    item.setMenu({[&] { ++shows; }, [&] { ++refreshes; }, [] {}, [] {}, [] {}});
    item.setTitle(title(Status::ok, "42%"));
    item.setDescription("alice: space 42%, files 3% \u2013 OK");

    ASSERT_TRUE(waitUntil([] { return !registeredItems().isEmpty(); }))
        << "the item never registered with the watcher";
    const QString service = registeredItems().constLast();
    EXPECT_TRUE(waitUntil([&] { return toolTip(service).contains("alice: space 42%"); }))
        << toolTip(service).toStdString();
    EXPECT_TRUE(item.geometry().isEmpty());
    EXPECT_EQ(itemProperty(service, "Category")->toString(), "ApplicationStatus");
    EXPECT_EQ(itemProperty(service, "Status")->toString(), "Active");
    EXPECT_EQ(itemProperty(service, "Id")->toString(), "Larchwell");
    EXPECT_FALSE(itemProperty(service, "ItemIsMenu")->toBool());

    // A left click in the host.
    QDBusMessage activate =
        QDBusMessage::createMethodCall(service, itemPath, itemInterface, "Activate");
    activate << 0 << 0;
    ASSERT_TRUE(call(activate));
    EXPECT_TRUE(waitUntil([&] { return clicks == 1; }));

    // The host gets our drawing itself, at the sizes trays use, not a scaled copy.
    const QList<IconImage> first = iconPixmaps(service);
    for (const int pixels : {16, 22, 44}) {
        const auto image = imageOfSize(first, pixels);
        ASSERT_TRUE(image) << pixels << " px missing";
        EXPECT_EQ(image->argb,
                  networkOrder(paintTrayIcon(trayPicture(title(Status::ok, "42%")), pixels)));
    }

    // Only a title that looks different sends a new icon; signals keep their order, so once
    // the changed one is counted, one from the unchanged title would have been too.
    NewIconCounter counter;
    ASSERT_TRUE(QDBusConnection::sessionBus().connect(service, itemPath, itemInterface, "NewIcon",
                                                      &counter, SLOT(newIcon())));
    runEventsFor(200);
    item.setTitle(title(Status::ok, "42%"));
    item.setTitle(title(Status::ok, "42\u00A0%")); // the same picture in another locale
    item.setTitle(markFetching(title(Status::ok, "42%")));
    ASSERT_TRUE(waitUntil([&] { return counter.count >= 1; }));
    runEventsFor(300);
    EXPECT_EQ(counter.count, 1);
    const auto fetching = imageOfSize(iconPixmaps(service), 22);
    ASSERT_TRUE(fetching);
    EXPECT_NE(fetching->argb, imageOfSize(first, 22)->argb);
    // Back from the fetch: the report's picture again, as first drawn; a new figure is drawn
    // afresh.
    item.setTitle(title(Status::ok, "42%"));
    ASSERT_TRUE(waitUntil([&] { return counter.count >= 2; }));
    EXPECT_EQ(imageOfSize(iconPixmaps(service), 22)->argb, imageOfSize(first, 22)->argb);
    item.setTitle(title(Status::ok, "43%"));
    ASSERT_TRUE(waitUntil([&] { return counter.count >= 3; }));
    EXPECT_EQ(imageOfSize(iconPixmaps(service), 22)->argb,
              networkOrder(paintTrayIcon(trayPicture(title(Status::ok, "43%")), 22)));

    // The context menu, for hosts whose click opens it: the panel first, then its actions.
    const auto menu = itemProperty(service, QStringLiteral("Menu"));
    ASSERT_TRUE(menu);
    const QString menuPath = menu->value<QDBusObjectPath>().path();
    const std::vector<MenuEntry> entries = menuEntries(service, menuPath);
    const auto text = [](const char* key) { return QString::fromStdString(L(key)); };
    EXPECT_EQ(entryLabels(entries),
              (QStringList{text("notify.action.open"), "-", text("button.refresh"),
                           text("button.preferences"), text("button.examine"), "-",
                           text("button.quit")}));
    const int show = entryId(entries, L("notify.action.open"));
    const int refresh = entryId(entries, L("button.refresh"));
    clickEntry(service, menuPath, show);
    EXPECT_EQ(shows, 1);

    // Refresh greyed out while a fetch runs, and back: each change reaches a host that has
    // read the menu already as a changed property, and a click on a greyed entry does nothing.
    MenuSignals heard(service, menuPath);
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled ? "enabled" : "greyed out");
        heard.clear();
        item.setRefreshEnabled(enabled);
        ASSERT_TRUE(waitUntil([&] { return !heard.properties.empty(); }));
        EXPECT_FALSE(aboutToShow(service, menuPath)) << "all was announced";
        ASSERT_EQ(heard.properties.size(), 1u);
        EXPECT_EQ(heard.properties[0].updated,
                  (QMap<int, QVariantMap>{{refresh, {{"enabled", enabled}}}}));
        EXPECT_TRUE(heard.layouts.empty()) << "no entry came or went";
        clickEntry(service, menuPath, refresh);
        EXPECT_EQ(refreshes, enabled ? 1 : 0);
    }

    // An item the menu does not have is an error, not a value.
    QDBusMessage property =
        QDBusMessage::createMethodCall(service, menuPath, "com.canonical.dbusmenu", "GetProperty");
    property << 99 << QStringLiteral("label");
    QDBusPendingCall unknown = QDBusConnection::sessionBus().asyncCall(property);
    ASSERT_TRUE(waitUntil([&] { return unknown.isFinished(); }));
    EXPECT_EQ(unknown.error().type(), QDBusError::InvalidArgs)
        << unknown.error().message().toStdString();
}

// On a bus that admits every user, another user's process can reach the item and its menu: it
// may neither click, open the menu, run an entry nor read anything (the figures are in the
// tooltip). Every method either interface has, and the properties of both, refused as
// AccessDenied; the same calls of this user are answered.
TEST(StatusNotifierTray, AnotherUsersCallsAndReadsAreRefused) {
    if (!hostIs("sni") || !qEnvironmentVariableIsSet("LARCHWELL_BUS_ANY_USER"))
        GTEST_SKIP() << "needs a bus for every user (with-display --watcher --any-user)";
    if (!canCallAsAnotherUser())
        GTEST_SKIP() << "another user's calls: not tried (needs root outside a user namespace)";
    int clicks = 0;
    int shows = 0;
    TrayStatusItem item;
    item.setClickAction([&] { ++clicks; });
    item.setMenu({[&] { ++shows; }, [] {}, [] {}, [] {}, [] {}});
    item.setTitle(title(Status::ok, "42%"));
    item.setDescription("alice: space 42%, files 3% \u2013 OK");
    ASSERT_TRUE(waitUntil([] { return !registeredItems().isEmpty(); }));
    const QString service = registeredItems().constLast();
    const QString menuPath = QStringLiteral("/MenuBar");
    const int show = entryId(menuEntries(service, menuPath), L("notify.action.open"));
    ASSERT_GT(show, 0);
    const QString event = QStringLiteral("(%1, 'clicked', <0>, uint32 0)").arg(show);
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties.");

    struct Case {
        QString path;
        QString method;
        QStringList arguments;
        const char* ownError = nullptr; // what this user's call is answered with, if an error
    };
    const Case cases[] = {
        {itemPath, itemInterface + ".Activate", {"0", "0"}},
        {itemPath, itemInterface + ".SecondaryActivate", {"0", "0"}},
        {itemPath, itemInterface + ".ContextMenu", {"0", "0"}},
        {itemPath, itemInterface + ".Scroll", {"1", "vertical"}},
        {itemPath, properties + "Get", {itemInterface, "ToolTip"}},
        {itemPath, properties + "GetAll", {itemInterface}},
        {itemPath,
         properties + "Set",
         {itemInterface, "Id", "<'x'>"},
         "org.freedesktop.DBus.Error.PropertyReadOnly"},
        {menuPath, menuInterface + ".GetLayout", {"0", "-1", "@as []"}},
        {menuPath, menuInterface + ".GetGroupProperties", {"[1]", "@as []"}},
        {menuPath, menuInterface + ".GetProperty", {"1", "label"}},
        {menuPath, menuInterface + ".Event", {QString::number(show), "clicked", "<0>", "0"}},
        {menuPath, menuInterface + ".EventGroup", {'[' + event + ']'}},
        {menuPath, menuInterface + ".AboutToShow", {"0"}},
        {menuPath, menuInterface + ".AboutToShowGroup", {"[0]"}},
        {menuPath, properties + "Get", {menuInterface, "Version"}},
        {menuPath, properties + "GetAll", {menuInterface}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.path.toStdString() + " " + test.method.toStdString());
        const Finished refused = busCall(true, service, test.path, test.method, test.arguments);
        EXPECT_NE(refused.status, 0);
        EXPECT_TRUE(refused.error.contains("org.freedesktop.DBus.Error.AccessDenied") &&
                    refused.error.contains("another user's request"))
            << refused.error.toStdString();
    }
    runEventsFor(300);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(shows, 0);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "another user opened the menu";

    for (const Case& test : cases) {
        SCOPED_TRACE(test.path.toStdString() + " " + test.method.toStdString());
        const Finished answered = busCall(false, service, test.path, test.method, test.arguments);
        if (test.ownError) {
            EXPECT_TRUE(answered.error.contains(test.ownError)) << answered.error.toStdString();
        } else {
            EXPECT_EQ(answered.status, 0) << answered.error.toStdString();
        }
    }
    EXPECT_TRUE(waitUntil([&] { return clicks == 2 && shows == 2; }))
        << clicks << " clicks, " << shows << " entries run";
    EXPECT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    if (QWidget* menu = QApplication::activePopupWidget())
        menu->close();
}

// Hosts read '_' as the access-key mark and show "__" as one underscore; Qt marks the key
// with '&'. A label reaches the host as Qt shows it.
TEST(StatusNotifierTray, MenuLabelsKeepUnderscoresAndAccessKeys) {
    if (!hostIs("sni"))
        GTEST_SKIP() << "needs a session bus (with-display --watcher)";
    QMenu menu;
    menu.addAction(QStringLiteral("my_share && &more"));
    const QString path = QStringLiteral("/LabelTest");
    DBusMenuExporter exporter(&menu, QDBusConnection::sessionBus(), path);
    EXPECT_EQ(entryLabels(menuEntries(QDBusConnection::sessionBus().baseService(), path)),
              QStringList{"my__share & _more"});
}

// A host that has read the menu learns of each change: a changed property of an entry it knows
// as that property alone (ItemsPropertiesUpdated), entries that come, go or change their kind
// as a new layout (LayoutUpdated). Changes made together are announced together.
TEST(StatusNotifierTray, MenuChangesReachTheHostAsPropertiesOrLayout) {
    if (!hostIs("sni"))
        GTEST_SKIP() << "needs a session bus (with-display --watcher)";
    QMenu menu;
    QAction* open = menu.addAction(QStringLiteral("Open"));
    QAction* middle = menu.addSeparator();
    QAction* quit = menu.addAction(QStringLiteral("Quit"));
    QAction* help = nullptr;
    // The exporter on a connection of its own, as the tray item has: its signals reach this
    // test's connection through the bus.
    QDBusConnection connection =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("menu-test"));
    const QString path = QStringLiteral("/ChangeTest");
    auto exporter = std::make_unique<DBusMenuExporter>(&menu, connection, path);
    const QString service = connection.baseService();
    const std::vector<MenuEntry> first = menuEntries(service, path);
    ASSERT_EQ(first.size(), 3u);
    const int openId = first[0].id, middleId = first[1].id, quitId = first[2].id;
    MenuSignals heard(service, path);

    struct Case {
        const char* name;
        std::function<void()> change;
        QMap<int, QVariantMap> updated;
        QMap<int, QStringList> removed;
        bool layout;
    };
    const Case cases[] = {
        {"label", [&] { open->setText("Op_en"); }, {{openId, {{"label", "Op__en"}}}}, {}, false},
        {"greyed out",
         [&] { quit->setEnabled(false); },
         {{quitId, {{"enabled", false}}}},
         {},
         false},
        // Qt disables a hidden action too.
        {"hidden",
         [&] { open->setVisible(false); },
         {{openId, {{"visible", false}, {"enabled", false}}}},
         {},
         false},
        {"two at once",
         [&] {
             open->setVisible(true);
             quit->setEnabled(true);
         },
         {{openId, {{"visible", true}, {"enabled", true}}}, {quitId, {{"enabled", true}}}},
         {},
         false},
        {"separator becomes an entry",
         [&] {
             middle->setSeparator(false);
             middle->setText("Middle");
         },
         {{middleId, {{"label", "Middle"}, {"enabled", true}}}},
         {{middleId, {"type"}}},
         true},
        {"entry added", [&] { help = menu.addAction("Help"); }, {}, {}, true},
        {"entry removed", [&] { menu.removeAction(help); }, {}, {}, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        heard.clear();
        test.change();
        ASSERT_TRUE(waitUntil([&] { return !heard.properties.empty() || !heard.layouts.empty(); }));
        // Its reply comes after every signal sent before it.
        EXPECT_FALSE(aboutToShow(service, path)) << "all was announced";
        if (test.updated.isEmpty() && test.removed.isEmpty()) {
            EXPECT_TRUE(heard.properties.empty());
        } else {
            ASSERT_EQ(heard.properties.size(), 1u);
            EXPECT_EQ(heard.properties[0].updated, test.updated);
            EXPECT_EQ(heard.properties[0].removed, test.removed);
        }
        EXPECT_EQ(heard.layouts.size(), test.layout ? 1u : 0u);
    }

    // The menu's own preparation as the host is about to show it: what it changes goes out
    // with the answer.
    heard.clear();
    QObject::connect(&menu, &QMenu::aboutToShow, [&] { quit->setEnabled(false); });
    EXPECT_TRUE(aboutToShow(service, path)) << "a changed menu";
    ASSERT_TRUE(waitUntil([&] { return !heard.properties.empty(); }));
    EXPECT_EQ(heard.properties[0].updated,
              (QMap<int, QVariantMap>{{quitId, {{"enabled", false}}}}));
    exporter.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("menu-test"));
}

// The program's own wiring: a controller from the factory puts its item in the tray, shows a
// failed fetch there, and takes the item away when stopped. The service is a loopback port
// nobody listens on, and no keyring runs on this bus.
TEST(StatusNotifierTray, FactoryControllerShowsAFailureAndLeavesWhenStopped) {
    if (!hostIs("sni"))
        GTEST_SKIP() << "needs a StatusNotifierItem watcher (with-display --watcher)";
    auto defaults = std::make_shared<testing::FakeUserDefaults>();
    defaults->values = {{"serverURL", "http://127.0.0.1:9"}, {"username", "alice"}};
    const testing::ScopedSettingsStore settings(defaults);
    const qsizetype before = registeredItems().size();

    // The adapters from the module beside the test, as the program loads them.
    ControllerLinks links;
    links.adapters = std::make_shared<AdapterModule>(AdapterModule::besideProgram(),
                                                     std::make_shared<QtMainQueue>());
    auto controller = makeStatusController(std::move(links));
    controller->start();
    ASSERT_TRUE(waitUntil([&] { return registeredItems().size() > before; }));
    const QString service = registeredItems().constLast();
    const QString failed = QString::fromStdString("Larchwell \u2014 ");
    EXPECT_TRUE(waitUntil([&] { return toolTip(service).startsWith(failed); }))
        << toolTip(service).toStdString();
    const auto shown = imageOfSize(iconPixmaps(service), 22);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->argb, networkOrder(paintTrayIcon(trayPicture(errorGlyph), 22)));

    controller->stop();
    controller.reset();
    EXPECT_TRUE(waitUntil([&] { return !itemProperty(service, "ToolTip"); }))
        << "the item stayed in the tray";
}

bool startWatcher(QProcess& watcher, QStringList options = {}) {
    watcher.start(qEnvironmentVariable("LARCHWELL_STATUS_NOTIFIER_WATCHER"),
                  options << qEnvironmentVariable("LARCHWELL_WATCHER_RECORD"));
    return watcher.waitForStarted();
}

// As on Wayland, where no XEmbed tray exists: the item waits for a watcher, and a watcher
// that restarts (the panel crashed) gets the item again.
TEST(LateStatusNotifierTray, ItemRegistersWhenAWatcherAppearsAndAgainWhenItRestarts) {
    if (!hostIs("none"))
        GTEST_SKIP() << "needs a session without a tray (with-display)";
    TrayStatusItem item(false);
    item.setTitle(title(Status::soft, "97%"));
    item.setDescription("bob: space 97%, files 1% \u2013 soft");
    runEventsFor(300);
    EXPECT_FALSE(item.isShown()) << "no tray shows it yet";

    QProcess watcher;
    // As a panel that owns the watcher's name a moment before its host is up.
    ASSERT_TRUE(startWatcher(watcher, {"--host-after", "500"}));
    ASSERT_TRUE(waitUntil([] { return registeredItems().size() == 1; }))
        << "the item did not register with a watcher that came later";
    const QString service = registeredItems().constLast();
    EXPECT_TRUE(waitUntil([&] { return toolTip(service).contains("bob: space 97%"); }));
    EXPECT_TRUE(waitUntil([&] { return item.isShown(); }));

    watcher.terminate();
    ASSERT_TRUE(watcher.waitForFinished());
    ASSERT_TRUE(waitUntil([] {
        return !QDBusConnection::sessionBus().interface()->isServiceRegistered(
            "org.kde.StatusNotifierWatcher");
    }));
    ASSERT_TRUE(startWatcher(watcher));
    EXPECT_TRUE(waitUntil([] { return registeredItems().size() == 2; }))
        << "the item did not register again after the watcher restarted";
    watcher.terminate();
    watcher.waitForFinished();
}

// The registrations the flooding watcher was sent, and whether its flood is over.
struct Calls {
    QStringList services;
    bool flooded = false;
};

Calls watcherCalls(const QString& file) {
    QFile record(file);
    Calls calls;
    if (!record.open(QIODevice::ReadOnly))
        return calls;
    for (const QString& line :
         QString::fromUtf8(record.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line == QLatin1String("# flooded"))
            calls.flooded = true;
        else
            calls.services.push_back(line);
    }
    return calls;
}

// A watcher that never answers the item's registration and says 20,000 times that a host
// registered: one registration stays in flight, the item does not wait for the bus, and it
// registers once the watcher answers again.
TEST(LateStatusNotifierTray, AHostRegisteredFloodKeepsOneRegistrationInFlight) {
    if (!hostIs("none"))
        GTEST_SKIP() << "needs a session without a tray (with-display)";
    const QString callsFile = qEnvironmentVariable("LARCHWELL_WATCHER_RECORD") + ".calls";
    const qsizetype before = registeredItems().size();
    TrayStatusItem item(false);
    item.setTitle(title(Status::ok, "12%"));

    // How long the event loop went without a turn, the longest while the flood lasts.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    sinceTick.start();
    tick.start(20);

    QProcess watcher;
    ASSERT_TRUE(startWatcher(watcher, {"--flood", "20000", "--calls", callsFile}));
    ASSERT_TRUE(waitUntil([&] { return watcherCalls(callsFile).flooded; }, 120))
        << "the flood did not end";
    // Whatever the flood made the item send has reached the watcher by the time it answers
    // this user's call; the item answers it from the event loop the flood went to.
    const QString service = watcherCalls(callsFile).services.value(0);
    const Finished answered = busCall(false, service, itemPath,
                                      "org.freedesktop.DBus.Properties.Get", {itemInterface, "Id"});
    EXPECT_EQ(answered.status, 0) << answered.error.toStdString();
    runEventsFor(1000);
    EXPECT_LE(watcherCalls(callsFile).services.size(), 2) << "registrations sent during the flood";
    std::cout << "longest turn of the event loop during the flood: " << longestGap << " ms\n";

    // The call in flight ends unanswered; the one kept for later goes out and is answered.
    EXPECT_TRUE(waitUntil([&] { return registeredItems().size() == before + 1; }, 60))
        << "the item never registered after the flood";
    EXPECT_EQ(registeredItems().value(before), service);
    EXPECT_LE(watcherCalls(callsFile).services.size(), 3);
    watcher.terminate();
    watcher.waitForFinished();
}

// Clicks with the X server's test extension, as a user's pointer would.
void click(QPoint at, int button = 1) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {"mousemove", QString::number(at.x()), QString::number(at.y()), "click",
                   QString::number(button)});
    ASSERT_TRUE(waitUntil([&] { return xdotool.state() == QProcess::NotRunning; }));
}

TEST(XEmbedTray, IconDocksAndAClickTogglesThePopoverBelowIt) {
    if (!hostIs("xembed"))
        GTEST_SKIP() << "needs an XEmbed tray (with-display --xembed-tray)";
    TrayStatusItem item;
    PopoverWindow popover([&] { return item.geometry(); });
    popover.buildPanel({[] {}, [] {}, [] {}});
    int clicks = 0;
    item.setClickAction([&] {
        ++clicks;
        if (popover.isShown())
            popover.close();
        else
            popover.show(PanelAnchor::trayItem);
    });
    item.setMenu({[&] {
                      if (!popover.isShown())
                          popover.show(PanelAnchor::trayItem);
                  },
                  [] {}, [] {}, [] {}, [] {}});
    item.setRefreshEnabled(false);
    item.setTitle(title(Status::approachHard, "103%"));

    ASSERT_TRUE(waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    // The tray: 200 by 32 pixels at the screen's top right corner (see with-display).
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect tray(screen.right() + 1 - 200, screen.top(), 200, 32);
    ASSERT_TRUE(waitUntil([&] {
        return !item.geometry().isEmpty() && tray.contains(item.geometry());
    })) << "the icon never docked";
    const QRect icon = item.geometry();

    // The right button opens the menu: the panel first, refresh greyed out during a fetch.
    click(icon.center(), 3);
    ASSERT_TRUE(waitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 7);
    EXPECT_EQ(actions[0]->text().toStdString(), L("notify.action.open"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text().toStdString(), L("button.refresh"));
    EXPECT_FALSE(actions[2]->isEnabled());
    EXPECT_EQ(actions[3]->text().toStdString(), L("button.preferences"));
    EXPECT_EQ(actions[4]->text().toStdString(), L("button.examine"));
    EXPECT_TRUE(actions[5]->isSeparator());
    EXPECT_EQ(actions[6]->text().toStdString(), L("button.quit"));
    item.setRefreshEnabled(true);
    EXPECT_TRUE(actions[2]->isEnabled()) << "refresh once the fetch has ended";

    // Choosing the first entry with the pointer shows the popover.
    click(menu->mapToGlobal(menu->actionGeometry(menu->actions()[0]).center()));
    EXPECT_TRUE(waitUntil([&] { return popover.isShown(); })) << "the menu did not show the panel";
    EXPECT_EQ(clicks, 0);
    popover.close();

    click(icon.center());
    ASSERT_TRUE(waitUntil([&] { return popover.isShown(); }))
        << "clicks " << clicks << " at " << icon.center().x() << "," << icon.center().y();
    EXPECT_EQ(clicks, 1);
    const QRect shown = popover.window()->frameGeometry();
    EXPECT_GT(shown.top(), icon.bottom()) << "not below the tray item";
    EXPECT_TRUE(screen.contains(shown)) << "outside the screen";

    // A click on the item while the popover is open closes it, and only closes it.
    click(icon.center());
    EXPECT_TRUE(waitUntil([&] { return !popover.isShown(); }));
    runEventsFor(500);
    EXPECT_FALSE(popover.isShown());

    // A click elsewhere closes it as well.
    click(icon.center());
    ASSERT_TRUE(waitUntil([&] { return popover.isShown(); }));
    click(QPoint(200, 500));
    EXPECT_TRUE(waitUntil([&] { return !popover.isShown(); }));

    // A panel with a StatusNotifierItem watcher starts later (a desktop's own tray comes up
    // after a plain one): the item moves there and leaves the XEmbed tray.
    QProcess watcher;
    ASSERT_TRUE(startWatcher(watcher, {"--host-after", "100"}));
    EXPECT_TRUE(waitUntil([] { return registeredItems().size() == 1; }))
        << "the item did not register with the watcher";
    EXPECT_TRUE(waitUntil([&] { return item.geometry().isEmpty(); })) << "the XEmbed icon stayed";
    watcher.terminate();
    watcher.waitForFinished();
}

// A watcher that appears and goes (a panel restarting, snixembed stopped): the item moves to
// it, and back to the XEmbed tray when it has gone, where a click reaches it again.
TEST(XEmbedTray, TheIconComesBackWhenTheWatcherGoes) {
    if (!hostIs("xembed"))
        GTEST_SKIP() << "needs an XEmbed tray (with-display --xembed-tray)";
    TrayStatusItem item;
    int clicks = 0;
    item.setClickAction([&] { ++clicks; });
    item.setTitle(title(Status::ok, "12%"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect tray(screen.right() + 1 - 200, screen.top(), 200, 32);
    const auto docked = [&] {
        return item.isShown() && !item.geometry().isEmpty() && tray.contains(item.geometry());
    };
    ASSERT_TRUE(waitUntil(docked)) << "the icon never docked";

    const qsizetype before = registeredItems().size();
    QProcess watcher;
    ASSERT_TRUE(startWatcher(watcher, {"--host-after", "100"}));
    ASSERT_TRUE(waitUntil([&] { return registeredItems().size() == before + 1; }));
    EXPECT_TRUE(waitUntil([&] { return item.geometry().isEmpty(); })) << "the XEmbed icon stayed";
    watcher.terminate();
    ASSERT_TRUE(watcher.waitForFinished());

    EXPECT_TRUE(waitUntil(docked)) << "the icon did not come back to the XEmbed tray";
    click(item.geometry().center());
    EXPECT_TRUE(waitUntil([&] { return clicks == 1; })) << "a click did not reach the icon";
}

} // namespace
} // namespace larchwell

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Larchwell"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "TrayTest.moc"
