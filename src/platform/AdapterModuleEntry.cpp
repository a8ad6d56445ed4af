// The adapter module's one entry, which AdapterModule looks up.

#include "AdapterFactories.h"
#include "GDBusTypes.h"

extern "C" __attribute__((visibility("default"))) const larchwell::AdapterFactories*
larchwell_adapter_factories() {
    // The module is loaded once per process, before any of its adapters is made.
    larchwell::prepareGDBusTypes();
    return &larchwell::adapterFactories();
}
