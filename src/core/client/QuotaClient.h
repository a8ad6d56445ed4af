#pragma once
// Fetches quota reports: binds its authentication state to the settings, reuses the
// service's bearer token, falls back to Basic credentials and never resends refused ones.

#include "Clock.h"
#include "HttpSession.h"
#include "PublicSuffixList.h"
#include "Queue.h"
#include "QuotaError.h"
#include "SecretCodec.h"
#include "SecureItemStore.h"
#include "Settings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace larchwell {

class QuotaClient : public std::enable_shared_from_this<QuotaClient> {
  public:
    using Completion = std::function<void(FetchResult)>;
    using Fingerprint = SecretCodec::Digest;

    // What the client works with. The client owns the session and the keychain queue.
    struct Environment {
        std::shared_ptr<Queue> mainQueue;
        std::shared_ptr<Queue> keychainQueue; // serial; may block on a keyring prompt
        std::shared_ptr<HttpSession> session;
        std::shared_ptr<const Clock> clock;
        std::shared_ptr<SecureItemStore> keychain;
        std::shared_ptr<const SecretCodec> codec; // the Basic header, refused credentials' prints
        // Whether the file server's password may go to the service; asked on the keychain queue.
        std::shared_ptr<const PublicSuffixList> suffixes;
    };

    // The settings under which the authentication state was obtained.
    struct Binding {
        std::string url;       // the service URL setting, normalised
        std::string username;  // as read, not trimmed
        std::string shareHost; // as read, not trimmed
        bool operator==(const Binding&) const = default;
    };

    static std::shared_ptr<QuotaClient> create(Environment environment);
    ~QuotaClient();
    QuotaClient(const QuotaClient&) = delete;
    QuotaClient& operator=(const QuotaClient&) = delete;

    // Obtains one report. The completion runs exactly once on the main thread: before
    // fetch returns for a shut-down client or a refused URL, later in every other case.
    void fetch(bool userInitiated, Completion completion);
    // Forgets binding and authentication state; the request in flight ends as cancelled.
    void resetSession();
    // Shuts the client down for good; everything in flight ends as cancelled, a keychain call
    // waiting for the user is cancelled too. Returns at once.
    void invalidate();

    // SHA-256 of url, NUL, user, NUL, password: what the client remembers of refused credentials.
    static Fingerprint fingerprint(const SecretCodec& codec, const std::string& url,
                                   const std::string& user, const std::string& password);
    // What the client remembers of the user's refusals to unlock the keyring.
    struct Refusals {
        bool ownPassword = false; // the prompt for the user's own password was dismissed
        bool fileServer = false;  // access to the file server's item was refused
    };
    // Runs on the keychain queue: the user's own password, else the file server's one when
    // the file server shares the service's parent domain. A remembered refusal is answered
    // without asking the keyring again.
    static Settings::CredentialLookup
    resolveCredentials(SecureItemStore& keychain, const PublicSuffixList& suffixes,
                       const std::string& username, const std::string& shareHost,
                       const std::string& serviceHost, Refusals refused);

  private:
    explicit QuotaClient(Environment environment);

    bool tokenIsUsable() const;
    void clearAuthState();
    void supersede();
    void basicFetch(const std::string& url, const Binding& binding, std::int64_t generation,
                    Completion completion);
    void sendBasic(const std::string& url, const Binding& binding,
                   const Settings::CredentialLookup& lookup, std::int64_t generation,
                   Completion completion);
    void performRequest(const std::string& url, const std::string& authorization,
                        std::int64_t generation, Completion completion);
    void deliver(FetchResult result, std::int64_t generation, const Completion& completion);

    Environment env_;
    std::optional<Binding> binding_;
    std::optional<std::string> sessionToken_;
    std::optional<double> sessionExpiresAt_; // seconds since 1970
    std::optional<Fingerprint> rejectedBasic_;
    bool fileServerDenied_ = false;
    bool ownPasswordDenied_ = false;
    std::int64_t generation_ = 0;
    std::shared_ptr<HttpTask> currentTask_;
    bool invalidated_ = false;
};

} // namespace larchwell
