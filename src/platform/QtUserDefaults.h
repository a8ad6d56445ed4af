#pragma once
// The settings store on QSettings: an INI file in the user's configuration
// directory, named after the application identifier, over the organisation's
// file of the same name and keys in the system configuration directories.

#include "RegularFile.h"
#include "UserDefaults.h"

#include <QString>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace larchwell {

class QtUserDefaults final : public UserDefaults {
  public:
    // The user's store: defaultFilePath(), over the organisation's file in
    // systemDirectories().
    QtUserDefaults();
    explicit QtUserDefaults(const std::filesystem::path& file,
                            std::vector<std::filesystem::path> systemDirectories = {});

    // $XDG_CONFIG_HOME/<application identifier>.conf; ~/.config stands in when
    // the variable is unset or not an absolute path.
    static std::filesystem::path defaultFilePath();
    // The absolute entries of $XDG_CONFIG_DIRS in order; /etc/xdg when there are none.
    static std::vector<std::filesystem::path> systemDirectories();

    // Read afresh from the file each time it changed, so another process's save is seen.
    // A file that cannot be read, or is no regular file, holds nothing; in a damaged one, lines
    // that do not parse are passed over. A value that QSettings reads as anything but a string (a
    // list, a byte array, a size...) is no string.
    std::optional<std::string> string(std::string_view key) const override;
    // Written through to the file at once (QSettings replaces it atomically);
    // false when the file or its directory cannot be written, or something that is
    // no regular file stands in its place.
    bool setString(std::string_view key, const std::string& value) override;
    // From <application identifier>.conf in the first system directory that has
    // one (the others are not read), read afresh each time it changed: the key in [General]
    // is the value, `true` under the key in [Locked] locks it. A file that cannot
    // be read or is no regular file (it then holds nothing), or has lines that do not parse or a
    // value that is no string, is reported once on stderr; what it holds that does parse still
    // counts.
    ManagedValue managed(std::string_view key) const override;

  private:
    // What has been read of one file's keys, as long as the file keeps its version: a poll
    // reads the same few keys every time, and parsing the file for each costs more than the poll.
    template <typename Value> struct Snapshot {
        std::optional<FileVersion> version;
        std::map<std::string, Value, std::less<>> values;

        // The values read of `current`: none when the file changed since they were read.
        std::map<std::string, Value, std::less<>>& of(const FileVersion& current) {
            if (version != current) {
                version = current;
                values.clear();
            }
            return values;
        }
    };

    QString file_;
    std::filesystem::path path_;
    std::vector<std::filesystem::path> systemDirectories_;
    // <application identifier>.conf in each of systemDirectories_.
    std::vector<std::filesystem::path> systemFiles_;
    mutable Snapshot<std::optional<std::string>> strings_;
    mutable std::vector<Snapshot<ManagedValue>> managedValues_;
    // The organisation's files already reported, so each is named once.
    mutable std::set<std::filesystem::path> reported_;
};

} // namespace larchwell
