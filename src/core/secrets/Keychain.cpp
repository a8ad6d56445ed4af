#include "Keychain.h"

#include "BuildConfig.h"

#include <cstdint>
#include <unicode/utf8.h>

namespace larchwell::Keychain {
namespace {

// Well-formed UTF-8 only: no overlong forms, surrogates or code points past U+10FFFF.
bool isValidUTF8(const std::string& bytes) {
    // ICU's macro works with 32-bit offsets, so a longer string is refused before its size is
    // narrowed.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
        return false;
    const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int32_t>(bytes.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

FileServerLookup lookup(FileServerLookup::Kind kind, OSStatus status = 0) {
    FileServerLookup result;
    result.kind = kind;
    result.status = status;
    return result;
}

// Both count as the user's refusal to let the application use an item.
bool isRefusal(OSStatus status) {
    return status == KeychainStatus::userCanceled || status == KeychainStatus::authFailed;
}

// Saving, reading and deleting all build their key here; a changed application identifier would
// leave earlier items unreachable.
GenericPasswordKey itemKey(const std::string& account) {
    return {std::string(applicationIdentifier()), account};
}

} // namespace

OSStatus savePassword(SecureItemStore& store, const std::string& account,
                      const std::string& password) {
    if (account.empty())
        return KeychainStatus::param;
    const GenericPasswordKey key = itemKey(account);
    const OSStatus updated = store.update(key, password);
    // Only a missing item leads to add(). Success ends here, and so does a refusal, which is
    // returned without a second call that could prompt again.
    if (updated != KeychainStatus::itemNotFound)
        return updated;
    return store.add(key, password);
}

// Folds a refusal into none; callers that must tell the two apart use lookupPassword.
std::optional<std::string> loadPassword(SecureItemStore& store, const std::string& account) {
    PasswordLookup result = lookupPassword(store, account);
    if (result.kind != PasswordLookup::Kind::found)
        return std::nullopt;
    return std::move(result.password);
}

PasswordLookup lookupPassword(SecureItemStore& store, const std::string& account) {
    if (account.empty())
        return {};
    DataResult result = store.copyData(itemKey(account));
    if (isRefusal(result.status))
        return {PasswordLookup::Kind::denied, {}};
    if (result.status == KeychainStatus::noAnswer)
        return {PasswordLookup::Kind::noAnswer, {}};
    if (result.status != KeychainStatus::success || !result.data || !isValidUTF8(*result.data))
        return {};
    return {PasswordLookup::Kind::found, std::move(*result.data)};
}

void deletePassword(SecureItemStore& store, const std::string& account) {
    store.remove(itemKey(account));
}

FileServerLookup fileServerCredential(SecureItemStore& store, const std::string& host) {
    using Kind = FileServerLookup::Kind;
    if (host.empty())
        return {};
    for (const auto protocol :
         {InternetPasswordQuery::Protocol::smb, InternetPasswordQuery::Protocol::afp}) {
        const InternetPasswordResult result = store.copyInternetPassword({host, protocol});
        // A refusal ends the search at once, so a user who dismissed the prompt for SMB is not
        // asked again for AFP.
        if (isRefusal(result.status))
            return lookup(Kind::denied);
        switch (result.status) {
        case KeychainStatus::itemNotFound:
            continue;
        case KeychainStatus::success:
            // An item without a user name or with undecodable data cannot sign in;
            // the other protocol may still have a usable one.
            if (result.account && !result.account->empty() && result.data &&
                isValidUTF8(*result.data)) {
                FileServerLookup found = lookup(Kind::found);
                found.user = *result.account;
                found.password = *result.data;
                return found;
            }
            continue;
        default:
            // Other failures also stop the loop and keep their status: notAvailable on SMB returns
            // error with -25291, and AFP is not tried.
            return lookup(Kind::error, result.status);
        }
    }
    // Both protocols had no item or an unusable one, so the default notFound stands.
    return {};
}

} // namespace larchwell::Keychain
