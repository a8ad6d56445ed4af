#pragma once
// The failures of a fetch, their texts, and the classification of a finished request.

#include "HttpSession.h"
#include "Models.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace larchwell {

// One failure of a fetch; `cancelled` marks superseded work and is never shown.
struct QuotaError {
    enum class Kind {
        http,
        network,
        decode,
        badURL,
        insecureURL,
        notConfigured,
        keychainDenied,
        fileServerOutOfDomain,
        unauthorized,
        redirect,
        emptyResponse,
        keychainLocked,   // the keyring holding the user's own password stayed locked
        keychainNoAnswer, // the keyring did not answer in time
        cancelled,
    };

    Kind kind = Kind::cancelled;
    std::int64_t statusCode = 0; // http
    std::string detail;          // network, decode: the transport's or decoder's description

    static QuotaError http(std::int64_t code) { return {Kind::http, code, {}}; }
    static QuotaError network(std::string text) { return {Kind::network, 0, std::move(text)}; }
    static QuotaError decode(std::string text) { return {Kind::decode, 0, std::move(text)}; }
    static QuotaError of(Kind kind) { return {kind, 0, {}}; }

    // The text the user sees; empty for `cancelled`, which is never looked up.
    std::string description() const;

    bool operator==(const QuotaError&) const = default;
};

// What a fetch ends with: a report or a failure.
using FetchResult = std::variant<Quota, QuotaError>;

// Classifies a finished request into a report or a failure; first matching rule wins.
FetchResult parse(const std::optional<std::string>& data, std::optional<long> httpStatus,
                  const std::optional<TransportError>& error);
inline FetchResult parse(const TransportAnswer& answer) {
    return parse(answer.body, answer.httpStatus, answer.error);
}

} // namespace larchwell
