#include "GioPathMonitor.h"

#include "GDBusTypes.h"
#include "GLibPointers.h"
#include "ThreadName.h"

#include <atomic>
#include <gio/gio.h>
#include <mutex>

namespace larchwell {

// Shared with the monitor's thread, which may outlive the object when cancel runs on it.
struct GioPathMonitorState {
    explicit GioPathMonitorState(std::function<void(bool)> reportHandler)
        : handler(std::move(reportHandler)), context(g_main_context_new()),
          loop(g_main_loop_new(context, FALSE)) {}
    ~GioPathMonitorState() {
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }
    GioPathMonitorState(const GioPathMonitorState&) = delete;
    GioPathMonitorState& operator=(const GioPathMonitorState&) = delete;

    // Only changes count: the monitor also signals when nothing it reports has changed.
    void report(bool available) {
        if (cancelled.load() || (reported && available == last))
            return;
        reported = true;
        last = available;
        handler(available);
    }

    std::function<void(bool)> handler;
    GMainContext* context;
    GMainLoop* loop;
    std::atomic<bool> cancelled = false;
    // Held by start until the thread is stored, so that a handler cancelling at once finds it.
    std::mutex starting;
    // Touched by the monitor's thread only.
    bool reported = false;
    bool last = false;
};

namespace {

void onNetworkChanged(GNetworkMonitor* monitor, gboolean, gpointer data) {
    static_cast<GioPathMonitorState*>(data)->report(
        g_network_monitor_get_network_available(monitor));
}

void run(const std::shared_ptr<GioPathMonitorState>& state, const std::string& label) {
    { const std::lock_guard started(state->starting); }
    nameThisThread(label);
    // A monitor delivers its signals in the context that was its thread's default when it was
    // made, so the process-wide one is bound for good to whoever made it first. We make one of
    // our own, of the type GIO picked for the shared one (netlink, NetworkManager, portal); the
    // shared one is made before our context is pushed, so it stays with the default context.
    const GType type = G_OBJECT_TYPE(g_network_monitor_get_default());
    g_main_context_push_thread_default(state->context);
    GObjectPtr<GNetworkMonitor> monitor(
        static_cast<GNetworkMonitor*>(g_initable_new(type, nullptr, nullptr, nullptr)));
    gulong handlerId = 0;
    if (monitor) {
        state->report(g_network_monitor_get_network_available(monitor.get()));
        handlerId = g_signal_connect(monitor.get(), "network-changed", G_CALLBACK(onNetworkChanged),
                                     state.get());
    }
    g_main_loop_run(state->loop);
    if (monitor) {
        g_signal_handler_disconnect(monitor.get(), handlerId);
        // Released in its own context, before the thread lets go of it.
        monitor.reset();
    }
    g_main_context_pop_thread_default(state->context);
}

gboolean quitLoop(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

} // namespace

GioPathMonitor::GioPathMonitor(std::string label) : label_(std::move(label)) {}

GioPathMonitor::~GioPathMonitor() {
    cancel();
}

void GioPathMonitor::start(std::function<void(bool satisfied)> handler) {
    if (state_)
        return;
    // GIO's monitors talk to NetworkManager or the portal over D-Bus.
    prepareGDBusTypes();
    state_ = std::make_shared<GioPathMonitorState>(std::move(handler));
    const std::lock_guard starting(state_->starting);
    thread_ = std::thread([state = state_, label = label_] { run(state, label); });
}

void GioPathMonitor::cancel() {
    if (!state_)
        return;
    state_->cancelled = true;
    // An idle source rather than a direct quit: it also ends a loop that has not begun yet.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(quit, quitLoop, g_main_loop_ref(state_->loop),
                          reinterpret_cast<GDestroyNotify>(g_main_loop_unref));
    g_source_attach(quit, state_->context);
    g_source_unref(quit);
    // Cancelled from its own handler: the thread cannot wait for itself.
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
    state_.reset();
}

} // namespace larchwell
