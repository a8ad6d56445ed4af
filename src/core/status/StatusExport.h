#pragma once
// What `--status` and `--follow` print for status bars and scripts: one line per state of the
// running instance, as plain text, JSON, a waybar custom module's JSON or an i3bar block.

#include "Formatting.h"
#include "QuotaSummary.h"

#include <optional>
#include <string>
#include <string_view>

namespace larchwell {

enum class StatusFormat { text, json, waybar, i3bar };

// "text", "json", "waybar", "i3bar".
std::optional<StatusFormat> statusFormatNamed(std::string_view name);

// The line (without its line break) for the running instance's summary, or for no instance
// running (`summary` none). Numbers are written in `locale`.
std::string statusLine(const std::optional<QuotaSummary>& summary, StatusFormat format,
                       const Locale& locale);

// The state in kebab case, as a status bar's style sheet names it: "ok", "approaching-soft",
// "soft", "approaching-hard", "hard", "error", "pending" (nothing fetched yet), "unmounted",
// "not-running".
std::string statusClass(const std::optional<QuotaSummary>& summary);

} // namespace larchwell
