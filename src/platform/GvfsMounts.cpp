#include "GvfsMounts.h"

#include "CoalescedNotice.h"
#include "GDBusTypes.h"
#include "GLibPointers.h"
#include "ShareWatcher.h"
#include "ThreadName.h"

// GLib's headers name a field "signals", which Qt would otherwise take for its keyword.
#define QT_NO_KEYWORDS
#include <gio/gio.h>
#include <mutex>
#include <thread>

namespace larchwell {

namespace {

// GVfs's own monitor: the shares that GVfs mounts come from it alone. g_volume_monitor_get()
// would also start GVfs's monitor daemons for disks, phones and cameras and GIO's monitor of
// the kernel's table, which reads the whole table again at every mount anywhere. Where GVfs's
// module is missing, GIO's monitors are all there is; where the module finds no GVfs daemon
// on the bus, no share can be mounted through GVfs, and none is needed.
GVolumeMonitor* openVolumeMonitor() {
    g_vfs_get_default(); // loads GIO's modules, which add their monitors to the extension point
    GIOExtensionPoint* point = g_io_extension_point_lookup(G_VOLUME_MONITOR_EXTENSION_POINT_NAME);
    GIOExtension* gvfs =
        point ? g_io_extension_point_get_extension_by_name(point, "gvfs") : nullptr;
    if (!gvfs)
        return g_volume_monitor_get();
    const GType type = g_io_extension_get_type(gvfs);
    auto* monitorClass = static_cast<GVolumeMonitorClass*>(g_type_class_ref(type));
    const bool supported = !monitorClass->is_supported || monitorClass->is_supported();
    g_type_class_unref(monitorClass);
    return supported ? G_VOLUME_MONITOR(g_object_new(type, nullptr)) : nullptr;
}

bool isLocal(GMount* mount) {
    const GObjectPtr<GFile> root(g_mount_get_root(mount));
    return g_file_has_uri_scheme(root.get(), "file");
}

gboolean quitLoop(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

} // namespace

// The monitor lives on a thread of its own, with a GLib context of its own: opening it loads
// GIO's modules and asks GVfs's daemon over D-Bus, which must not hold up the tray item, and
// its signals then never wait for the main thread.
struct GvfsMounts::Monitor {
    explicit Monitor(std::shared_ptr<Queue> mainQueue) : notice(std::move(mainQueue)) {}
    ~Monitor() {
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

    // On the monitor's thread. Whether any mount other than a local one is there.
    bool refresh(GVolumeMonitor* volumes) {
        std::vector<Mount> found;
        bool any = false;
        GList* mounts = g_volume_monitor_get_mounts(volumes);
        for (GList* item = mounts; item; item = item->next) {
            GMount* mount = G_MOUNT(item->data);
            any = any || !isLocal(mount);
            const GObjectPtr<GFile> root(g_mount_get_root(mount));
            const GStringPtr uri(g_file_get_uri(root.get()));
            if (std::optional<std::string> name = mountedFromNameOfURI(uri.get())) {
                // Asked here, on the monitor's thread: GVfs answers it over D-Bus.
                const GStringPtr path(g_file_get_path(root.get()));
                found.push_back(
                    {std::move(*name), path ? path.get() : uri.get(), Mount::Kind::gvfs});
            }
        }
        g_list_free_full(mounts, g_object_unref);
        const std::lock_guard lock(mutex);
        shares = std::move(found);
        return any;
    }

    static void onMountAddedOrRemoved(GVolumeMonitor* volumes, GMount* mount, gpointer self) {
        if (isLocal(mount))
            return;
        auto* monitor = static_cast<Monitor*>(self);
        monitor->refresh(volumes);
        monitor->notice.post();
    }

    void run() {
        nameThisThread("GvfsMounts");
        g_main_context_push_thread_default(context);
        GObjectPtr<GVolumeMonitor> volumes(openVolumeMonitor());
        if (!volumes) {
            g_main_context_pop_thread_default(context);
            return;
        }
        const gulong added =
            g_signal_connect(volumes.get(), "mount-added", G_CALLBACK(onMountAddedOrRemoved), this);
        const gulong removed = g_signal_connect(volumes.get(), "mount-removed",
                                                G_CALLBACK(onMountAddedOrRemoved), this);
        // Shares mounted before the monitor was open come as if mounted now.
        if (refresh(volumes.get()))
            notice.post();
        g_main_loop_run(loop);
        g_signal_handler_disconnect(volumes.get(), added);
        g_signal_handler_disconnect(volumes.get(), removed);
        // Released in its own context, before the thread lets go of it.
        volumes.reset();
        g_main_context_pop_thread_default(context);
    }

    CoalescedNotice notice;
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    std::mutex mutex;
    std::vector<Mount> shares; // under `mutex`
    std::thread thread;
};

GvfsMounts::GvfsMounts(std::shared_ptr<Queue> mainQueue)
    : monitor_(std::make_unique<Monitor>(std::move(mainQueue))) {
    // GVfs's monitor talks to its daemon over D-Bus.
    prepareGDBusTypes();
    monitor_->thread = std::thread([monitor = monitor_.get()] { monitor->run(); });
}

GvfsMounts::~GvfsMounts() {
    // A source, not g_main_loop_quit(): the loop may not be running yet while the monitor
    // opens. Where the thread has ended already, the source goes with the context.
    GSource* source = g_idle_source_new();
    g_source_set_callback(source, quitLoop, monitor_->loop, nullptr);
    g_source_attach(source, monitor_->context);
    g_source_unref(source);
    monitor_->thread.join();
}

std::vector<std::string> GvfsMounts::mountedFromNames() {
    const std::lock_guard lock(monitor_->mutex);
    std::vector<std::string> names;
    names.reserve(monitor_->shares.size());
    for (const Mount& share : monitor_->shares)
        names.push_back(share.from);
    return names;
}

std::vector<Mount> GvfsMounts::mounts() {
    const std::lock_guard lock(monitor_->mutex);
    return monitor_->shares;
}

void GvfsMounts::start(std::function<void()> handler) {
    monitor_->notice.setHandler(std::move(handler));
}

} // namespace larchwell
