/*
 * Vets a token's length and characters, then puts it in the environment for the length of one
 * call.
 */
#include "ActivationToken.h"

#include <algorithm>

namespace larchwell {

std::optional<QByteArray> plausibleActivationToken(const QString& token) {
    if (token.isEmpty() || token.size() > maxActivationTokenBytes)
        return std::nullopt;
    if (!std::all_of(token.begin(), token.end(),
                     [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; }))
        return std::nullopt;
    // Loses nothing: every character has passed as 0x21 to 0x7E, so each becomes one byte.
    return token.toLatin1();
}

void withActivationToken(const std::optional<QByteArray>& token,
                         const std::function<void()>& activate) {
    if (!token) {
        activate();
        return;
    }
    qputenv("XDG_ACTIVATION_TOKEN", *token);
    activate();
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

} // namespace larchwell
