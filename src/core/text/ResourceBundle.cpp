/*
 * Works out the directories around the running executable and picks the first that holds the
 * resource bundle. currentMainBundle supplies the candidates, and findLocalizationBundle probes
 * them without changing anything on disk. A failed search still returns a directory to use,
 * together with a message for the caller to log.
 */
#include "ResourceBundle.h"

#include "BuildConfig.h"

#include <system_error>
#include <vector>

namespace larchwell {

MainBundle currentMainBundle() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !executable.has_parent_path()) // no /proc: the working directory stands in
        return {std::nullopt, std::filesystem::current_path(error), std::nullopt};
    // The link is already canonical, so its parents need no normalising.
    auto executableDir = executable.parent_path();
    // For /opt/app/bin/tool the three directories are /opt/app/bin, /opt/app and
    // /opt/app/share/larchwell.
    auto bundleDir = executableDir.parent_path();
    auto resourceDir = bundleDir / "share" / "larchwell";
    return {std::move(resourceDir), std::move(bundleDir), std::move(executableDir)};
}

BundleSearch findLocalizationBundle(const MainBundle& main) {
    std::vector<std::filesystem::path> candidates;
    if (main.resourceDir)
        candidates.push_back(*main.resourceDir);
    candidates.push_back(main.bundleDir);
    if (main.executableDir)
        candidates.push_back(*main.executableDir);

    for (const auto& candidate : candidates) {
        auto bundle = candidate / bundleName();
        std::error_code error;
        // The error_code overload returns false for a missing or unreadable path instead of
        // throwing, so the search moves on to the next candidate.
        if (std::filesystem::is_directory(bundle, error))
            return {std::move(bundle), std::nullopt};
    }

    std::string searched;
    for (const auto& candidate : candidates) {
        if (!searched.empty())
            searched += ", ";
        searched += candidate.string();
    }
    std::string diagnostic = "Larchwell: ERROR: ";
    diagnostic += bundleName();
    diagnostic += " not found (searched: " + searched +
                  "). UI strings fall back to Bundle.main and will show raw keys - rebuild with "
                  "scripts/build-app.";
    return {main.resourceDir.value_or(main.bundleDir), std::move(diagnostic)};
}

} // namespace larchwell
