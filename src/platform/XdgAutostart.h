#pragma once
// The start at login by the XDG autostart rules: the system's entry
// <application identifier>.desktop in an autostart folder of $XDG_CONFIG_DIRS,
// and the user's override of the same name in $XDG_CONFIG_HOME/autostart,
// which replaces it. The system's entry is never touched; every entry is read
// only when it is a regular file, and the override is replaced in one step.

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
    // Off writes an override with Hidden=true, marked as the program's own; on
    // removes that override. In an override of the user's only the Hidden key
    // changes. A symbolic link or anything but a regular file at the override's
    // path is left alone: false, as when the file could not be written or removed,
    // or the user's entry still hides the program.
    bool setEnabled(bool on) const;

  private:
    std::filesystem::path userEntry() const;

    std::filesystem::path userDirectory_;
    std::vector<std::filesystem::path> systemDirectories_;
};

} // namespace larchwell
