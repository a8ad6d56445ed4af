# What the end-to-end drivers share: a display, a tray host and the reference quota service on a
# session bus, the program's tray item as a tray host sees it, mounts, and the search of what a
# run left behind for secrets. The drivers run inside in-mount-namespace and with-keyring.
import base64
import json
import os
import re
import signal
import subprocess
import time
import urllib.request

from gi.repository import Gio, GLib

ITEM_INTERFACE = "org.kde.StatusNotifierItem"
SERVER = "org.freedesktop.Notifications"
SERVER_PATH = "/org/freedesktop/Notifications"
MENU_INTERFACE = "com.canonical.dbusmenu"
USER, PASSWORD = "demo", "e2e-password"
DIAGNOSTIC = "Larchwell_Larchwell.bundle not found"
STARTED = time.monotonic()


def log(message):
    print(f"[{time.monotonic() - STARTED:6.2f} s] {message}", flush=True)


def fail(message):
    raise AssertionError(message)


def wait_for(what, check, timeout):
    """Polls `check` until it returns something true; generous bounds, for busy machines."""
    end = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            fail(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.05)


def english_texts(source_dir):
    return localized_texts(source_dir, "en")


def localized_texts(source_dir, language):
    """The table of resources/<language>.lproj, each text as written there (escapes kept)."""
    texts = {}
    path = os.path.join(source_dir, "resources", f"{language}.lproj", "Localizable.strings")
    with open(path, encoding="utf-8") as strings:
        for key, value in re.findall(r'^"([^"]+)"\s*=\s*"((?:[^"\\]|\\.)*)";', strings.read(),
                                     re.MULTILINE):
            texts[key] = value
    return texts


class Session:
    """A display, a tray host and a quota service on one session bus, and the programs started
    on them. Without `bus_address` the bus is the one the driver runs in."""

    def __init__(self, args, root, bus_address=None, env=None):
        self.args = args
        self.root = root
        self.children = []
        self.record = os.path.join(root, "registered-items")
        open(self.record, "w").close()
        self.env = dict(env if env is not None else os.environ)
        for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "QT_QPA_PLATFORM",
                     "WAYLAND_DISPLAY"):
            self.env.pop(name, None)
        self.env["LANG"] = "en_US.UTF-8"
        if bus_address:
            # A connection of its own: the shared one would end the driver with the bus.
            self.bus = Gio.DBusConnection.new_for_address_sync(
                bus_address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
            self.env["DBUS_SESSION_BUS_ADDRESS"] = bus_address
        else:
            self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def start(self, command, name, **options):
        out = open(os.path.join(self.args.artifacts, name + ".log"), "a")
        child = subprocess.Popen(command, stdout=options.pop("stdout", out), stderr=out,
                                 env=options.pop("env", self.env), **options)
        self.children.append(child)
        return child

    def stop_all(self):
        for child in reversed(self.children):
            if child.poll() is None:
                child.terminate()
        for child in reversed(self.children):
            try:
                child.wait(timeout=10)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()

    def start_display(self):
        read_end, write_end = os.pipe()
        self.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24",
                    "-nolisten", "tcp", "-noreset"], "xvfb", pass_fds=[write_end])
        os.close(write_end)
        with os.fdopen(read_end) as display:
            number = display.readline().strip()
        if not number:
            fail("Xvfb did not come up")
        self.env["DISPLAY"] = ":" + number
        log(f"display :{number}")

    def start_tray_host(self, name="watcher"):
        self.start([self.args.watcher, self.record], name)
        wait_for("the StatusNotifierWatcher", lambda: self.name_has_owner(
            "org.kde.StatusNotifierWatcher"), 10)

    def start_service(self, report, options=(), port=0):
        """The reference service for USER and PASSWORD; every token it hands out is logged to
        self.token_log, so that a run can be searched for it."""
        service_dir = os.path.join(self.root, "service")
        os.makedirs(service_dir, exist_ok=True)
        self.report_file = os.path.join(service_dir, "demo.json")
        self.token_log = os.path.join(service_dir, "tokens")
        self.write_report(report)
        users = os.path.join(service_dir, "users.json")
        with open(users, "w") as out:
            json.dump({USER: {"password": PASSWORD, "report": "demo.json"}}, out)
        self.service = self.start(
            [self.args.quota_service, "--users", users, "--port", str(port), "--token-log",
             self.token_log, *options], "quota-service", stdout=subprocess.PIPE, text=True)
        line = self.service.stdout.readline()
        match = re.fullmatch(r"listening on (\d+)\n", line)
        if not match:
            fail(f"the quota service did not start: {line!r}")
        self.service_port = int(match.group(1))
        self.service_url = f"http://127.0.0.1:{self.service_port}"
        log(f"quota service at {self.service_url}")

    def kill_service(self):
        self.service.send_signal(signal.SIGKILL)
        self.service.wait()

    def tokens(self):
        try:
            with open(self.token_log) as tokens:
                return [line.strip() for line in tokens if line.strip()]
        except FileNotFoundError:
            return []

    def write_report(self, report):
        # Replaced in one step: the service reads the file afresh on every request.
        partial = self.report_file + ".new"
        with open(partial, "w") as out:
            json.dump(report, out)
        os.replace(partial, self.report_file)

    def quota_requests(self):
        """How many requests for figures the quota service has answered, by any credential."""
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        with opener.open(self.service_url + "/_stats", timeout=10) as answer:
            return sum(json.load(answer)["requests"]["/quota"].values())

    def set_service_mode(self, **mode):
        request = urllib.request.Request(self.service_url + "/_control",
                                         data=json.dumps(mode).encode(), method="POST")
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        with opener.open(request, timeout=10) as answer:
            if answer.status != 200:
                fail(f"the quota service refused {mode}")

    # --- D-Bus ---

    def call(self, name, path, interface, method, parameters, reply=None):
        result = self.bus.call_sync(name, path, interface, method, parameters,
                                    GLib.VariantType(reply) if reply else None,
                                    Gio.DBusCallFlags.NONE, 5000, None)
        return result.unpack() if result else None

    def name_has_owner(self, name):
        return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "NameHasOwner", GLib.Variant("(s)", (name,)),
                         "(b)")[0]

    def owner_pid(self, name):
        return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                         GLib.Variant("(s)", (name,)), "(u)")[0]

    def registrations(self):
        with open(self.record) as record:
            return [line.strip() for line in record if line.strip()]


class Item:
    """One StatusNotifierItem on the bus, as a tray host sees it."""

    def __init__(self, session, registration):
        self.session = session
        name, _, path = registration.partition("/")
        self.name = name
        self.path = "/" + path if path else "/StatusNotifierItem"

    def property(self, name):
        return self.session.call(self.name, self.path, "org.freedesktop.DBus.Properties", "Get",
                                 GLib.Variant("(ss)", (ITEM_INTERFACE, name)), "(v)")[0]

    def exported(self):
        try:
            self.property("Id")
            return True
        except GLib.Error:
            return False

    def tooltip(self):
        return self.property("ToolTip")[2]

    def icon(self):
        return tuple((width, height, bytes(data)) for width, height, data in
                     self.property("IconPixmap"))

    def activate(self):
        self.session.call(self.name, self.path, ITEM_INTERFACE, "Activate",
                          GLib.Variant("(ii)", (0, 0)))

    def menu_labels(self):
        menu = self.property("Menu")
        self.session.call(self.name, menu, MENU_INTERFACE, "AboutToShow",
                          GLib.Variant("(i)", (0,)), "(b)")
        _, (_, _, children) = self.session.call(
            self.name, menu, MENU_INTERFACE, "GetLayout",
            GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
        return {props.get("label"): (ident, props.get("enabled", True))
                for ident, props, _ in children if props.get("label")}

    def click_menu(self, label):
        menu = self.property("Menu")
        # A host asks before it shows the menu; the item then decides what is enabled.
        labels = self.menu_labels()
        if label not in labels:
            fail(f"the tray menu has no {label!r}: {sorted(labels)}")
        ident, enabled = labels[label]
        if not enabled:
            return False
        self.session.call(self.name, menu, MENU_INTERFACE, "Event",
                          GLib.Variant("(isvu)", (ident, "clicked", GLib.Variant("i", 0), 0)))
        return True


def start_notification_server(session, source_dir, root, menu=None):
    """dunst, whose menu (dunstctl context) picks the first action other than the default, or
    runs `menu`, which reads dunst's lines and prints the one it picks."""
    here = os.path.join(source_dir, "tests", "integration", "notifications")
    with open(os.path.join(here, "dunstrc.in")) as template:
        config = template.read().replace("@MENU@", menu or os.path.join(here, "pick-action"))
    path = os.path.join(root, "dunstrc")
    with open(path, "w") as out:
        out.write(config)
    session.start(["dunst", "-config", path], "dunst")
    wait_for("the notification server", lambda: session.name_has_owner(SERVER), 10)


class ExtensionMenu:
    """An item's menu as GNOME Shell's AppIndicator extension keeps it. When the item registers
    it calls AboutToShow(0) and reads the layout once; after a LayoutUpdated it reads only the
    kinds of the entries again (type, children-display), and an entry's other properties
    (label, enabled, visible) only when it first meets the entry (GetGroupProperties) or from
    ItemsPropertiesUpdated. The signals are taken in whenever `entries` is asked."""

    KINDS = ["type", "children-display"]

    def __init__(self, item):
        self.item = item
        self.path = item.property("Menu")
        self.context = GLib.MainContext.default()
        self.known = {}  # id -> properties, as the extension holds them
        self.order = []
        bus = item.session.bus
        self.subscriptions = [
            bus.signal_subscribe(item.name, MENU_INTERFACE, member, self.path, None,
                                 Gio.DBusSignalFlags.NONE, handler)
            for member, handler in (("LayoutUpdated", self._layout_updated),
                                    ("ItemsPropertiesUpdated", self._properties_updated))]
        self._call("AboutToShow", GLib.Variant("(i)", (0,)), "(b)")
        self._read_layout()

    def close(self):
        for subscription in self.subscriptions:
            self.item.session.bus.signal_unsubscribe(subscription)

    def _call(self, method, parameters, reply):
        return self.item.session.call(self.item.name, self.path, MENU_INTERFACE, method,
                                      parameters, reply)

    def _read_layout(self):
        _, (_, _, children) = self._call("GetLayout", GLib.Variant("(iias)", (0, -1, self.KINDS)),
                                         "(u(ia{sv}av))")
        self.order = [ident for ident, _, _ in children]
        met = [ident for ident in self.order if ident not in self.known]
        self.known = {ident: self.known.get(ident, {}) for ident in self.order}
        for ident, kinds, _ in children:
            self.known[ident].update(kinds)
        if met:
            (found,) = self._call("GetGroupProperties", GLib.Variant("(aias)", (met, [])),
                                  "(a(ia{sv}))")
            for ident, properties in found:
                self.known[ident] = dict(properties)

    def _layout_updated(self, *_):
        self._read_layout()

    def _properties_updated(self, connection, sender, path, interface, signal, parameters):
        updated, removed = parameters.unpack()
        for ident, properties in updated:
            if ident in self.known:
                self.known[ident].update(properties)
        for ident, names in removed:
            for name in names:
                self.known.get(ident, {}).pop(name, None)

    def entries(self):
        """[(label, enabled, visible)] in order; a separator as ("-", ...)."""
        while self.context.iteration(False):
            pass
        shown = []
        for ident in self.order:
            properties = self.known[ident]
            label = "-" if properties.get("type") == "separator" else properties.get("label", "")
            shown.append((label, properties.get("enabled", True), properties.get("visible", True)))
        return shown

    def choose(self, label):
        """Clicks the entry as the extension does; False where it shows the entry greyed out."""
        entries = self.entries()
        labels = [shown for shown, _, _ in entries]
        if label not in labels:
            fail(f"the extension's menu has no {label!r}: {labels}")
        position = labels.index(label)
        if not entries[position][1]:
            return False
        self._call("Event", GLib.Variant("(isvu)", (self.order[position], "clicked",
                                                    GLib.Variant("i", 0), 0)), None)
        return True


def visible_windows(session, pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           env=session.env, capture_output=True, text=True)
    return found.stdout.split()


def screenshot(session, name):
    path = os.path.join(session.args.artifacts, name)
    subprocess.run(["import", "-window", "root", path], env=session.env, check=True)
    log(f"screenshot {path}")


def mount_share(point, source="//files.example.org/home"):
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", source, point], check=True)


def new_item(session, known):
    registrations = wait_for("the tray item to register",
                             lambda: session.registrations()[known:], 20)
    return Item(session, registrations[0])


def settings_path(session):
    return os.path.join(os.environ["XDG_CONFIG_HOME"], session.args.app_id + ".conf")


def write_settings(session, share_host, service_url=None):
    with open(settings_path(session), "w") as out:
        out.write(f"[General]\nserverURL={service_url or session.service_url}\n"
                  f"shareHost={share_host}\nusername={USER}\n")
    store_password(session, USER, PASSWORD)


def store_password(session, account, password, env=None):
    subprocess.run(["secret-tool", "store", "--label=Larchwell end-to-end", "xdg:schema",
                    session.args.app_id, "service", session.args.app_id, "account", account],
                   input=password, text=True, check=True, env=env)


def stored_password(session, account, env=None):
    """The keyring's password for `account`, or None."""
    found = subprocess.run(["secret-tool", "lookup", "service", session.args.app_id, "account",
                            account], capture_output=True, text=True, env=env)
    return found.stdout if found.returncode == 0 else None


def assemble_application(args, root):
    """The application directory, made by the install rules as scripts/build-app makes it."""
    app = os.path.join(root, "Larchwell")
    subprocess.run([args.cmake, "--install", args.build_dir, "--component", "Runtime", "--prefix",
                    app], check=True, stdout=subprocess.DEVNULL)
    return os.path.join(app, "bin", "larchwell")


def exits_with(child, what, timeout=15):
    try:
        return child.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        fail(f"the program did not exit after {what}")


def diagnostics(session, name):
    with open(os.path.join(session.args.artifacts, name + ".log"), errors="replace") as out:
        return [line for line in out if DIAGNOSTIC in line]


def secret_forms(password, tokens):
    """Every form in which a credential could leak: as typed, as Basic sends it, the tokens."""
    forms = {"the password": password.encode(),
             "the Basic credentials": base64.b64encode(f"{USER}:{password}".encode())}
    for index, token in enumerate(tokens):
        forms[f"token {index + 1}"] = token.encode()
    return forms


def files_holding(forms, roots, skip=()):
    """(path, name) for every regular file under `roots` (not under `skip`) holding a form."""
    found = []
    skip = tuple(os.path.realpath(path) for path in skip)
    for root in roots:
        for directory, subdirectories, files in os.walk(root):
            subdirectories[:] = [name for name in subdirectories if not os.path.realpath(
                os.path.join(directory, name)).startswith(skip)]
            for name in files:
                path = os.path.join(directory, name)
                if os.path.islink(path) or not os.path.isfile(path):
                    continue
                try:
                    with open(path, "rb") as content:
                        data = content.read()
                except OSError:
                    continue
                found += [(path, what) for what, form in forms.items() if form in data]
    return found


PRIVATE_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={directory}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def start_private_bus(session, directory, name):
    """A session bus of its own, with no service started on demand; (daemon, address)."""
    os.makedirs(directory, exist_ok=True)
    config = os.path.join(directory, "bus.conf")
    with open(config, "w") as out:
        out.write(PRIVATE_BUS_CONFIG.format(directory=directory))
    daemon = session.start(["dbus-daemon", "--nofork", "--config-file", config,
                            "--print-address=1"], name, stdout=subprocess.PIPE, text=True)
    address = daemon.stdout.readline().strip()
    if not address:
        fail("the private bus did not start")
    return daemon, address
