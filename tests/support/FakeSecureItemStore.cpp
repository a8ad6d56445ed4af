/*
 * Imitates a keychain in memory. Each store operation takes the mutex and passes through begin(),
 * which records the call, may block it, and may supply a status that replaces the real work; the
 * maps are consulted only when it supplies none. A test steers this from another thread or
 * beforehand through the hold, cancel and script methods, which share the same mutex. Helpers that
 * plant or read items bypass begin(), so they are neither recorded nor held.
 */
#include "FakeSecureItemStore.h"

#include <algorithm>

namespace larchwell::testing {
namespace {
constexpr OSStatus duplicateItem = -25299;
} // namespace

// Needs `lock` to hold mutex_; the wait gives it up meanwhile, so that other threads can release
// or cancel. The order of the checks decides which answer wins: cancellation, then the next
// scripted status, then the standing internet-password status. An empty result tells the caller to
// go on to the items.
std::optional<OSStatus> FakeSecureItemStore::begin(std::unique_lock<std::mutex>& lock,
                                                   RecordedCall call) {
    // Copied out first, because `call` is moved into the record next and the kind is still needed
    // below.
    const Call kind = call.call;
    calls_.push_back(std::move(call));
    if (holding_ && !cancelled_) {
        ++held_;
        // Wakes a test in waitForHeldCall(), which waits on the same condition variable as the
        // held calls. Since both kinds of waiter share it, waking just one could reach the wrong
        // one.
        changed_.notify_all();
        changed_.wait(lock, [this] { return !holding_ || cancelled_; });
        --held_;
    }
    // Nothing resets cancelled_, so every later call is still recorded but ends here at once,
    // leaving its scripted statuses in their queue.
    if (cancelled_)
        return KeychainStatus::userCanceled;
    auto& queue = scripted_[kind];
    if (!queue.empty()) {
        const OSStatus status = queue.front();
        queue.pop_front();
        return status;
    }
    // With one scripted status A and a standing status B, the first query answers A and the
    // following ones B.
    if (kind == Call::copyInternetPassword && internetStatus_ != KeychainStatus::success)
        return internetStatus_;
    return std::nullopt;
}

OSStatus FakeSecureItemStore::update(const GenericPasswordKey& key, const std::string& data) {
    std::unique_lock lock(mutex_);
    if (const auto scripted = begin(lock, {Call::update, key.service, key.account}))
        return *scripted;
    const auto found = generic_.find({key.service, key.account});
    // Updating never creates an item; that takes add().
    if (found == generic_.end())
        return KeychainStatus::itemNotFound;
    found->second = data;
    return KeychainStatus::success;
}

OSStatus FakeSecureItemStore::add(const GenericPasswordKey& key, const std::string& data) {
    std::unique_lock lock(mutex_);
    if (const auto scripted = begin(lock, {Call::add, key.service, key.account}))
        return *scripted;
    // As the platform does, adding never overwrites.
    const bool added = generic_.try_emplace({key.service, key.account}, data).second;
    return added ? KeychainStatus::success : duplicateItem;
}

DataResult FakeSecureItemStore::copyData(const GenericPasswordKey& key) {
    std::unique_lock lock(mutex_);
    if (const auto scripted = begin(lock, {Call::copyData, key.service, key.account}))
        return {*scripted, std::nullopt};
    const auto found = generic_.find({key.service, key.account});
    if (found == generic_.end())
        return {KeychainStatus::itemNotFound, std::nullopt};
    return {KeychainStatus::success, found->second};
}

OSStatus FakeSecureItemStore::remove(const GenericPasswordKey& key) {
    std::unique_lock lock(mutex_);
    if (const auto scripted = begin(lock, {Call::remove, key.service, key.account}))
        return *scripted;
    return generic_.erase({key.service, key.account}) > 0 ? KeychainStatus::success
                                                          : KeychainStatus::itemNotFound;
}

InternetPasswordResult
FakeSecureItemStore::copyInternetPassword(const InternetPasswordQuery& query) {
    std::unique_lock lock(mutex_);
    if (const auto scripted =
            begin(lock, {Call::copyInternetPassword, "", query.server, query.protocol}))
        return {*scripted, std::nullopt, std::nullopt};
    const auto found = internet_.find({query.server, query.protocol});
    if (found == internet_.end())
        return {KeychainStatus::itemNotFound, std::nullopt, std::nullopt};
    return {KeychainStatus::success, found->second.first, found->second.second};
}

void FakeSecureItemStore::cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    changed_.notify_all();
}

void FakeSecureItemStore::holdCalls() {
    std::lock_guard lock(mutex_);
    holding_ = true;
}

void FakeSecureItemStore::releaseCalls() {
    std::lock_guard lock(mutex_);
    holding_ = false;
    changed_.notify_all();
}

// Returns at once if a call is already waiting. held_ counts the calls blocked at this moment, not
// those held earlier and since let go.
bool FakeSecureItemStore::waitForHeldCall(std::chrono::milliseconds patience) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, patience, [this] { return held_ > 0; });
}

bool FakeSecureItemStore::cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void FakeSecureItemStore::addGenericPassword(const GenericPasswordKey& key, std::string data) {
    std::lock_guard lock(mutex_);
    // Replaces an existing item, unlike add(), so a test can change a password in place.
    generic_.insert_or_assign({key.service, key.account}, std::move(data));
}

void FakeSecureItemStore::addInternetPassword(const std::string& server,
                                              InternetPasswordQuery::Protocol protocol,
                                              std::string account, std::string data) {
    std::lock_guard lock(mutex_);
    internet_.insert_or_assign({server, protocol}, std::pair{std::move(account), std::move(data)});
}

std::optional<std::string>
FakeSecureItemStore::genericPassword(const GenericPasswordKey& key) const {
    std::lock_guard lock(mutex_);
    const auto found = generic_.find({key.service, key.account});
    if (found == generic_.end())
        return std::nullopt;
    return found->second;
}

std::size_t FakeSecureItemStore::genericPasswordCount() const {
    std::lock_guard lock(mutex_);
    return generic_.size();
}

void FakeSecureItemStore::scriptStatus(Call call, OSStatus status) {
    std::lock_guard lock(mutex_);
    scripted_[call].push_back(status);
}

void FakeSecureItemStore::scriptInternetPasswordStatus(OSStatus status) {
    std::lock_guard lock(mutex_);
    internetStatus_ = status;
}

std::vector<FakeSecureItemStore::RecordedCall> FakeSecureItemStore::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

// Counted from the record, so queries that were held, cancelled or answered by a script are
// included.
int FakeSecureItemStore::internetPasswordQueries() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [](const auto& c) {
        return c.call == Call::copyInternetPassword;
    }));
}

} // namespace larchwell::testing
