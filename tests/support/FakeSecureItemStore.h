#pragma once
// A secure item store for tests: items in memory, statuses a test scripts per
// call, calls held as a keyring prompt holds them, and a record of every call.
// Safe to use from several threads.

#include "SecureItemStore.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace larchwell::testing {

class FakeSecureItemStore final : public SecureItemStore {
  public:
    enum class Call { update, add, copyData, remove, copyInternetPassword };
    struct RecordedCall {
        Call call;
        std::string service; // the item's service; empty for internet passwords
        std::string name;    // the account, or the server of an internet password
        InternetPasswordQuery::Protocol protocol = InternetPasswordQuery::Protocol::smb;
        bool operator==(const RecordedCall&) const = default;
    };

    OSStatus update(const GenericPasswordKey& key, const std::string& data) override;
    OSStatus add(const GenericPasswordKey& key, const std::string& data) override;
    DataResult copyData(const GenericPasswordKey& key) override;
    OSStatus remove(const GenericPasswordKey& key) override;
    InternetPasswordResult copyInternetPassword(const InternetPasswordQuery& query) override;
    void cancel() override;

    // From now on every call, once recorded, waits as for an unanswered unlock prompt, until
    // releaseCalls() or cancel().
    void holdCalls();
    void releaseCalls();
    // Whether a call is held within `patience`.
    bool waitForHeldCall(std::chrono::milliseconds patience);
    bool cancelled() const;

    // Items put in place by a test; not recorded as calls. Data are raw bytes,
    // so a test can store text that is not UTF-8.
    void addGenericPassword(const GenericPasswordKey& key, std::string data);
    void addInternetPassword(const std::string& server, InternetPasswordQuery::Protocol protocol,
                             std::string account, std::string data);
    // The data of an item, or none when there is no such item.
    std::optional<std::string> genericPassword(const GenericPasswordKey& key) const;
    std::size_t genericPasswordCount() const;

    // The next call of this kind answers `status` and leaves the items alone;
    // several scripted statuses are used in order, one a call.
    void scriptStatus(Call call, OSStatus status);
    // From now on every internet-password query answers `status`, as a keyring
    // that keeps refusing would; success goes back to the items.
    void scriptInternetPasswordStatus(OSStatus status);

    std::vector<RecordedCall> calls() const;
    int internetPasswordQueries() const;

  private:
    using ItemKey = std::pair<std::string, std::string>;
    using ServerKey = std::pair<std::string, InternetPasswordQuery::Protocol>;

    // Records the call, holds it if asked to; returns the status scripted for it, if any.
    std::optional<OSStatus> begin(std::unique_lock<std::mutex>& lock, RecordedCall call);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    int held_ = 0;
    bool cancelled_ = false;
    std::map<ItemKey, std::string> generic_;
    std::map<ServerKey, std::pair<std::string, std::string>> internet_;
    std::map<Call, std::deque<OSStatus>> scripted_;
    OSStatus internetStatus_ = KeychainStatus::success;
    std::vector<RecordedCall> calls_;
};

} // namespace larchwell::testing
