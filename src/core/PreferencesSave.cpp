#include "PreferencesSave.h"

#include "Keychain.h"
#include "Localization.h"
#include "ServiceURL.h"
#include "Settings.h"
#include "UnicodeText.h"

namespace larchwell {

PreferencesFields loadPreferences(SecureItemStore& store) {
    PreferencesFields fields;
    fields.serviceURL = Settings::serverURL();
    fields.fileServer = Settings::shareHost();
    fields.userName = Settings::username();
    fields.password = Keychain::loadPassword(store, fields.userName).value_or("");
    fields.notifications = Settings::notifications();
    return fields;
}

PreferencesSaveOutcome savePreferences(const PreferencesFields& fields, SecureItemStore& store) {
    using Kind = PreferencesSaveOutcome::Kind;

    const std::string serverURL = ServiceURL::normalize(fields.serviceURL);
    switch (ServiceURL::check(serverURL).verdict) {
    case ServiceURL::Check::Verdict::ok:
        break;
    case ServiceURL::Check::Verdict::invalid:
        return {Kind::alert, L("error.bad_url")};
    case ServiceURL::Check::Verdict::insecure:
        return {Kind::alert, L("error.insecure_url")};
    }

    const std::string previousUser = Settings::username();
    const std::string user = trimmed(fields.userName);

    // Without a user name there is no account to file a typed password under.
    if (!user.empty() && !fields.password.empty()) {
        const OSStatus status = Keychain::savePassword(store, user, fields.password);
        if (status != KeychainStatus::success)
            return {Kind::alert, L("prefs.keychain_error", status)};
    }

    // A refused write must not pass for a save: the caller would close the
    // window and poll with settings that were never stored.
    if (!Settings::setServerURL(serverURL) || !Settings::setShareHost(trimmed(fields.fileServer)) ||
        !Settings::setUsername(user) || !Settings::setNotifications(fields.notifications))
        return {Kind::alert, L("prefs.settings_error")};

    // Deleted only once the settings are stored: after a refused write the
    // settings still name the previous user, whose password must still work.
    if (!user.empty() && fields.password.empty())
        Keychain::deletePassword(store, user);
    if (!previousUser.empty() && previousUser != user)
        Keychain::deletePassword(store, previousUser);
    return {Kind::saved, {}};
}

} // namespace larchwell
