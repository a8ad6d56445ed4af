#pragma once
// The start at login by the XDG autostart rules: the system's entry
// <application identifier>.desktop in an autostart folder of $XDG_CONFIG_DIRS,
// and the user's override of the same name in $XDG_CONFIG_HOME/autostart,
// which replaces it. The system's entry is never touched.

#include <filesystem>
#include <vector>

namespace larchwell {

class XdgAutostart {
  public:
    // The folders of this session.
    XdgAutostart();
    XdgAutostart(std::filesystem::path userDirectory,
                 std::vector<std::filesystem::path> systemDirectories);

    // A system entry is installed and not hidden by the administrator: there is
    // something to start.
    bool available() const;
    // The session starts the program: an entry is available and no override of
    // the user's hides it.
    bool enabled() const;
    // Off writes the override with Hidden=true; on removes an override that
    // hides the entry. False when the file could not be written or removed.
    bool setEnabled(bool on) const;

  private:
    std::filesystem::path userEntry() const;

    std::filesystem::path userDirectory_;
    std::vector<std::filesystem::path> systemDirectories_;
};

} // namespace larchwell
