#pragma once
// Where the resource bundle (the folder of strings tables) is searched for, and what stands in
// for it when it is missing.

#include <filesystem>
#include <optional>
#include <string>

namespace larchwell {

// The program's main bundle: the directories the resource bundle may sit in.
struct MainBundle {
    std::optional<std::filesystem::path> resourceDir;
    std::filesystem::path bundleDir;
    std::optional<std::filesystem::path> executableDir;
};

// The running program's main bundle, from /proc/self/exe: resources in <exe
// dir>/../share/larchwell, the bundle itself <exe dir>/.., and <exe dir>.
MainBundle currentMainBundle();

struct BundleSearch {
    // Where the <language>.lproj folders are looked for.
    std::filesystem::path directory;
    // The one line to log when the resource bundle was not found.
    std::optional<std::string> diagnostic;
};

// Tries <candidate>/<bundleName()> for the resource, bundle and executable directories in that
// order; the first that is a directory wins. Without one, the main bundle's resources directory
// (its own directory when it has none) stands in, and the diagnostic names the directories tried.
BundleSearch findLocalizationBundle(const MainBundle& main);

} // namespace larchwell
