#pragma once
// The usage history in an SQLite file the user can query with sqlite3: the table `samples`,
// and `notices` (when a notification was last sent), user_version 1, WAL, private to the user (file
// 0600, folder 0700). A damaged or unreadable file is moved aside as "<name>.damaged-<date>" and a
// fresh one started; a folder that takes no writes costs the history only. Not thread-safe: one
// queue uses it.

#include "HistoryStore.h"

#include <filesystem>
#include <memory>

namespace larchwell {

class SqliteHistoryStore final : public HistoryStore {
  public:
    // Opens (and creates) `file` at the first call that needs it, and again after a failure.
    explicit SqliteHistoryStore(std::filesystem::path file);
    ~SqliteHistoryStore() override;
    SqliteHistoryStore(const SqliteHistoryStore&) = delete;
    SqliteHistoryStore& operator=(const SqliteHistoryStore&) = delete;

    // $XDG_STATE_HOME/larchwell/history.sqlite3 (a relative XDG_STATE_HOME does not count),
    // else ~/.local/state/larchwell/history.sqlite3; empty without either.
    static std::filesystem::path defaultPath();

    bool record(const std::string& user, const HistorySample& sample) override;
    std::vector<HistorySample> samplesSince(const std::string& user, std::int64_t since) override;
    bool thin(std::int64_t now) override;
    std::optional<std::int64_t> forecastNoticeSentAt() override;
    bool setForecastNoticeSentAt(std::int64_t at) override;
    bool erase() override;

  private:
    struct Connection;
    enum class Outcome { done, damaged, failed };

    bool ensureOpen();
    Outcome open();
    // Closes the connection; a damaged file is moved aside, so the next use starts afresh.
    void dropConnection(bool damaged);
    Outcome insert(const std::string& user, const HistorySample& sample);

    std::filesystem::path file_;
    std::unique_ptr<Connection> connection_;
};

} // namespace larchwell
