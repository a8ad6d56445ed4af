#pragma once
// A user-defaults store for tests: a map that a test fills, reads back, or makes refuse writes,
// and the organisation's managed values.

#include "UserDefaults.h"

#include <functional>
#include <map>
#include <string>

namespace larchwell::testing {

class FakeUserDefaults final : public UserDefaults {
  public:
    std::optional<std::string> string(std::string_view key) const override;
    // Refused (false, nothing changed) while `failWrites` is set.
    bool setString(std::string_view key, const std::string& value) override;
    ManagedValue managed(std::string_view key) const override;

    // What is stored; a test may set it up or change it behind the program's back.
    std::map<std::string, std::string, std::less<>> values;
    bool failWrites = false;
    std::map<std::string, ManagedValue, std::less<>> organisation;
};

} // namespace larchwell::testing
