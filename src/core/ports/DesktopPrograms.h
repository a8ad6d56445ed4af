#pragma once
// Port: the desktop's programs as a launcher knows them: the installed desktop entries, one
// started with a folder as its file argument, and the file manager showing a folder.

#include <functional>
#include <string>
#include <vector>

namespace larchwell {

// What the choice of a program needs of one desktop entry.
struct DesktopEntry {
    std::string id; // "org.gnome.baobab.desktop"
    std::vector<std::string> categories;
    std::vector<std::string> mimeTypes;
    bool shown = true; // listed in menus here (NoDisplay, OnlyShowIn, NotShowIn)
    bool operator==(const DesktopEntry&) const = default;
};

class DesktopPrograms {
  public:
    virtual ~DesktopPrograms() = default;
    // Read afresh at every call.
    virtual std::vector<DesktopEntry> entries() = 0;
    // Starts the entry as a launcher does, with `folder` (a path or a URI) as its file
    // argument; whether it started.
    virtual bool launch(const std::string& entryId, const std::string& folder) = 0;
    // The file manager shows `folder`, or else the default program for folders opens it;
    // `done` runs later on the main thread with whether either did.
    virtual void showFolder(const std::string& folder, std::function<void(bool)> done) = 0;
};

} // namespace larchwell
