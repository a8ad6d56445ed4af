#pragma once
// The failures of a fetch, their texts, and the classification of a finished request.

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
        keychainLocked, // the keyring holding the user's own password stayed locked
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

// A transport failure as the HTTP session reports it.
struct TransportError {
    bool cancelled = false;  // the task was cancelled (not a failure to show)
    std::string description; // the transport's own text for the failure
    // Plain HTTP would have gone to a peer that is not a loopback address, so nothing was sent.
    bool insecurePeer = false;
};

// Everything a finished request left behind; transport-neutral.
struct TransportAnswer {
    std::optional<std::string> body;
    std::optional<long> httpStatus; // none: no response, or not an HTTP one
    std::optional<TransportError> error;
};

// Classifies a finished request into a report or a failure; first matching rule wins.
FetchResult parse(const std::optional<std::string>& data, std::optional<long> httpStatus,
                  const std::optional<TransportError>& error);
inline FetchResult parse(const TransportAnswer& answer) {
    return parse(answer.body, answer.httpStatus, answer.error);
}

} // namespace larchwell
