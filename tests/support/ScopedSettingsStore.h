#pragma once
// Makes a store the settings' process-wide one for as long as it lives (a test, a fixture), and
// leaves the settings without a store afterwards, so that no test sees another's values.

#include "UserDefaults.h"

#include <memory>

namespace larchwell::testing {

class ScopedSettingsStore {
  public:
    explicit ScopedSettingsStore(std::shared_ptr<UserDefaults> store);
    ~ScopedSettingsStore();
    ScopedSettingsStore(const ScopedSettingsStore&) = delete;
    ScopedSettingsStore& operator=(const ScopedSettingsStore&) = delete;
};

} // namespace larchwell::testing
