/*
 * Runs the SQLite history store against real files in a temporary folder and checks both what it
 * returns and what it leaves on disk. Samples built by one helper go in through record and come
 * back through samplesSince, while a separate connection looks at the tables themselves. Several
 * tests end a scope to close a store, because reopening, damaging or remounting needs the first
 * connection gone. The mount tests put a small tmpfs above the database's folder, so that refused
 * writes come from the kernel and not from a stub.
 */
#include "HistoryThinning.h"
#include "SqliteHistoryStore.h"
#include "TemporaryDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace larchwell {
namespace {

constexpr std::int64_t start = 1'700'000'000;

// Files used is a tenth of the space used: sampleAt(start, 500) carries 500 and 50. The last files
// value stays empty, which the table test relies on when it counts NULLs in files_hard.
HistorySample sampleAt(std::int64_t takenAt, std::int64_t used) {
    return {takenAt, {used, 100'000, 120'000}, {used / 10, 5'000, std::nullopt}};
}

// A second, plain connection: what the user's sqlite3 sees.
class Peek {
  public:
    // Opened read-only, so a look at a missing database fails instead of creating one.
    explicit Peek(const std::filesystem::path& file) {
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~Peek() { sqlite3_close_v2(db); }
    // Gives the first column of the first row. A statement that does not compile, a result without
    // rows and a NULL all come back as an empty string, which number() turns into 0, so expect
    // nonzero values where a failed query must not pass.
    std::string text(const char* sql) const {
        sqlite3_stmt* statement = nullptr;
        std::string result;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        // The text was copied into result before this, since SQLite frees the column's memory
        // here. Finalizing a null statement after a failed prepare does nothing.
        sqlite3_finalize(statement);
        return result;
    }
    std::int64_t number(const char* sql) const { return std::atoll(text(sql).c_str()); }

  private:
    sqlite3* db = nullptr;
};

mode_t modeOf(const std::filesystem::path& path) {
    // Zeroed first: if stat fails, the mode reads as 0 and matches none of the expected
    // permissions.
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

class HistoryStoreTest : public ::testing::Test {
  protected:
    testing::TemporaryDirectory temp;
    // Neither parent folder exists yet, so a store has to create both. The initializer reads temp,
    // which must stay declared above it.
    std::filesystem::path file = temp.path() / "state" / "larchwell" / "history.sqlite3";
};

TEST_F(HistoryStoreTest, RecordsSamplesPerUserInTheDocumentedTable) {
    SqliteHistoryStore store(file);
    ASSERT_TRUE(store.record("ann", sampleAt(start, 500)));
    ASSERT_TRUE(store.record("bob", sampleAt(start + 300, 700)));
    // Limits that are not known must survive as empty values and not turn into zeros.
    HistorySample sparse{start + 600, {900, std::nullopt, std::nullopt}, {}};
    ASSERT_TRUE(store.record("ann", sparse));
    // A name is data, never SQL.
    ASSERT_TRUE(store.record("x'); DROP TABLE samples; --", sampleAt(start, 1)));

    EXPECT_EQ(store.samplesSince("ann", 0),
              (std::vector<HistorySample>{sampleAt(start, 500), sparse}));
    // The bound is exclusive: the sample taken exactly at start is left out and only the one 600
    // seconds later remains.
    EXPECT_EQ(store.samplesSince("ann", start), (std::vector<HistorySample>{sparse}));
    EXPECT_EQ(store.samplesSince("bob", 0),
              (std::vector<HistorySample>{sampleAt(start + 300, 700)}));
    EXPECT_TRUE(store.samplesSince("cid", 0).empty());

    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(file.parent_path()), 0700u);
    // The write-ahead log holds the same rows as the database, so it has to be just as private. It
    // is there to check because the store is still open.
    EXPECT_EQ(modeOf(file.string() + "-wal"), 0600u);

    const Peek peek(file);
    EXPECT_EQ(peek.number("PRAGMA user_version"), 1);
    EXPECT_EQ(peek.text("PRAGMA journal_mode"), "wal");
    // Two rows for ann, one for bob and one for the name with SQL in it, which also shows that the
    // table survived that name.
    EXPECT_EQ(peek.number("SELECT count(*) FROM samples"), 4);
    EXPECT_EQ(peek.number("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                          "tbl_name = 'samples' AND sql LIKE '%(taken_at)%'"),
              1);
    EXPECT_EQ(peek.text("SELECT group_concat(name || ' ' || type || ' ' || \"notnull\", ', ') "
                        "FROM pragma_table_info('samples')"),
              "taken_at INTEGER 1, user TEXT 1, space_used INTEGER 0, space_soft INTEGER 0, "
              "space_hard INTEGER 0, files_used INTEGER 0, files_soft INTEGER 0, "
              "files_hard INTEGER 0");
    EXPECT_EQ(peek.number("SELECT count(*) FROM samples WHERE files_hard IS NULL"), 4);
    EXPECT_EQ(peek.number("SELECT count(*) FROM samples WHERE space_soft IS NULL"), 1);
}

TEST_F(HistoryStoreTest, ReopensWhatItWrote) {
    {
        SqliteHistoryStore store(file);
        ASSERT_TRUE(store.record("ann", sampleAt(start, 500)));
    }
    SqliteHistoryStore again(file);
    EXPECT_EQ(again.samplesSince("ann", 0), (std::vector<HistorySample>{sampleAt(start, 500)}));
}

// Two years of five-minute polls, thinned once a day as the program does: the bands keep
// what the rule says, and a year of them stays under 1 MiB.
TEST_F(HistoryStoreTest, ThinningOverTwoSimulatedYears) {
    SqliteHistoryStore store(file);
    constexpr std::int64_t poll = 300;
    std::int64_t now = start;
    std::uintmax_t sizeAfterAYear = 0;
    // Each day adds 288 polls, 210,240 over the whole run. After the inner loop now stands one
    // poll past the newest sample, and that is the moment thin() gets.
    for (int day = 0; day < 2 * 365; ++day) {
        for (int i = 0; i < secondsPerDay / poll; ++i, now += poll)
            ASSERT_TRUE(store.record("ann", sampleAt(now, 1000 + (now / poll) % 97)));
        ASSERT_TRUE(store.thin(now));
        // Day 364 is the 365th, counted from zero. The log's size is added because recent writes
        // may not have reached the main file yet.
        if (day == 364)
            sizeAfterAYear = std::filesystem::file_size(file) +
                             std::filesystem::file_size(file.string() + "-wal");
    }
    RecordProperty("bytes_after_a_year", std::to_string(sizeAfterAYear));
    EXPECT_LT(sizeAfterAYear, 1024u * 1024u);

    const auto all = store.samplesSince("ann", 0);
    std::size_t week = 0, hourly = 0, daily = 0;
    for (const auto& sample : all) {
        const std::int64_t age = now - sample.takenAt;
        EXPECT_LT(age, keepDailyDays * secondsPerDay);
        // Ages start at 300 seconds and the bound is strict, so the week holds 300 to 604,500
        // seconds: 2016 polls less one.
        if (age < keepEverySampleDays * secondsPerDay)
            ++week;
        else if (age < keepHourlyDays * secondsPerDay)
            ++hourly;
        else
            ++daily;
    }
    // The last poll was one interval ago, so the one exactly a week old is an hour's.
    EXPECT_EQ(week, 7u * secondsPerDay / poll - 1);
    // Each hour and day keeps its space peak and its files peak: one or two rows.
    EXPECT_GE(hourly, 83u * 24 - 24);
    // The band spans 83 days, or 1992 hours. A day's slack at the edges and up to two rows an hour
    // allow 1968 to 4032 rows.
    EXPECT_LE(hourly, 2u * (83 * 24 + 24));
    // Of 730 days, 7 are kept whole and 83 by the hour, which leaves 640. Two days of slack give
    // 638 to 1284 rows.
    EXPECT_GE(daily, 640u - 2);
    EXPECT_LE(daily, 2u * (640 + 2));
    // Thinning again the same day lets nothing more go.
    ASSERT_TRUE(store.thin(now));
    EXPECT_EQ(store.samplesSince("ann", 0).size(), all.size());
}

TEST_F(HistoryStoreTest, ADamagedFileIsMovedAsideAndAFreshOneStarted) {
    const std::string garbage(8192, 'x');
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << garbage;

    SqliteHistoryStore store(file);
    ASSERT_TRUE(store.record("ann", sampleAt(start, 500)));
    EXPECT_EQ(store.samplesSince("ann", 0), (std::vector<HistorySample>{sampleAt(start, 500)}));

    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().starts_with("history.sqlite3.damaged-"))
            aside.push_back(entry.path());
    // Exactly one copy, and with its full 8192 bytes: the unreadable file is kept under another
    // name, not truncated or deleted.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(aside[0]), garbage.size());
}

// A real database whose pages were overwritten: the header still reads, the check does not.
TEST_F(HistoryStoreTest, ADatabaseWithBrokenPagesIsMovedAsideToo) {
    {
        SqliteHistoryStore store(file);
        for (int i = 0; i < 2000; ++i)
            ASSERT_TRUE(store.record("ann", sampleAt(start + i, i)));
    } // the last connection to close moves the journal into the file
    // The overwrite below ends at byte 20,480. With more than 32,768 bytes in the file it lands
    // inside existing pages and does not just extend it.
    ASSERT_GT(std::filesystem::file_size(file), 8u * 4096);
    {
        std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
        // Skips the first 4096 bytes, so SQLite's header at the start of the file stays intact.
        bytes.seekp(4096);
        const std::string noise(4 * 4096, '\x5a');
        bytes.write(noise.data(), static_cast<std::streamsize>(noise.size()));
    }
    SqliteHistoryStore store(file);
    ASSERT_TRUE(store.record("ann", sampleAt(start + 5000, 1)));
    // Only the new sample is there: the 2000 earlier ones went aside with the broken file.
    EXPECT_EQ(store.samplesSince("ann", 0).size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(file.string() + ".damaged-" + [] {
        // Holds the local date as in 2020-01-01, ten characters and the terminator.
        char text[16];
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::strftime(text, sizeof text, "%Y-%m-%d", &local);
        return std::string(text);
    }()));
}

TEST_F(HistoryStoreTest, TwoConnectionsWriteTheSameFile) {
    SqliteHistoryStore first(file);
    SqliteHistoryStore second(file);
    ASSERT_TRUE(first.record("ann", sampleAt(start, 1)));
    ASSERT_TRUE(second.record("ann", sampleAt(start + 1, 2)));
    // One thread takes the even offsets from 10 and the other the odd ones from 11, so no two
    // samples share a time and the total must be 2 + 600 = 602.
    constexpr int each = 300;
    bool firstKept = true, secondKept = true;
    std::thread a([&] {
        for (int i = 0; i < each; ++i)
            firstKept = first.record("ann", sampleAt(start + 10 + 2 * i, i)) && firstKept;
    });
    std::thread b([&] {
        for (int i = 0; i < each; ++i)
            secondKept = second.record("ann", sampleAt(start + 11 + 2 * i, i)) && secondKept;
    });
    // Each flag is written by one thread only and read after both joins, so neither needs a lock.
    // In the loops record() stands left of &&, which keeps the writes going after a refusal.
    a.join();
    b.join();
    EXPECT_TRUE(firstKept);
    EXPECT_TRUE(secondKept);
    EXPECT_EQ(first.samplesSince("ann", 0).size(), 2u + 2 * each);
    EXPECT_EQ(second.samplesSince("ann", 0).size(), 2u + 2 * each);
}

// When the forecast's notification went out last outlives the program, in a table of its own.
TEST_F(HistoryStoreTest, RemembersTheLastForecastNoticeAcrossStarts) {
    {
        SqliteHistoryStore store(file);
        EXPECT_EQ(store.forecastNoticeSentAt(), std::nullopt);
        ASSERT_TRUE(store.setForecastNoticeSentAt(start));
        ASSERT_TRUE(store.setForecastNoticeSentAt(start + 604'800));
    }
    SqliteHistoryStore again(file);
    EXPECT_EQ(again.forecastNoticeSentAt(), start + 604'800);
    const Peek peek(file);
    // The second call replaced the first time instead of adding a row: 1,700,000,000 + 604,800.
    EXPECT_EQ(peek.text("SELECT kind || ' ' || sent_at FROM notices"), "forecast 1700604800");
    EXPECT_EQ(peek.number("SELECT count(*) FROM notices"), 1);
}

TEST_F(HistoryStoreTest, EraseRemovesTheHistoryAndItsCopies) {
    SqliteHistoryStore store(file);
    ASSERT_TRUE(store.record("ann", sampleAt(start, 1)));
    ASSERT_TRUE(store.setForecastNoticeSentAt(start));
    std::ofstream(file.string() + ".damaged-2020-01-01") << "old";
    ASSERT_TRUE(store.erase());
    // The store is still open here, yet its database, log and the older damaged copy must all be
    // gone. The folder itself has to remain, as is_empty throws on a missing path.
    EXPECT_TRUE(std::filesystem::is_empty(file.parent_path()));
    // A record afterwards starts a new history.
    ASSERT_TRUE(store.record("ann", sampleAt(start + 1, 2)));
    EXPECT_EQ(store.samplesSince("ann", 0).size(), 1u);
    EXPECT_EQ(store.forecastNoticeSentAt(), std::nullopt);
}

// A tmpfs of the test's own: read-only, or full, for root too.
class HistoryStoreMountTest : public HistoryStoreTest {
  protected:
    void SetUp() override {
        // A skip returns before the mount, so mounted stays false and TearDown, which still runs,
        // unmounts nothing.
        if (const char* reason = std::getenv("LARCHWELL_NO_MOUNTNS"))
            GTEST_SKIP() << reason;
        std::filesystem::create_directories(mountPoint);
        ASSERT_EQ(::mount("history", mountPoint.c_str(), "tmpfs", 0, "size=256k,mode=0700"), 0)
            << std::strerror(errno);
        mounted = true;
    }
    // Runs before temp is destroyed, so the mount is detached before its folder is removed.
    // MNT_DETACH works even while files in it are open.
    void TearDown() override {
        if (mounted)
            ::umount2(mountPoint.c_str(), MNT_DETACH);
    }
    void remountReadOnly() {
        ASSERT_EQ(
            ::mount("history", mountPoint.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=256k"), 0)
            << std::strerror(errno);
    }

    std::filesystem::path mountPoint = temp.path() / "state";
    bool mounted = false;
};

TEST_F(HistoryStoreMountTest, AReadOnlyFolderCostsTheHistoryOnly) {
    {
        // Closed before the remount, because the kernel refuses to make a filesystem read-only
        // while a file on it is open for writing.
        SqliteHistoryStore before(file);
        ASSERT_TRUE(before.record("ann", sampleAt(start, 1)));
    }
    remountReadOnly();
    SqliteHistoryStore store(file);
    EXPECT_FALSE(store.record("ann", sampleAt(start + 1, 2)));
    EXPECT_FALSE(store.thin(start + 400 * secondsPerDay));
    EXPECT_FALSE(store.erase());

    // A store that never had the file cannot make one, and says so.
    SqliteHistoryStore fresh(mountPoint / "other" / "history.sqlite3");
    EXPECT_FALSE(fresh.record("ann", sampleAt(start, 1)));
    EXPECT_TRUE(fresh.samplesSince("ann", 0).empty());
    EXPECT_FALSE(std::filesystem::exists(mountPoint / "other"));
    // Nothing was moved aside: a folder without writes is no damage.
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(HistoryStoreMountTest, AFullDiskCostsTheHistoryUntilThereIsRoomAgain) {
    SqliteHistoryStore store(file);
    ASSERT_TRUE(store.record("ann", sampleAt(start, 1)));
    const auto filler = mountPoint / "filler";
    {
        std::ofstream out(filler, std::ios::binary);
        const std::string block(4096, '\0');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size())))
            out.flush();
    }
    // Space already allocated to the database or its log may take some more samples after the
    // filler stops, so the test records until the first refusal, 2000 times at most.
    bool refused = false;
    for (int i = 0; i < 2000 && !refused; ++i)
        refused = !store.record("ann", sampleAt(start + 1 + i, i));
    EXPECT_TRUE(refused);

    std::filesystem::remove(filler);
    // The same store object must recover, without being reopened.
    EXPECT_TRUE(store.record("ann", sampleAt(start + 5000, 5)));
    EXPECT_FALSE(store.samplesSince("ann", 0).empty());
}

TEST(HistoryStorePath, FollowsXdgStateHome) {
    const char* savedState = std::getenv("XDG_STATE_HOME");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards savedState only
    // tells an unset variable from an empty one.
    const std::string saved = savedState ? savedState : "";
    setenv("XDG_STATE_HOME", "/tmp/state", 1);
    EXPECT_EQ(SqliteHistoryStore::defaultPath(), "/tmp/state/larchwell/history.sqlite3");
    // A relative path does not count as a state folder, so the default under HOME is used.
    setenv("XDG_STATE_HOME", "relative", 1);
    setenv("HOME", "/home/ann", 1);
    EXPECT_EQ(SqliteHistoryStore::defaultPath(),
              "/home/ann/.local/state/larchwell/history.sqlite3");
    if (savedState)
        setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}

} // namespace
} // namespace larchwell
