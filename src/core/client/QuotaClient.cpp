#include "QuotaClient.h"

#include "HostMatch.h"
#include "Keychain.h"
#include "SecretText.h"
#include "ServiceURL.h"

namespace larchwell {

namespace {

constexpr double tokenMargin = 30;    // seconds before expiry a token is no longer sent
constexpr double requestTimeout = 60; // seconds for one request

FetchResult cancelled() {
    return QuotaError::of(QuotaError::Kind::cancelled);
}

bool isFailure(const FetchResult& result, QuotaError::Kind kind) {
    const auto* error = std::get_if<QuotaError>(&result);
    return error && error->kind == kind;
}

// "Basic " and the Base64 form of user:password, built without a temporary copy that would
// leave the secret behind in freed memory.
std::string basicAuthorization(const SecretCodec& codec, const std::string& user,
                               const std::string& password) {
    std::string pair;
    pair.reserve(user.size() + 1 + password.size());
    pair.append(user).append(1, ':').append(password);
    constexpr std::string_view scheme = "Basic ";
    std::string value(scheme.size() + SecretCodec::base64Size(pair.size()), '\0');
    scheme.copy(value.data(), scheme.size());
    const std::size_t written = codec.base64(pair, value.data() + scheme.size());
    value.resize(scheme.size() + written);
    cleanse(pair);
    return value;
}

} // namespace

std::shared_ptr<QuotaClient> QuotaClient::create(Environment environment) {
    return std::shared_ptr<QuotaClient>(new QuotaClient(std::move(environment)));
}

QuotaClient::QuotaClient(Environment environment) : env_(std::move(environment)) {}

// Releasing the client does not invalidate the session: tasks still in flight finish on
// their own and reach their callers as cancelled, because they hold the client weakly. The
// keychain queue goes without waiting for a resolution that blocks.
QuotaClient::~QuotaClient() = default;

void QuotaClient::fetch(bool userInitiated, Completion completion) {
    if (invalidated_) {
        completion(cancelled());
        return;
    }
    const std::string normalized = ServiceURL::normalize(Settings::serverURL());
    const ServiceURL::Check check = ServiceURL::check(normalized);
    if (check.verdict == ServiceURL::Check::Verdict::invalid) {
        completion(QuotaError::of(QuotaError::Kind::badURL));
        return;
    }
    if (check.verdict == ServiceURL::Check::Verdict::insecure) {
        completion(QuotaError::of(QuotaError::Kind::insecureURL));
        return;
    }

    Binding binding{normalized, Settings::username(), Settings::shareHost()};
    if (binding_ != binding) {
        supersede();
        clearAuthState();
        binding_ = binding;
    }
    if (userInitiated) {
        rejectedBasic_.reset();
        fileServerDenied_ = false;
        ownPasswordDenied_ = false;
    }
    const std::int64_t generation = generation_;
    const std::string& url = check.url;

    if (!tokenIsUsable()) {
        basicFetch(url, binding, generation, std::move(completion));
        return;
    }
    std::weak_ptr<QuotaClient> weak = weak_from_this();
    std::string bearer = "Bearer " + *sessionToken_;
    performRequest(url, bearer, generation,
                   [weak, url, binding, generation, completion](FetchResult result) {
                       auto self = weak.lock();
                       if (!self) {
                           completion(cancelled());
                           return;
                       }
                       // A refused token is dropped and the same fetch goes on with Basic.
                       if (isFailure(result, QuotaError::Kind::unauthorized)) {
                           self->sessionToken_.reset();
                           self->sessionExpiresAt_.reset();
                           self->basicFetch(url, binding, generation, completion);
                           return;
                       }
                       completion(std::move(result));
                   });
    cleanse(bearer);
}

void QuotaClient::resetSession() {
    supersede();
    binding_.reset();
    clearAuthState();
}

void QuotaClient::invalidate() {
    ++generation_;
    invalidated_ = true;
    currentTask_.reset();
    env_.session->invalidateAndCancel();
    // A resolution waiting for a hung keyring or an unlock prompt ends in the background; its
    // answer meets the gate as cancelled. Nothing here waits for it.
    env_.keychain->cancel();
}

void QuotaClient::supersede() {
    ++generation_;
    if (currentTask_)
        currentTask_->cancel();
    currentTask_.reset();
}

bool QuotaClient::tokenIsUsable() const {
    if (!sessionToken_ || sessionToken_->empty())
        return false;
    return !sessionExpiresAt_ || *sessionExpiresAt_ - env_.clock->now() > tokenMargin;
}

void QuotaClient::clearAuthState() {
    sessionToken_.reset();
    sessionExpiresAt_.reset();
    rejectedBasic_.reset();
    fileServerDenied_ = false;
    ownPasswordDenied_ = false;
}

QuotaClient::Fingerprint QuotaClient::fingerprint(const SecretCodec& codec, const std::string& url,
                                                  const std::string& user,
                                                  const std::string& password) {
    std::string text;
    text.reserve(url.size() + user.size() + password.size() + 2);
    text += url;
    text += '\0';
    text += user;
    text += '\0';
    text += password;
    const Fingerprint digest = codec.sha256(text);
    cleanse(text);
    return digest;
}

Settings::CredentialLookup
QuotaClient::resolveCredentials(SecureItemStore& keychain, const PublicSuffixList& suffixes,
                                const std::string& username, const std::string& shareHost,
                                const std::string& serviceHost, Refusals refused) {
    using Lookup = Settings::CredentialLookup;
    if (!username.empty()) {
        // A dismissed unlock prompt is the user's answer: no new prompt until they ask, and
        // none for the file server's item either, which the same keyring holds.
        if (refused.ownPassword)
            return {Lookup::Kind::ownPasswordDenied, {}};
        const Keychain::PasswordLookup own = Keychain::lookupPassword(keychain, username);
        if (own.kind == Keychain::PasswordLookup::Kind::denied)
            return {Lookup::Kind::ownPasswordDenied, {}};
        // Asking the same keyring for the file server's item would only wait once more.
        if (own.kind == Keychain::PasswordLookup::Kind::noAnswer)
            return {Lookup::Kind::keychainNoAnswer, {}};
        if (own.kind == Keychain::PasswordLookup::Kind::found && !own.password.empty())
            return {Lookup::Kind::found, {username, own.password}};
    }
    // GVfs files the item under the server's name in lower case, whatever the user typed.
    const std::string host = HostMatch::canonical(shareHost);
    if (host.empty())
        return {Lookup::Kind::notConfigured, {}};
    // Before any keychain access: a file server outside the service's domain never prompts.
    if (!HostMatch::sharesParentDomain(serviceHost, host, suffixes))
        return {Lookup::Kind::fileServerOutOfDomain, {}};
    if (refused.fileServer)
        return {Lookup::Kind::fileServerDenied, {}};
    const Keychain::FileServerLookup item = Keychain::fileServerCredential(keychain, host);
    switch (item.kind) {
    case Keychain::FileServerLookup::Kind::found:
        return {Lookup::Kind::found, {item.user, item.password}};
    case Keychain::FileServerLookup::Kind::denied:
        return {Lookup::Kind::fileServerDenied, {}};
    case Keychain::FileServerLookup::Kind::error:
        if (item.status == KeychainStatus::noAnswer)
            return {Lookup::Kind::keychainNoAnswer, {}};
        break;
    case Keychain::FileServerLookup::Kind::notFound:
        break;
    }
    return {Lookup::Kind::notConfigured, {}};
}

void QuotaClient::basicFetch(const std::string& url, const Binding& binding,
                             std::int64_t generation, Completion completion) {
    // Only copies travel to the keychain queue; the client is touched on the main thread only.
    const std::string serviceHost = ServiceURL::host(url);
    const Refusals refused{ownPasswordDenied_, fileServerDenied_};
    std::weak_ptr<QuotaClient> weak = weak_from_this();
    env_.keychainQueue->async([weak, keychain = env_.keychain, suffixes = env_.suffixes,
                               mainQueue = env_.mainQueue, url, binding, serviceHost, refused,
                               generation, completion = std::move(completion)]() mutable {
        Settings::CredentialLookup lookup = resolveCredentials(
            *keychain, *suffixes, binding.username, binding.shareHost, serviceHost, refused);
        mainQueue->async([weak, url = std::move(url), binding = std::move(binding),
                          lookup = std::move(lookup), generation,
                          completion = std::move(completion)]() mutable {
            auto self = weak.lock();
            if (!self || self->generation_ != generation || self->invalidated_) {
                completion(cancelled());
                return;
            }
            self->sendBasic(url, binding, lookup, generation, std::move(completion));
        });
    });
}

void QuotaClient::sendBasic(const std::string& url, const Binding& binding,
                            const Settings::CredentialLookup& lookup, std::int64_t generation,
                            Completion completion) {
    using Lookup = Settings::CredentialLookup;
    switch (lookup.kind) {
    case Lookup::Kind::notConfigured:
        completion(QuotaError::of(QuotaError::Kind::notConfigured));
        return;
    case Lookup::Kind::fileServerDenied:
        fileServerDenied_ = true;
        completion(QuotaError::of(QuotaError::Kind::keychainDenied));
        return;
    case Lookup::Kind::fileServerOutOfDomain:
        completion(QuotaError::of(QuotaError::Kind::fileServerOutOfDomain));
        return;
    case Lookup::Kind::ownPasswordDenied:
        ownPasswordDenied_ = true;
        completion(QuotaError::of(QuotaError::Kind::keychainLocked));
        return;
    case Lookup::Kind::keychainNoAnswer:
        completion(QuotaError::of(QuotaError::Kind::keychainNoAnswer));
        return;
    case Lookup::Kind::found:
        break;
    }
    const Settings::Credentials& credentials = lookup.credentials;
    const Fingerprint print =
        fingerprint(*env_.codec, binding.url, credentials.user, credentials.password);
    if (rejectedBasic_ == print) {
        completion(QuotaError::of(QuotaError::Kind::unauthorized));
        return;
    }
    std::string authorization =
        basicAuthorization(*env_.codec, credentials.user, credentials.password);

    std::weak_ptr<QuotaClient> weak = weak_from_this();
    performRequest(url, authorization, generation,
                   [weak, print, completion = std::move(completion)](FetchResult result) {
                       if (auto self = weak.lock()) {
                           if (isFailure(result, QuotaError::Kind::unauthorized))
                               self->rejectedBasic_ = print;
                           else if (std::holds_alternative<Quota>(result))
                               self->rejectedBasic_.reset();
                       }
                       completion(std::move(result));
                   });
    cleanse(authorization);
    // The copies made on the way left the header in registers, which may have been saved on
    // this thread's stack below.
    cleanseStack();
}

void QuotaClient::performRequest(const std::string& url, const std::string& authorization,
                                 std::int64_t generation, Completion completion) {
    // One copy of the credentials, owned by the request and wiped by the session; a braced
    // list would leave another one behind.
    HttpRequest request{url, {}, requestTimeout};
    request.headers.reserve(2);
    request.headers.emplace_back("Accept", "application/json");
    request.headers.emplace_back("Authorization", authorization);
    std::weak_ptr<QuotaClient> weak = weak_from_this();
    auto task = env_.session->dataTask(
        std::move(request), [weak, mainQueue = env_.mainQueue, generation,
                             completion = std::move(completion)](TransportAnswer answer) mutable {
            // On the session's thread: classify, then hand a copy to the main thread.
            mainQueue->async([weak, generation, result = parse(answer),
                              completion = std::move(completion)]() mutable {
                auto self = weak.lock();
                if (!self) {
                    completion(cancelled());
                    return;
                }
                self->deliver(std::move(result), generation, completion);
            });
        });
    currentTask_ = task;
    task->resume();
}

void QuotaClient::deliver(FetchResult result, std::int64_t generation,
                          const Completion& completion) {
    // A late answer may record nothing: not a token, not a refusal.
    if (generation_ != generation) {
        completion(cancelled());
        return;
    }
    currentTask_.reset();
    if (const auto* quota = std::get_if<Quota>(&result);
        quota && quota->session && !quota->session->token.empty()) {
        sessionToken_ = quota->session->token;
        if (quota->session->expiresAt != 0)
            sessionExpiresAt_ = static_cast<double>(quota->session->expiresAt);
        else
            sessionExpiresAt_.reset();
    }
    completion(std::move(result));
}

} // namespace larchwell
