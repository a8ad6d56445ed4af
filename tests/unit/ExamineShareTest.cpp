/*
 * Checks which program opens a folder for a look at its disk usage, and how the user's share is
 * found among the mounted file systems. Desktop entries kept as constants feed the choice of
 * analyser; examineFolder then runs against recording programs, whose log shows what was tried and
 * in which order. The share tests go from the path inside a mount's source name to the choice of
 * one mount for a server, a user and a home directory. The cases sit in tables, and a failing case
 * prints its name.
 */
#include "DiskUsageAnalyser.h"
#include "HomeShare.h"
#include "ShareFakes.h"

#include <gtest/gtest.h>

namespace larchwell {
namespace {

DesktopEntry entry(std::string id, std::vector<std::string> categories = {},
                   std::vector<std::string> mimeTypes = {}, bool shown = true) {
    return {std::move(id), std::move(categories), std::move(mimeTypes), shown};
}

const DesktopEntry baobab =
    entry("org.gnome.baobab.desktop", {"GTK", "System", "Filesystem"}, {"inode/directory"});
// Lacks the Filesystem category, so only its id can get it chosen.
const DesktopEntry filelight =
    entry("org.kde.filelight.desktop", {"Qt", "KDE", "Utility"}, {"inode/directory"});
const DesktopEntry qdirstat =
    entry("qdirstat.desktop", {"Qt", "System", "Filesystem"}, {"inode/directory"});
// Takes folders and has the Filesystem category, so it qualifies by its categories but ranks
// behind the three known ids.
const DesktopEntry k4dirstat =
    entry("org.kde.k4dirstat.desktop", {"Qt", "KDE", "Utility", "Filesystem"}, {"inode/directory"});
// Has the Filesystem category but no MIME types, so the category alone must not be enough.
const DesktopEntry gparted = entry("gparted.desktop", {"GNOME", "System", "Filesystem"});
const DesktopEntry nautilus = entry(
    "org.gnome.Nautilus.desktop", {"GNOME", "Utility", "Core", "FileManager"}, {"inode/directory"});
// Takes folders and has both Filesystem and FileManager, so only the FileManager category can rule
// it out.
const DesktopEntry thunar =
    entry("thunar.desktop", {"System", "Filesystem", "FileManager"}, {"inode/directory"});

TEST(DiskUsageAnalyser, KnownAnalysersComeFirstThenAFileSystemToolForFolders) {
    // In the three ranking cases the expected entry stands last in the list, so code that took the
    // first suitable entry would fail.
    const struct Case {
        const char* name;
        std::vector<DesktopEntry> entries;
        std::optional<std::string> chosen;
    } cases[] = {
        {"none installed", {}, std::nullopt},
        {"GNOME's before KDE's, whatever the order", {qdirstat, filelight, baobab}, baobab.id},
        {"KDE's before QDirStat's", {k4dirstat, qdirstat, filelight}, filelight.id},
        {"QDirStat's before any other", {k4dirstat, qdirstat}, qdirstat.id},
        {"a file-system tool for folders", {nautilus, k4dirstat}, k4dirstat.id},
        {"a partition editor takes no folder", {gparted}, std::nullopt},
        {"a file manager is not an analyser", {nautilus, thunar}, std::nullopt},
        {"one hidden from menus is not taken by its categories",
         {entry("hidden.desktop", {"Filesystem"}, {"inode/directory"}, false)},
         std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseAnalyser(c.entries), c.chosen) << c.name;
}

TEST(DiskUsageAnalyser, TheFileManagerShowsTheFolderWithoutAnAnalyserThatStarts) {
    const struct Case {
        const char* name;
        std::vector<DesktopEntry> installed;
        // What the fake programs answer when asked to launch an analyser or to show a folder.
        bool launches, shows;
        std::vector<std::string> log;
        bool opened;
    } cases[] = {
        {"analyser", {baobab}, true, true, {"launch org.gnome.baobab.desktop /mnt/h"}, true},
        {"no analyser", {nautilus}, true, true, {"show /mnt/h"}, true},
        {"analyser fails to start",
         {baobab},
         false,
         true,
         {"launch org.gnome.baobab.desktop /mnt/h", "show /mnt/h"},
         true},
        {"nothing opens it", {}, true, false, {"show /mnt/h"}, false},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so the log starts empty and holds the calls of this case
        // alone.
        testing::RecordingPrograms programs;
        programs.installed = c.installed;
        programs.launches = c.launches;
        programs.shows = c.shows;
        // Stays empty if the callback does not run. An empty optional equals neither true nor
        // false, so a lost answer fails the case as well. The value is read right after the call,
        // so the callback has to run before examineFolder returns.
        std::optional<bool> opened;
        examineFolder(programs, "/mnt/h", [&](bool ok) { opened = ok; });
        EXPECT_EQ(programs.log, c.log) << c.name;
        EXPECT_EQ(opened, c.opened) << c.name;
    }
}

TEST(HomeShare, SharePathOfMountedFromNames) {
    // An empty path and no path differ: "//files.example.org" names a server without a share path
    // and gives "", while a device or "proc" is no network source and gives nullopt. A user name
    // before the host is dropped, and so are surplus slashes at both ends.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"//files.example.org/home/alice", "home/alice"},
        {"//bob@files.example.org//home/", "home"},
        {"//files.example.org", ""},
        {"files.example.org:/export/home", "export/home"},
        {"/dev/sda1", std::nullopt},
        {"proc", std::nullopt},
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(mountedSharePath(name), path) << name;
}

TEST(HomeShare, FolderOfTheHomeShareForKernelAndGvfsMounts) {
    using Kind = Mount::Kind;
    // By its path "/" is a parent of every home directory, so only its source, which names no
    // server, keeps it from being chosen.
    const Mount root{"/dev/sda1", "/", Kind::kernel};
    const Mount projects{"//files.example.org/projects", "/mnt/projects", Kind::kernel};
    // Differs in case from both the server and the user asked for, and must match all the same.
    const Mount homes{"//FILES.example.org/homes/Alice", "/mnt/alice", Kind::kernel};
    const Mount networkHome{"files.example.org:/export/staff", "/home/staff", Kind::kernel};
    // Ends in the user's name but lies on another server, so a match on the name alone would
    // wrongly pick it.
    const Mount otherServer{"//nas.example.org/alice", "/mnt/nas", Kind::kernel};
    const Mount gvfsFuse{"//files.example.org/alice",
                         "/run/user/1000/gvfs/smb-share:server=files.example.org,share=alice",
                         Kind::gvfs};
    // Has the same source as projects, which lets the last case treat the two as one share.
    const Mount gvfsUri{"//files.example.org/projects", "smb://files.example.org/projects/",
                        Kind::gvfs};
    const struct Case {
        const char* name;
        std::vector<Mount> mounts;
        std::string home;
        std::optional<Mount> chosen;
    } cases[] = {
        {"not mounted", {root, otherServer}, "/home/alice", std::nullopt},
        {"the one mount of the server, by its mount point",
         {root, projects},
         "/home/alice",
         projects},
        {"the share named after the user", {root, projects, homes}, "/home/alice", homes},
        {"the mount that holds the home directory",
         {root, homes, networkHome},
         "/home/staff/alice",
         networkHome},
        {"a prefix of the home directory's name is not a parent",
         {homes, networkHome},
         "/home/staffing/alice",
         homes},
        {"GVfs: its FUSE folder", {projects, gvfsFuse}, "/home/alice", gvfsFuse},
        {"GVfs without a local folder: its URI", {root, gvfsUri}, "/home/alice", gvfsUri},
        {"the same share twice: the first", {projects, gvfsUri}, "/home/alice", projects},
    };
    for (const Case& c : cases)
        EXPECT_EQ(homeShareMount(c.mounts, "files.example.org", "alice", c.home), c.chosen)
            << c.name;
}

} // namespace
} // namespace larchwell
