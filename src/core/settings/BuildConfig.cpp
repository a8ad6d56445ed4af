/*
 * Returns macro values through plain functions, so that code such as the keyring's item key names
 * no macro itself.
 */
#include "BuildConfig.h"

namespace larchwell {

std::string_view applicationIdentifier() {
    return LARCHWELL_APP_ID;
}
std::string_view defaultServiceURL() {
    return LARCHWELL_DEFAULT_SERVICE_URL;
}
std::string_view defaultShareHost() {
    return LARCHWELL_DEFAULT_SHARE_HOST;
}
std::string_view projectVersion() {
    return LARCHWELL_VERSION;
}
std::string_view bundleName() {
    return LARCHWELL_BUNDLE_NAME;
}

} // namespace larchwell
