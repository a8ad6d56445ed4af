/*
 * Keeps usage samples and the time of the last forecast notice in one SQLite database, through
 * statements prepared once per connection and reused. Calls that read or write history first pass
 * ensureOpen(), which opens the file when no connection is held. Result codes are sorted into
 * done, damaged and failed: damage makes dropConnection() set the file aside so that the next open
 * starts an empty one, while a plain failure leaves the file where it is. The statements are
 * shared between calls, so each use has to end with a reset before the next begins.
 */
#include "SqliteHistoryStore.h"

#include "HistoryThinning.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace larchwell {
namespace {

constexpr int schemaVersion = 1;
// A report in hand is worth more than waiting long for another instance's write.
constexpr int busyTimeoutMilliseconds = 2000;

// Runs at every open, so each statement must be harmless on a database that already has its
// tables. The transaction makes the tables and the version number appear together or not at all.
// The primary key on `kind` is what lets INSERT OR REPLACE keep a single row per notice.
constexpr const char* schema = R"sql(
BEGIN;
CREATE TABLE IF NOT EXISTS samples(taken_at INTEGER NOT NULL, user TEXT NOT NULL,
    space_used INTEGER, space_soft INTEGER, space_hard INTEGER,
    files_used INTEGER, files_soft INTEGER, files_hard INTEGER);
CREATE INDEX IF NOT EXISTS samples_taken_at ON samples(taken_at);
CREATE TABLE IF NOT EXISTS notices(kind TEXT PRIMARY KEY, sent_at INTEGER NOT NULL);
PRAGMA user_version = 1;
COMMIT;
)sql";

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Extended result codes carry the primary code in their low byte: SQLITE_CORRUPT_INDEX is 779, and
// 779 & 0xff is 11, SQLITE_CORRUPT. Without the mask such codes would pass for plain failures and
// the file would never be set aside.
bool isDamage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Makes the missing folders of `folder` for the user alone.
bool makeFolders(const std::filesystem::path& folder) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return true;
    // Parents are made first, from the top down. The recursion ends at a folder that exists, at
    // the root (its own parent) or at a relative path's first part (no parent).
    if (folder.has_parent_path() && folder.parent_path() != folder &&
        !makeFolders(folder.parent_path()))
        return false;
    // EEXIST counts as success, since another process may make the folder between the check above
    // and this call.
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Ten characters and the terminator fit with room to spare.
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// An absent value is stored as NULL, which keeps "not known" apart from a real 0 when
// columnOptional() reads it back.
void bindOptional(sqlite3_stmt* statement, int index, const std::optional<std::int64_t>& value) {
    if (value)
        sqlite3_bind_int64(statement, index, *value);
    else
        sqlite3_bind_null(statement, index);
}

std::optional<std::int64_t> columnOptional(sqlite3_stmt* statement, int index) {
    // The type has to be asked first: sqlite3_column_int64 gives 0 for NULL.
    if (sqlite3_column_type(statement, index) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(statement, index);
}

// Runs a statement without results to its end and makes it ready for the next use.
int runToEnd(sqlite3_stmt* statement) {
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    // The reset ends the statement's hold on the database, and clearing the bindings keeps one
    // call's values out of the next. The code to report is the one from the step, already saved.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    // SQLITE_DONE becomes SQLITE_OK, so callers have one value to compare with.
    return code == SQLITE_DONE ? SQLITE_OK : code;
}

} // namespace

// Owns the database handle and the statements made on it. open() fills it completely before
// storing it in connection_, so a non-null connection_ means that every statement here is ready.
struct SqliteHistoryStore::Connection {
    sqlite3* db = nullptr;
    Statement insert, select, aged, drop, begin, commit, rollback, noticeRead, noticeWrite;

    // Members are destroyed only after this body has run, so the statements are finalized by hand
    // before the handle closes. Otherwise sqlite3_close_v2 would put off the real close until the
    // last of them went. A null handle is a no-op for it.
    ~Connection() {
        noticeRead.reset();
        noticeWrite.reset();
        insert.reset();
        select.reset();
        aged.reset();
        drop.reset();
        begin.reset();
        commit.reset();
        rollback.reset();
        sqlite3_close_v2(db);
    }

    int prepare(Statement& statement, const char* sql) {
        sqlite3_stmt* made = nullptr;
        const int code = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &made, nullptr);
        // On an error SQLite leaves `made` null, so the statement ends up empty rather than stale.
        statement.reset(made);
        return code;
    }

    // The first column of a one-row query, as text.
    std::optional<std::string> single(const char* sql, int* code) {
        // Local, so the query is finalized on return and holds no read open; the text is copied
        // out before that.
        Statement statement;
        if ((*code = prepare(statement, sql)) != SQLITE_OK)
            return std::nullopt;
        *code = sqlite3_step(statement.get());
        // A query without a row leaves SQLITE_DONE in `code`, which isDamage() rejects, so open()
        // reports it as failed.
        if (*code != SQLITE_ROW)
            return std::nullopt;
        *code = SQLITE_OK;
        const auto* text = sqlite3_column_text(statement.get(), 0);
        // A NULL column gives an empty string; nullopt is kept for a query that failed or had no
        // row.
        return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
    }
};

SqliteHistoryStore::SqliteHistoryStore(std::filesystem::path file) : file_(std::move(file)) {}

// Defined here because unique_ptr needs the complete Connection to delete it, and the header only
// declares that type.
SqliteHistoryStore::~SqliteHistoryStore() = default;

std::filesystem::path SqliteHistoryStore::defaultPath() {
    std::filesystem::path state;
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && *xdg == '/') {
        state = xdg;
    } else {
        const char* home = std::getenv("HOME");
        // A store given the empty path fails in open() before touching the disk.
        if (!home || *home != '/')
            return {};
        state = std::filesystem::path(home) / ".local" / "state";
    }
    return state / "larchwell" / "history.sqlite3";
}

// Each step relies on the ones before: the file exists before SQLite opens it, it is checked
// before anything is written to its tables, and the tables exist before the statements that name
// them are prepared. An early return destroys the local connection, which closes it.
SqliteHistoryStore::Outcome SqliteHistoryStore::open() {
    if (file_.empty() || !makeFolders(file_.parent_path()))
        return Outcome::failed;
    ::chmod(file_.parent_path().c_str(), 0700);

    // Made here, so SQLite's own files (which take the database's mode) are private too.
    const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        std::error_code error;
        // A file that exists but denies access is handled like a damaged one, so it gets moved
        // aside and replaced. EACCES without a file means the folder itself refuses, where moving
        // would not help. errno is tested first, as exists() may change it.
        const bool unreadable = errno == EACCES && std::filesystem::exists(file_, error);
        return unreadable ? Outcome::damaged : Outcome::failed;
    }
    ::fchmod(fd, 0600);
    ::close(fd);

    auto connection = std::make_unique<Connection>();
    // One queue uses the connection: SQLite's own locking around every call (a mutex taken
    // for each column read) would be a tenth of a poll's CPU time.
    int code = sqlite3_open_v2(file_.c_str(), &connection->db,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
                               nullptr);
    // SQLite usually hands out a handle even when opening fails; the Connection's destructor
    // closes it.
    if (code != SQLITE_OK)
        return isDamage(code) ? Outcome::damaged : Outcome::failed;
    sqlite3_extended_result_codes(connection->db, 1);
    // Set before the first query, since the change of journal mode may already meet another
    // instance's lock.
    sqlite3_busy_timeout(connection->db, busyTimeoutMilliseconds);

    const auto mode = connection->single("PRAGMA journal_mode = WAL", &code);
    if (!mode)
        return isDamage(code) ? Outcome::damaged : Outcome::failed;
    // Faults found by quick_check come back as rows of text, not as an error code, so both the
    // code and the text are tested. A sound file gives the single row "ok"; otherwise the first
    // row already names a problem.
    const auto check = connection->single("PRAGMA quick_check", &code);
    if (!check)
        return isDamage(code) ? Outcome::damaged : Outcome::failed;
    if (*check != "ok")
        return Outcome::damaged;
    const auto version = connection->single("PRAGMA user_version", &code);
    if (!version)
        return isDamage(code) ? Outcome::damaged : Outcome::failed;
    // A later layout is a later program's: left alone.
    if (std::atoi(version->c_str()) > schemaVersion)
        return Outcome::failed;
    // Commits need not wait for the disk (WAL keeps the file whole), and the journal stays
    // small beside a small database.
    for (const char* pragma : {"PRAGMA synchronous = NORMAL", "PRAGMA wal_autocheckpoint = 64",
                               "PRAGMA journal_size_limit = 262144"}) {
        if ((code = sqlite3_exec(connection->db, pragma, nullptr, nullptr, nullptr)) != SQLITE_OK)
            return isDamage(code) ? Outcome::damaged : Outcome::failed;
    }
    if ((code = sqlite3_exec(connection->db, schema, nullptr, nullptr, nullptr)) != SQLITE_OK) {
        // A script that stops midway leaves its BEGIN open. The result of the rollback is ignored,
        // so `code` still tells the first cause.
        sqlite3_exec(connection->db, "ROLLBACK", nullptr, nullptr, nullptr);
        return isDamage(code) ? Outcome::damaged : Outcome::failed;
    }

    // The readers fetch columns by position, so the column order here must match samplesSince()
    // and thin(). BEGIN IMMEDIATE takes the write lock at once, so a busy database shows before
    // any row is deleted.
    const std::pair<Statement*, const char*> statements[] = {
        {&connection->insert, "INSERT INTO samples(taken_at, user, space_used, space_soft, "
                              "space_hard, files_used, files_soft, files_hard) "
                              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"},
        {&connection->select, "SELECT taken_at, space_used, space_soft, space_hard, files_used, "
                              "files_soft, files_hard FROM samples "
                              "WHERE user = ?1 AND taken_at > ?2 ORDER BY taken_at"},
        {&connection->aged,
         "SELECT rowid, user, taken_at, space_used, files_used FROM samples WHERE taken_at <= ?1"},
        {&connection->drop, "DELETE FROM samples WHERE rowid = ?1"},
        {&connection->begin, "BEGIN IMMEDIATE"},
        {&connection->commit, "COMMIT"},
        {&connection->rollback, "ROLLBACK"},
        {&connection->noticeRead, "SELECT sent_at FROM notices WHERE kind = 'forecast'"},
        {&connection->noticeWrite,
         "INSERT OR REPLACE INTO notices(kind, sent_at) VALUES ('forecast', ?1)"},
    };
    for (const auto& [statement, sql] : statements)
        if ((code = connection->prepare(*statement, sql)) != SQLITE_OK)
            return isDamage(code) ? Outcome::damaged : Outcome::failed;

    connection_ = std::move(connection);
    return Outcome::done;
}

bool SqliteHistoryStore::ensureOpen() {
    if (connection_)
        return true;
    const Outcome outcome = open();
    if (outcome == Outcome::damaged) {
        // One fresh start per call. If the file could not be moved, the second open meets the same
        // damage and the call fails; a later call tries again.
        dropConnection(true);
        return open() == Outcome::done;
    }
    return outcome == Outcome::done;
}

void SqliteHistoryStore::dropConnection(bool damaged) {
    // Closed before the rename, so that SQLite no longer has the file open under its old name.
    connection_.reset();
    if (!damaged)
        return;
    // The first file of a day gets the plain stem, the second "-2", the third "-3": with the stem
    // and "-2" taken, the loop moves on to "-3" and stops there. The count ends at 99.
    const std::string stem = file_.string() + ".damaged-" + today();
    std::string aside = stem;
    std::error_code error;
    for (int n = 2; std::filesystem::exists(aside, error) && n < 100; ++n)
        aside = stem + "-" + std::to_string(n);
    std::filesystem::rename(file_, aside, error);
    // The journal belongs to the damaged file; a fresh one must not replay it.
    std::filesystem::remove(file_.string() + "-wal", error);
    std::filesystem::remove(file_.string() + "-shm", error);
}

// Needs an open connection: callers go through ensureOpen() first.
SqliteHistoryStore::Outcome SqliteHistoryStore::insert(const std::string& user,
                                                       const HistorySample& sample) {
    sqlite3_stmt* statement = connection_->insert.get();
    sqlite3_bind_int64(statement, 1, sample.takenAt);
    // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on the caller's
    // string.
    sqlite3_bind_text(statement, 2, user.data(), static_cast<int>(user.size()), SQLITE_TRANSIENT);
    bindOptional(statement, 3, sample.space.used);
    bindOptional(statement, 4, sample.space.soft);
    bindOptional(statement, 5, sample.space.hard);
    bindOptional(statement, 6, sample.files.used);
    bindOptional(statement, 7, sample.files.soft);
    bindOptional(statement, 8, sample.files.hard);
    const int code = runToEnd(statement);
    if (code == SQLITE_OK)
        return Outcome::done;
    return isDamage(code) ? Outcome::damaged : Outcome::failed;
}

bool SqliteHistoryStore::record(const std::string& user, const HistorySample& sample) {
    if (!ensureOpen())
        return false;
    // One statement, so one short transaction of its own.
    const Outcome outcome = insert(user, sample);
    // Only damage is worth a second try. After another failure, such as a lock held past the
    // timeout, the connection stays and the sample is not stored.
    if (outcome != Outcome::damaged)
        return outcome == Outcome::done;
    // The same sample goes into the fresh file, so damage costs the older history but not this
    // report.
    dropConnection(true);
    return ensureOpen() && insert(user, sample) == Outcome::done;
}

// Samples come oldest first, and one taken exactly at `since` is left out.
std::vector<HistorySample> SqliteHistoryStore::samplesSince(const std::string& user,
                                                            std::int64_t since) {
    std::vector<HistorySample> samples;
    if (!ensureOpen())
        return samples;
    sqlite3_stmt* statement = connection_->select.get();
    sqlite3_bind_text(statement, 1, user.data(), static_cast<int>(user.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(statement, 2, since);
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        HistorySample sample;
        sample.takenAt = sqlite3_column_int64(statement, 0);
        sample.space = {columnOptional(statement, 1), columnOptional(statement, 2),
                        columnOptional(statement, 3)};
        sample.files = {columnOptional(statement, 4), columnOptional(statement, 5),
                        columnOptional(statement, 6)};
        samples.push_back(sample);
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    // An error partway discards the rows already read, so a caller never takes part of the history
    // for all of it. An empty result may therefore mean either no samples or a failure.
    if (code != SQLITE_DONE) {
        if (isDamage(code))
            dropConnection(true);
        return {};
    }
    return samples;
}

// Works in two phases: the aged rows are read in full and the read is ended, then the ones
// rowsToDrop() picks are deleted in one transaction.
bool SqliteHistoryStore::thin(std::int64_t now) {
    if (!ensureOpen())
        return false;
    std::vector<ThinningRow> rows;
    sqlite3_stmt* aged = connection_->aged.get();
    sqlite3_bind_int64(aged, 1, now - keepEverySampleDays * secondsPerDay);
    int code;
    while ((code = sqlite3_step(aged)) == SQLITE_ROW) {
        const auto* user = sqlite3_column_text(aged, 1);
        rows.push_back(
            {sqlite3_column_int64(aged, 0), user ? reinterpret_cast<const char*>(user) : "",
             sqlite3_column_int64(aged, 2), columnOptional(aged, 3), columnOptional(aged, 4)});
    }
    sqlite3_reset(aged);
    sqlite3_clear_bindings(aged);
    if (code != SQLITE_DONE) {
        if (isDamage(code))
            dropConnection(true);
        return false;
    }
    const auto dropped = rowsToDrop(rows, now);
    // With nothing to delete, the write lock is never asked for.
    if (dropped.empty())
        return true;

    if ((code = runToEnd(connection_->begin.get())) != SQLITE_OK)
        return false;
    for (const auto id : dropped) {
        sqlite3_bind_int64(connection_->drop.get(), 1, id);
        if ((code = runToEnd(connection_->drop.get())) != SQLITE_OK)
            break;
    }
    if (code == SQLITE_OK)
        code = runToEnd(connection_->commit.get());
    // Reached by a failed delete and by a failed commit alike. The rollback is needed in both
    // cases: a transaction left open would make the next BEGIN fail. Its own result is ignored, so
    // `code` keeps the first error.
    if (code != SQLITE_OK) {
        runToEnd(connection_->rollback.get());
        if (isDamage(code))
            dropConnection(true);
        return false;
    }
    // The journal gives back what it grew to while the rows went.
    sqlite3_wal_checkpoint_v2(connection_->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                              nullptr);
    // The checkpoint's result does not count, as the deletion is already committed.
    return true;
}

// Gives nullopt when no notice was recorded and also when the database cannot be opened or read.
std::optional<std::int64_t> SqliteHistoryStore::forecastNoticeSentAt() {
    if (!ensureOpen())
        return std::nullopt;
    sqlite3_stmt* statement = connection_->noticeRead.get();
    std::optional<std::int64_t> sentAt;
    const int code = sqlite3_step(statement);
    if (code == SQLITE_ROW)
        sentAt = sqlite3_column_int64(statement, 0);
    sqlite3_reset(statement);
    // SQLITE_ROW (100) and SQLITE_DONE (101) pass through isDamage() as no damage, so the step's
    // code needs no sorting first.
    if (isDamage(code))
        dropConnection(true);
    return sentAt;
}

bool SqliteHistoryStore::setForecastNoticeSentAt(std::int64_t at) {
    if (!ensureOpen())
        return false;
    sqlite3_bind_int64(connection_->noticeWrite.get(), 1, at);
    const int code = runToEnd(connection_->noticeWrite.get());
    // Unlike record(), this does not try again on the fresh file: the call returns false and the
    // time is not stored.
    if (isDamage(code))
        dropConnection(true);
    return code == SQLITE_OK;
}

// The connection closes first, and the next call that needs the database creates a new one.
bool SqliteHistoryStore::erase() {
    connection_.reset();
    std::error_code error;
    bool gone = true;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::filesystem::path path = file_.string() + suffix;
        std::filesystem::remove(path, error);
        // Judged by whether the file is still there, since removing a missing file, often the case
        // for the journal files, is no failure.
        gone = gone && !std::filesystem::exists(path, error);
    }
    // Copies moved aside hold the same history.
    const auto prefix = file_.filename().string() + ".damaged-";
    // remove() stands left of the &&, so the remaining copies are still deleted after one has
    // failed.
    for (const auto& entry : std::filesystem::directory_iterator(file_.parent_path(), error))
        if (entry.path().filename().string().starts_with(prefix))
            gone = std::filesystem::remove(entry.path(), error) && gone;
    return gone;
}

} // namespace larchwell
