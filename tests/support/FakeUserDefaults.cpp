/*
 * Keeps settings in a map that the test can edit directly, beside a separate map of managed
 * values. Neither lookup falls back to the other map.
 */
#include "FakeUserDefaults.h"

namespace larchwell::testing {

std::optional<std::string> FakeUserDefaults::string(std::string_view key) const {
    const auto found = values.find(key);
    if (found == values.end())
        return std::nullopt;
    return found->second;
}

bool FakeUserDefaults::setString(std::string_view key, const std::string& value) {
    if (failWrites)
        return false;
    values.insert_or_assign(std::string(key), value);
    return true;
}

ManagedValue FakeUserDefaults::managed(std::string_view key) const {
    const auto found = organisation.find(key);
    // An unmanaged key yields a default-constructed value, not an error.
    return found == organisation.end() ? ManagedValue{} : found->second;
}

} // namespace larchwell::testing
