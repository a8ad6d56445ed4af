#pragma once
// Port: the desktop's secure item store (keyring), answering the platform's status codes.

#include <cstdint>
#include <optional>
#include <string>

namespace larchwell {

using OSStatus = std::int32_t;

namespace KeychainStatus {
inline constexpr OSStatus success = 0;
inline constexpr OSStatus param = -50;         // invalid parameter
inline constexpr OSStatus userCanceled = -128; // the user dismissed the unlock prompt
inline constexpr OSStatus authFailed = -25293; // authorisation failed
inline constexpr OSStatus itemNotFound = -25300;
inline constexpr OSStatus notAvailable = -25291; // no keyring service reachable
inline constexpr OSStatus ioError = -36;         // any other failure of the keyring
inline constexpr OSStatus noAnswer = -1001;      // the keyring took the call, answered too late
} // namespace KeychainStatus

// The application's own item: one per account, under the application identifier.
struct GenericPasswordKey {
    std::string service;
    std::string account;
};

// The file server's stored password, owned by the desktop's file manager; read only.
struct InternetPasswordQuery {
    enum class Protocol { smb, afp };
    std::string server; // exactly as passed
    Protocol protocol = Protocol::smb;
};

struct DataResult {
    OSStatus status = KeychainStatus::itemNotFound;
    std::optional<std::string> data; // raw bytes, set when status is success
};

struct InternetPasswordResult {
    OSStatus status = KeychainStatus::itemNotFound;
    std::optional<std::string> account; // set when status is success
    std::optional<std::string> data;    // raw bytes, set when status is success
};

// Stand-in for the item calls. Every call may block while the keyring asks the
// user to unlock; a dismissed prompt answers userCanceled. Apart from that wait, a call
// ends within a few seconds: noAnswer when the keyring did not answer in that time.
class SecureItemStore {
  public:
    virtual ~SecureItemStore() = default;
    // Replaces the data of an existing item; itemNotFound when there is none.
    virtual OSStatus update(const GenericPasswordKey& key, const std::string& data) = 0;
    // Creates the item (available after first unlock).
    virtual OSStatus add(const GenericPasswordKey& key, const std::string& data) = 0;
    // Copy-matching for one item's data.
    virtual DataResult copyData(const GenericPasswordKey& key) = 0;
    virtual OSStatus remove(const GenericPasswordKey& key) = 0;
    // Copy-matching for one internet-password item's account and data.
    virtual InternetPasswordResult copyInternetPassword(const InternetPasswordQuery& query) = 0;
    // For an owner that shuts down: the call waiting now (on an unlock prompt, on a keyring
    // that does not answer) ends at once as userCanceled, and so does every later call. Any
    // thread may call it, also while another thread is inside a call.
    virtual void cancel() = 0;
};

} // namespace larchwell
