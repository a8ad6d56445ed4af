#pragma once
// A launcher's activation token (XDG_ACTIVATION_TOKEN, DESKTOP_STARTUP_ID), as another process
// hands it over the bus: taken only when it looks like one, and kept out of the environment but
// for the moment a window is activated with it (glibc keeps every value ever set there).

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace larchwell {

// Tokens are short opaque words: at most this many bytes of printable ASCII without blanks.
inline constexpr qsizetype maxActivationTokenBytes = 256;

std::optional<QByteArray> plausibleActivationToken(const QString& token);

// Runs `activate` with XDG_ACTIVATION_TOKEN set to `token`, which Qt's Wayland plugin takes when
// a window asks to be activated, and unset right after; without a token, just runs it.
void withActivationToken(const std::optional<QByteArray>& token,
                         const std::function<void()>& activate);

} // namespace larchwell
