#include "RegularFile.h"

#include "GuardedFifo.h"
#include "TemporaryDirectory.h"
#include "TextLookup.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace larchwell {
namespace {

using testing::GuardedFifo;
using testing::TemporaryDirectory;

std::string contents(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// What another program may leave where a file is expected: only a regular file is read, and
// nothing blocks (a FIFO nobody writes to, a device without end).
TEST(RegularFile, OnlyARegularFileIsReadAndNothingBlocks) {
    TemporaryDirectory dir;
    dir.write("file", "bytes");
    std::filesystem::create_directory(dir.path() / "directory");
    GuardedFifo fifo(dir.path() / "fifo");
    ASSERT_TRUE(fifo.created());
    std::filesystem::create_symlink(dir.path() / "file", dir.path() / "link-to-file");
    std::filesystem::create_symlink(dir.path() / "fifo", dir.path() / "link-to-fifo");
    std::filesystem::create_symlink("/dev/zero", dir.path() / "link-to-device");
    std::filesystem::create_symlink(dir.path() / "none", dir.path() / "dangling");

    struct Case {
        const char* name;
        FileState followed;
        FileState unfollowed;
        std::optional<std::string> read;
    };
    const Case cases[] = {
        {"file", FileState::regular, FileState::regular, "bytes"},
        {"none", FileState::absent, FileState::absent, std::nullopt},
        {"directory", FileState::other, FileState::other, std::nullopt},
        {"fifo", FileState::other, FileState::other, std::nullopt},
        {"link-to-file", FileState::regular, FileState::other, "bytes"},
        {"link-to-fifo", FileState::other, FileState::other, std::nullopt},
        {"link-to-device", FileState::other, FileState::other, std::nullopt},
        {"dangling", FileState::absent, FileState::other, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto path = dir.path() / c.name;
        EXPECT_EQ(fileState(path), c.followed) << c.name;
        EXPECT_EQ(fileState(path, Links::refuse), c.unfollowed) << c.name;
        EXPECT_EQ(readRegularFile(path, 100), c.read) << c.name;
        EXPECT_EQ(readRegularFile(path, 100, Links::refuse),
                  c.unfollowed == FileState::regular ? c.read : std::nullopt)
            << c.name;
    }
    EXPECT_EQ(readRegularFile(dir.path() / "file", 3), "byt") << "no more than asked for";
    EXPECT_FALSE(fifo.blockedAReader());
}

TEST(RegularFile, ReplacingALinkReplacesTheLinkNotItsTarget) {
    TemporaryDirectory dir;
    dir.write("profile", "export PATH=~/bin:$PATH\n");
    std::filesystem::create_symlink(dir.path() / "profile", dir.path() / "entry");
    ASSERT_TRUE(replaceFile(dir.path() / "entry", "new", 0640));
    EXPECT_EQ(contents(dir.path() / "profile"), "export PATH=~/bin:$PATH\n");
    EXPECT_FALSE(std::filesystem::is_symlink(dir.path() / "entry"));
    EXPECT_EQ(contents(dir.path() / "entry"), "new");
    struct stat status {};
    ASSERT_EQ(stat((dir.path() / "entry").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2)
        << "no temporary file left";
    EXPECT_FALSE(replaceFile(dir.path() / "missing-folder" / "entry", "x", 0644));
}

TEST(RegularFile, AStringsTableThatIsAFifoHasNoTexts) {
    TemporaryDirectory dir;
    dir.write("en.lproj/Localizable.strings", R"("greeting" = "Hello";)");
    std::filesystem::create_directory(dir.path() / "de.lproj");
    GuardedFifo fifo(dir.path() / "de.lproj" / "Localizable.strings");
    ASSERT_TRUE(fifo.created());
    EXPECT_EQ(TextLookup(dir.path(), {"de", "en"}).text("greeting", {}, false), "Hello");
    EXPECT_FALSE(fifo.blockedAReader());
}

} // namespace
} // namespace larchwell
