#include "DiskUsageAnalyser.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace larchwell {

namespace {

constexpr std::array<std::string_view, 3> knownAnalysers = {
    "org.gnome.baobab.desktop",
    "org.kde.filelight.desktop",
    "qdirstat.desktop",
};

bool contains(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

bool isAnalyser(const DesktopEntry& entry) {
    return entry.shown && contains(entry.categories, "Filesystem") &&
           !contains(entry.categories, "FileManager") &&
           contains(entry.mimeTypes, "inode/directory");
}

} // namespace

std::optional<std::string> chooseAnalyser(const std::vector<DesktopEntry>& entries) {
    for (std::string_view known : knownAnalysers) {
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [known](const DesktopEntry& e) { return e.id == known; });
        if (found != entries.end())
            return found->id;
    }
    const auto found = std::find_if(entries.begin(), entries.end(), isAnalyser);
    if (found != entries.end())
        return found->id;
    return std::nullopt;
}

void examineFolder(DesktopPrograms& programs, const std::string& folder,
                   std::function<void(bool)> done) {
    const std::optional<std::string> analyser = chooseAnalyser(programs.entries());
    if (analyser && programs.launch(*analyser, folder)) {
        done(true);
        return;
    }
    programs.showFolder(folder, std::move(done));
}

} // namespace larchwell
