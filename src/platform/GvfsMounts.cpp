#include "GvfsMounts.h"

#include "CoalescedNotice.h"
#include "GDBusTypes.h"
#include "ShareWatcher.h"

// GLib's headers name a field "signals", which Qt would otherwise take for its keyword.
#define QT_NO_KEYWORDS
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <future>
#include <gio/gio.h>
#include <pthread.h>
#include <thread>

namespace larchwell {

namespace {

void onMountAddedOrRemoved(GVolumeMonitor*, GMount* mount, gpointer notice) {
    GFile* root = g_mount_get_root(mount);
    const bool local = g_file_has_uri_scheme(root, "file");
    g_object_unref(root);
    if (!local)
        static_cast<CoalescedNotice*>(notice)->post();
}

gboolean runOnce(gpointer work) {
    (*static_cast<std::function<void()>*>(work))();
    return G_SOURCE_REMOVE;
}

void deleteWork(gpointer work) {
    delete static_cast<std::function<void()>*>(work);
}

} // namespace

struct GvfsMounts::Monitor {
    explicit Monitor(std::shared_ptr<Queue> mainQueue) : notice(std::move(mainQueue)) {}

    // In the monitor's context.
    void open() {
        monitor = g_volume_monitor_get();
        added =
            g_signal_connect(monitor, "mount-added", G_CALLBACK(onMountAddedOrRemoved), &notice);
        removed =
            g_signal_connect(monitor, "mount-removed", G_CALLBACK(onMountAddedOrRemoved), &notice);
    }
    void close() {
        g_signal_handler_disconnect(monitor, added);
        g_signal_handler_disconnect(monitor, removed);
        g_object_unref(monitor);
    }

    CoalescedNotice notice;
    GVolumeMonitor* monitor = nullptr;
    gulong added = 0;
    gulong removed = 0;
    // Only while Qt's loop leaves the default context alone.
    GMainLoop* loop = nullptr;
    std::thread thread;
};

bool GvfsMounts::qtLoopIteratesGlib() {
    const QAbstractEventDispatcher* dispatcher = QCoreApplication::eventDispatcher();
    return dispatcher && dispatcher->inherits("QEventDispatcherGlib");
}

GvfsMounts::GvfsMounts(std::shared_ptr<Queue> mainQueue)
    : monitor_(std::make_unique<Monitor>(std::move(mainQueue))) {
    // The volume monitor is bound to GLib's default context, and only one thread may iterate
    // that: Qt's main loop if it does, ours otherwise.
    if (qtLoopIteratesGlib()) {
        monitor_->open();
        return;
    }
    // GVfs's volume monitors talk to its daemons over D-Bus.
    prepareGDBusTypes();
    monitor_->loop = g_main_loop_new(nullptr, FALSE);
    monitor_->thread = std::thread([monitor = monitor_.get()] {
        pthread_setname_np(pthread_self(), "GvfsMounts");
        monitor->open();
        g_main_loop_run(monitor->loop);
        monitor->close();
    });
}

GvfsMounts::~GvfsMounts() {
    if (!monitor_->loop) {
        monitor_->close();
        return;
    }
    inMonitorContext([loop = monitor_->loop] { g_main_loop_quit(loop); });
    monitor_->thread.join();
    g_main_loop_unref(monitor_->loop);
}

void GvfsMounts::inMonitorContext(const std::function<void()>& work) {
    if (!monitor_->loop) {
        work();
        return;
    }
    // The source owns the task and its promise, so neither goes while the loop's thread still
    // holds them.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    GSource* source = g_idle_source_new();
    g_source_set_callback(source, runOnce, new std::function<void()>([&work, done] {
                              work();
                              done->set_value();
                          }),
                          deleteWork);
    g_source_attach(source, nullptr);
    g_source_unref(source);
    finished.wait();
}

std::vector<std::string> GvfsMounts::mountedFromNames() {
    std::vector<std::string> names;
    inMonitorContext([&] {
        GList* mounts = g_volume_monitor_get_mounts(monitor_->monitor);
        for (GList* item = mounts; item; item = item->next) {
            GFile* root = g_mount_get_root(G_MOUNT(item->data));
            char* uri = g_file_get_uri(root);
            if (std::optional<std::string> name = mountedFromNameOfURI(uri))
                names.push_back(std::move(*name));
            g_free(uri);
            g_object_unref(root);
        }
        g_list_free_full(mounts, g_object_unref);
    });
    return names;
}

void GvfsMounts::start(std::function<void()> handler) {
    monitor_->notice.setHandler(std::move(handler));
}

} // namespace larchwell
