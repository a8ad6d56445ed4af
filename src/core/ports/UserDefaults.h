#pragma once
// Port: the per-user key-value store that holds the settings, and the organisation's managed
// layer beneath it.

#include <optional>
#include <string>
#include <string_view>

namespace larchwell {

// What the organisation sets for one key: a value to use where the user stored none, and
// whether the user's value is locked out.
struct ManagedValue {
    std::optional<std::string> value;
    bool locked = false;
    bool operator==(const ManagedValue&) const = default;
};

class UserDefaults {
  public:
    virtual ~UserDefaults() = default;
    // The stored string, or none when nothing is stored (or the store cannot be read).
    virtual std::optional<std::string> string(std::string_view key) const = 0;
    // Stores the value; false when it could not be written.
    virtual bool setString(std::string_view key, const std::string& value) = 0;
    // The organisation's setting of the key; a store without a managed layer manages nothing.
    virtual ManagedValue managed(std::string_view) const { return {}; }
};

} // namespace larchwell
