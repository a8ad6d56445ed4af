// One start of the status controller's GIO users, as it happens in the program: the network
// monitor's thread and the keychain queue make their first D-Bus objects at the same moment,
// while GLib registers its types. Usage: FirstUseProbe DELAY_US, the keychain thread's delay
// after the monitor's start. Exits 0 once both have finished; a deadlock never exits.

#include "GioPathMonitor.h"
#include "SecretServiceStore.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

int main(int argc, char** argv) {
    const long delay = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    larchwell::SecretServiceStore store;
    larchwell::GioPathMonitor monitor("probe.NetMon");
    std::promise<void> reported;
    std::once_flag once;
    monitor.start([&](bool) { std::call_once(once, [&] { reported.set_value(); }); });
    std::thread keychain([&] {
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        store.copyData({"org.larchwell.probe", "nobody"});
    });
    keychain.join();
    reported.get_future().wait();
    monitor.cancel();
    return 0;
}
