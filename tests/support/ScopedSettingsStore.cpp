/*
 * Installs the store on construction; destruction leaves none rather than the earlier one, so
 * instances must not nest.
 */
#include "ScopedSettingsStore.h"

#include "Settings.h"

namespace larchwell::testing {

ScopedSettingsStore::ScopedSettingsStore(std::shared_ptr<UserDefaults> store) {
    Settings::useStore(std::move(store));
}

ScopedSettingsStore::~ScopedSettingsStore() {
    Settings::useStore(nullptr);
}

} // namespace larchwell::testing
