#pragma once
// The settings store on QSettings: an INI file in the user's configuration
// directory, named after the application identifier.

#include "UserDefaults.h"

#include <QString>
#include <filesystem>

namespace larchwell {

class QtUserDefaults final : public UserDefaults {
  public:
    // The user's store: defaultFilePath().
    QtUserDefaults();
    explicit QtUserDefaults(const std::filesystem::path& file);

    // $XDG_CONFIG_HOME/<application identifier>.conf; ~/.config stands in when
    // the variable is unset or not an absolute path.
    static std::filesystem::path defaultFilePath();

    // Read afresh from the file each time, so another process's save is seen.
    // A file that cannot be read holds nothing; in a damaged one, lines that do
    // not parse are passed over. A value that QSettings reads as anything but a
    // string (a list, a byte array, a size...) is no string.
    std::optional<std::string> string(std::string_view key) const override;
    // Written through to the file at once (QSettings replaces it atomically);
    // false when the file or its directory cannot be written.
    bool setString(std::string_view key, const std::string& value) override;

  private:
    QString file_;
};

} // namespace larchwell
