#include "QuotaError.h"

#include "Localization.h"
#include "UnicodeText.h"

namespace larchwell {

namespace {

// The transport's or decoder's words go into an error line that wraps; past this many
// user-perceived characters they say nothing more a user can act on.
constexpr std::size_t maxDetailGraphemes = 160;

} // namespace

std::string QuotaError::description() const {
    switch (kind) {
    case Kind::http:
        return L("error.http", statusCode);
    case Kind::network:
        return L("error.network", insertedText(detail, maxDetailGraphemes));
    case Kind::decode:
        return L("error.decode", insertedText(detail, maxDetailGraphemes));
    case Kind::badURL:
        return L("error.bad_url");
    case Kind::insecureURL:
        return L("error.insecure_url");
    case Kind::notConfigured:
        return L("error.not_configured");
    case Kind::keychainDenied:
        return L("error.keychain_denied");
    case Kind::fileServerOutOfDomain:
        return L("error.file_server_domain");
    case Kind::unauthorized:
        return L("error.unauthorized");
    case Kind::redirect:
        return L("error.redirect");
    case Kind::emptyResponse:
        return L("error.empty_body");
    case Kind::keychainLocked:
        return L("error.keychain_locked");
    case Kind::keychainNoAnswer:
        return L("error.keychain_no_answer");
    case Kind::cancelled:
        break;
    }
    // Cancelled work is never shown, so there is nothing to look up.
    return {};
}

FetchResult parse(const std::optional<std::string>& data, std::optional<long> httpStatus,
                  const std::optional<TransportError>& error) {
    if (error) {
        if (error->cancelled)
            return QuotaError::of(QuotaError::Kind::cancelled);
        // The same verdict as a URL refused by its text: the address it names is not loopback.
        if (error->insecurePeer)
            return QuotaError::of(QuotaError::Kind::insecureURL);
        return QuotaError::network(error->description);
    }
    if (!httpStatus)
        return QuotaError::of(QuotaError::Kind::emptyResponse);
    const long code = *httpStatus;
    if (code == 200) {
        if (!data || data->empty())
            return QuotaError::of(QuotaError::Kind::emptyResponse);
        auto decoded = decodeQuota(*data);
        if (auto* quota = std::get_if<Quota>(&decoded))
            return std::move(*quota);
        return QuotaError::decode(std::get<DecodeError>(std::move(decoded)).description);
    }
    if (code == 401)
        return QuotaError::of(QuotaError::Kind::unauthorized);
    if (code >= 300 && code <= 399)
        return QuotaError::of(QuotaError::Kind::redirect);
    return QuotaError::http(code);
}

} // namespace larchwell
