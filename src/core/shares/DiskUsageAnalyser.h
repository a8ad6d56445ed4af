#pragma once
// Opening a folder in the user's disk-usage analyser: which installed program that is, and
// the file manager where there is none.

#include "DesktopPrograms.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace larchwell {

// The first installed of GNOME's, KDE's and QDirStat's analysers by their entries' ids; else
// the first shown entry that is a file-system tool opening folders (no desktop category names
// disk-usage tools alone: "Filesystem" is also a partition editor's, which takes no folder),
// file managers left out.
std::optional<std::string> chooseAnalyser(const std::vector<DesktopEntry>& entries);

// Starts the analyser with `folder`; without one, or where it fails to start, the file
// manager shows the folder. `done` runs on the main thread with whether anything opened it.
void examineFolder(DesktopPrograms& programs, const std::string& folder,
                   std::function<void(bool)> done);

} // namespace larchwell
