#include "PreferencesSave.h"

#include "Keychain.h"
#include "Localization.h"
#include "ServiceURL.h"
#include "Settings.h"
#include "UnicodeText.h"

namespace larchwell {
namespace {

// The refusal with its status, and for the statuses the keyring is known to answer, what to do.
std::string keychainFailure(OSStatus status) {
    std::string message = L("prefs.keychain_error", status);
    const char* advice = nullptr;
    switch (status) {
    case KeychainStatus::notAvailable:
        advice = "prefs.keychain_error.not_available";
        break;
    case KeychainStatus::userCanceled:
        advice = "prefs.keychain_error.cancelled";
        break;
    case KeychainStatus::authFailed:
        advice = "prefs.keychain_error.auth_failed";
        break;
    case KeychainStatus::ioError:
        advice = "prefs.keychain_error.io";
        break;
    case KeychainStatus::noAnswer:
        advice = "prefs.keychain_error.no_answer";
        break;
    default:
        return message;
    }
    return message + ' ' + L(advice);
}

} // namespace

PreferencesFields loadPreferences(SecureItemStore& store) {
    PreferencesFields fields;
    fields.serviceURL = Settings::serverURL();
    fields.fileServer = Settings::shareHost();
    fields.userName = Settings::username();
    fields.password = Keychain::loadPassword(store, fields.userName).value_or("");
    fields.notifications = Settings::notifications();
    fields.keepHistory = Settings::keepHistory();
    return fields;
}

PreferencesSaveOutcome savePreferences(const PreferencesFields& fields, SecureItemStore& store) {
    using Kind = PreferencesSaveOutcome::Kind;

    const std::string serverURL = ServiceURL::normalize(fields.serviceURL);
    // A locked URL is the organisation's, which no save writes; the user cannot mend it here.
    const auto verdict = Settings::locked(Settings::Key::serverURL)
                             ? ServiceURL::Check::Verdict::ok
                             : ServiceURL::check(serverURL).verdict;
    switch (verdict) {
    case ServiceURL::Check::Verdict::ok:
        break;
    case ServiceURL::Check::Verdict::invalid:
        return {Kind::alert, L("error.bad_url")};
    case ServiceURL::Check::Verdict::insecure:
        return {Kind::alert, L("error.insecure_url")};
    }

    const std::string previousUser = Settings::username();
    const std::string user = trimmed(fields.userName);
    // Basic credentials are "user:password": every server splits them at the first colon. A
    // locked name is the organisation's, which the user cannot mend here.
    if (!Settings::locked(Settings::Key::username) && user.find(':') != std::string::npos)
        return {Kind::alert, L("prefs.username_colon")};

    // Without a user name there is no account to file a typed password under.
    if (!user.empty() && !fields.password.empty()) {
        const OSStatus status = Keychain::savePassword(store, user, fields.password);
        if (status != KeychainStatus::success)
            return {Kind::alert, keychainFailure(status)};
    }

    // A refused write must not pass for a save: the caller would close the
    // window and poll with settings that were never stored.
    if (!Settings::setServerURL(serverURL) || !Settings::setShareHost(trimmed(fields.fileServer)) ||
        !Settings::setUsername(user) || !Settings::setNotifications(fields.notifications) ||
        !Settings::setKeepHistory(fields.keepHistory))
        return {Kind::alert, L("prefs.settings_error")};

    // Deleted only once the settings are stored: after a refused write the
    // settings still name the previous user, whose password must still work.
    if (!user.empty() && fields.password.empty())
        Keychain::deletePassword(store, user);
    if (!previousUser.empty() && previousUser != user)
        Keychain::deletePassword(store, previousUser);
    // Read back, so an organisation's lock decides: a history it switches off is not kept
    // either.
    return {Kind::saved, {}, !Settings::keepHistory()};
}

} // namespace larchwell
