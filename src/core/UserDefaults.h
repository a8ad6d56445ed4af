#pragma once
// Port: the per-user key-value store that holds the three settings.

#include <optional>
#include <string>
#include <string_view>

namespace larchwell {

class UserDefaults {
  public:
    virtual ~UserDefaults() = default;
    // The stored string, or none when nothing is stored (or the store cannot be read).
    virtual std::optional<std::string> string(std::string_view key) const = 0;
    // Stores the value; false when it could not be written.
    virtual bool setString(std::string_view key, const std::string& value) = 0;
};

} // namespace larchwell
