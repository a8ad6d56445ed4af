// The share's trash against real files: what it holds is counted, emptying takes exactly the
// contents of files/ and info/ and nothing a link points to, another share's trash stays, and
// a refused confirmation deletes nothing.

#include "SampleReports.h"
#include "ScriptedClientTest.h"
#include "StatusController.h"
#include "StatusFakes.h"
#include "TemporaryDirectory.h"
#include "TrashFolder.h"
#include "TrashWorker.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace larchwell {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

// The fixtures build the trash under this name and the tests pass the same getuid() to the code
// under test, so both sides must agree on it: user id 1000 gives ".Trash-1000".
const std::string trashName = ".Trash-" + std::to_string(getuid());

// A deadline far enough off that a measurement of these few files is not cut short by it.
auto later() {
    return std::chrono::steady_clock::now() + std::chrono::minutes(1);
}

std::uint64_t allocated(const fs::path& path) {
    // lstat, not stat: a link has to give its own blocks, not its target's. If the call fails, the
    // zeroed struct makes the result 0 and the expectation reports the path.
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    // st_blocks counts units of 512 bytes whatever the file system's block size. With 4096-byte
    // blocks, a 40000-byte file takes ten of them: st_blocks is 80, and 80 * 512 = 40960.
    return static_cast<std::uint64_t>(info.st_blocks) * 512;
}

// Two shares' top folders, each with a trash holding a file and a folder of two, and a file
// of the share's own; in the first share's trash two links to a folder outside both shares.
class ShareTrashTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const fs::path& top : {share(), otherShare()}) {
            temp.write(top / "kept.txt", "the share's own file");
            temp.write(top / trashName / "files" / "report.pdf", std::string(40000, 'r'));
            temp.write(top / trashName / "files" / "photos" / "a.jpg", std::string(9000, 'a'));
            temp.write(top / trashName / "files" / "photos" / "deep" / "b.jpg", "b");
            temp.write(top / trashName / "info" / "report.pdf.trashinfo", "[Trash Info]\n");
            temp.write(top / trashName / "info" / "photos.trashinfo", "[Trash Info]\n");
            // A third folder beside files/ and info/, which must be neither counted nor emptied.
            temp.write(top / trashName / "expunged" / "left.bin", "not ours to empty");
        }
        temp.write(outside() / "target.txt", "what the link points to");
        // One link to a folder and one to a file, since they go wrong differently: a walk could
        // descend through the first, while a size or a deletion could land on the target of the
        // second.
        fs::create_directory_symlink(outside(), share() / trashName / "files" / "to-outside");
        fs::create_symlink(outside() / "target.txt", share() / trashName / "files" / "link.txt");
    }

    fs::path share() const { return temp.path() / "share"; }
    fs::path otherShare() const { return temp.path() / "other"; }
    fs::path outside() const { return temp.path() / "outside"; }

    // Every path below `root`, links not followed.
    static std::set<fs::path> tree(const fs::path& root) {
        // A sorted set, so that two snapshots compare equal whatever order the directory was read
        // in. It holds paths only; a file whose contents changed would not show.
        std::set<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            found.insert(fs::relative(entry.path(), root));
        return found;
    }

    TemporaryDirectory temp;
};

TEST_F(ShareTrashTest, SizeCountsFilesAndInfoByTheirAllocatedBlocks) {
    const fs::path trash = share() / trashName;
    std::uint64_t expected = 0;
    std::uint64_t entries = 0;
    // The iterator yields what lies below its root, so the folders files/ and info/ themselves are
    // not in the expected figures.
    for (const char* part : {"files", "info"})
        for (const auto& entry : fs::recursive_directory_iterator(trash / part)) {
            expected += allocated(entry.path());
            ++entries;
        }
    const TrashSize size = measureTrashFolder(share(), getuid(), later());
    EXPECT_TRUE(size.exists);
    EXPECT_TRUE(size.complete);
    EXPECT_EQ(size.entries, entries);
    // Seven under files/ (report.pdf, photos, a.jpg, deep, b.jpg and the two links) and two under
    // info/. The fixed number guards against the loop above and the measurement sharing a mistake.
    EXPECT_EQ(size.entries, 9u) << "the links count as links, their targets not at all";
    EXPECT_EQ(size.bytes, expected);
    // The two larger files alone hold 40000 + 9000 bytes.
    EXPECT_GE(size.bytes, 49000u);

    // The clock is read before the call begins, so the deadline is over by the first check and the
    // count has to stay below the full nine.
    const TrashSize cut = measureTrashFolder(share(), getuid(), std::chrono::steady_clock::now());
    EXPECT_FALSE(cut.complete) << "a deadline already passed";
    EXPECT_LT(cut.entries, entries);
}

TEST_F(ShareTrashTest, NoTrashWhereTheFolderIsMissingALinkOrSomeoneElses) {
    EXPECT_FALSE(measureTrashFolder(outside(), getuid(), later()).exists);
    // A trash that is a link to somewhere else is not followed there.
    const fs::path linked = temp.path() / "linked";
    fs::create_directories(linked);
    fs::create_directory_symlink(share() / trashName, linked / trashName);
    EXPECT_FALSE(measureTrashFolder(linked, getuid(), later()).exists);
    // Having nothing to empty counts as success; the next line shows that the trash behind the
    // link kept its file.
    EXPECT_TRUE(emptyTrashFolder(linked, getuid(), [](std::uint64_t) {}));
    EXPECT_TRUE(fs::exists(share() / trashName / "files" / "report.pdf"));
    // The trash of another user's id is not this user's.
    EXPECT_FALSE(measureTrashFolder(share(), getuid() + 1, later()).exists);
}

TEST_F(ShareTrashTest, EmptyingDeletesOnlyTheTrashsContents) {
    const std::set<fs::path> otherBefore = tree(otherShare());
    const std::set<fs::path> outsideBefore = tree(outside());
    // Taken before emptying, as the number of callbacks is compared with it afterwards.
    const std::uint64_t entries = measureTrashFolder(share(), getuid(), later()).entries;
    std::vector<std::uint64_t> told;
    EXPECT_TRUE(emptyTrashFolder(share(), getuid(), [&](std::uint64_t n) { told.push_back(n); }));

    const fs::path trash = share() / trashName;
    // is_empty throws for a missing path, so this also requires that the folder itself is still
    // there.
    EXPECT_TRUE(fs::is_empty(trash / "files"));
    EXPECT_TRUE(fs::is_empty(trash / "info"));
    // The callback gets a running total, so nine entries mean nine calls, the last with 9. This
    // has to be an ASSERT: back() on an empty vector is undefined.
    ASSERT_EQ(told.size(), entries) << "told after each entry";
    EXPECT_EQ(told.back(), entries);
    EXPECT_TRUE(fs::exists(trash / "expunged" / "left.bin")) << "only files/ and info/";
    EXPECT_TRUE(fs::exists(share() / "kept.txt"));
    EXPECT_EQ(tree(otherShare()), otherBefore) << "another share's trash is left alone";
    EXPECT_EQ(tree(outside()), outsideBefore) << "nothing reached through a link";
    // The snapshots compare names only, so the target's text is read back as well.
    std::ifstream target(outside() / "target.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}), "what the link points to");
    EXPECT_EQ(measureTrashFolder(share(), getuid(), later()).entries, 0u);
}

// The worker on its own thread, handing results to the main queue; and the controller's
// question refused, then accepted.
class TrashControllerTest : public testing::ScriptedClientTest {
  protected:
    void SetUp() override {
        ScriptedClientTest::SetUp();
        ShareTrashTestFiles();
        auto pop = std::make_unique<testing::RecordingPopover>();
        // The raw pointer is taken before the popover moves into the controller, which owns it
        // from then on; the tests use it only while the controller lives.
        popover = pop.get();
        controller = StatusController::create({
            mainQueue,
            client,
            std::make_unique<testing::RecordingStatusItem>(),
            std::move(pop),
            std::make_shared<testing::ManualTimers>(),
            std::make_unique<testing::ManualPathMonitor>(),
            [](std::function<void()>) { return nullptr; },
            std::make_shared<testing::RecordingApplication>(),
            nullptr,
            [this] {
                // The mount point is the temporary folder, so the worker measures and empties the
                // trash written there.
                return Mount{"//files.example.org/home", top().string()};
            },
            nullptr,
            std::make_shared<TrashWorker>(mainQueue),
        });
    }
    void ShareTrashTestFiles() {
        temp.write(top() / trashName / "files" / "big.iso", std::string(200000, 'i'));
        temp.write(top() / trashName / "info" / "big.iso.trashinfo", "[Trash Info]\n");
    }
    fs::path top() const { return temp.path() / "share"; }
    bool waitFor(const std::function<bool()>& done) { return mainQueue->runUntil(done); }

    TemporaryDirectory temp;
    testing::RecordingPopover* popover = nullptr;
    // Declared last and so destroyed first, before the temporary folder its mount points into.
    std::shared_ptr<StatusController> controller;
};

TEST_F(TrashControllerTest, RefusedDeletesNothingAcceptedEmptiesAndRefreshes) {
    controller->start();
    drain();
    lastTask()->answer(200, testing::sampleReportJson());
    drain();
    controller->reveal();
    // The measurement comes from the worker's thread, so the main queue has to run until the line
    // appears; a single drain could be too early.
    ASSERT_TRUE(waitFor([&] { return popover->trashLine.visible; }));
    EXPECT_TRUE(popover->trashLine.emptyEnabled);

    popover->confirmAnswer = false;
    popover->actions.emptyTrash();
    // The question is asked within the action itself, before the queue runs again.
    ASSERT_EQ(popover->questions.size(), 1u);
    drain();
    EXPECT_TRUE(fs::exists(top() / trashName / "files" / "big.iso")) << "refused";

    popover->confirmAnswer = true;
    // Counted after the refusal, so the one further task expected at the end belongs to the
    // accepted emptying.
    const std::size_t before = session->tasks.size();
    popover->actions.emptyTrash();
    ASSERT_TRUE(waitFor([&] { return !popover->trashLine.visible; })) << "measured again, empty";
    EXPECT_FALSE(fs::exists(top() / trashName / "files" / "big.iso"));
    EXPECT_TRUE(fs::exists(top() / trashName / "files"));
    drain();
    EXPECT_EQ(session->tasks.size(), before + 1) << "refreshed";
}

} // namespace
} // namespace larchwell
