/*
 * Turns the optional summary of a running instance into one line of output in the requested
 * format. statusLine picks the form: the three JSON builders fill an object that written
 * serialises, while plain text is the description passed through oneLine. The builders draw on the
 * same helpers for description, title, colour and class, so the formats agree on the state. A
 * missing or unmounted summary is sorted out first, and its quota fields are not printed.
 */
#include "StatusExport.h"

#include "Localization.h"
#include "StatusTitle.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace larchwell {
namespace {

using nlohmann::json;

// The grey of the tray's icon after a failed fetch.
constexpr std::string_view errorColorHex = "#8E8E93";

// A true result also guarantees that the optional holds a value, which is what lets callers
// dereference it without a second check.
bool showsQuota(const std::optional<QuotaSummary>& summary) {
    return summary && summary->mounted;
}

// What stands instead of the quota while there is none to show.
std::string absenceText(const std::optional<QuotaSummary>& summary) {
    return summary ? L("app.status.not_mounted") : L("app.status.not_running");
}

std::string description(const std::optional<QuotaSummary>& summary) {
    return showsQuota(summary) ? summary->description : absenceText(summary);
}

// The tray item's title for the summary; empty while nothing is shown, so that bars hide it.
std::string title(const std::optional<QuotaSummary>& summary, const Locale& locale) {
    if (!showsQuota(summary))
        return {};
    if (summary->status.empty())
        return std::string(startGlyph);
    if (summary->status == errorStatus)
        return std::string(errorGlyph);
    // A status text that names no Status counts as ok; colorHex and statusClass fall back the same
    // way, so glyph, colour and class stay in step.
    const Status status = statusFromRawValue(summary->status).value_or(Status::ok);
    // A negative percentage means there is none and leaves the glyph alone; 0 is a real value and
    // is printed.
    return reportTitle(
        status, summary->percent >= 0 ? std::optional(summary->percent) : std::nullopt, locale);
}

std::optional<std::string> colorHex(const std::optional<QuotaSummary>& summary) {
    if (!showsQuota(summary) || summary->status.empty())
        return std::nullopt;
    if (summary->status == errorStatus)
        return std::string(errorColorHex);
    const SRGBColor c = color(statusFromRawValue(summary->status).value_or(Status::ok));
    // Exactly "#RRGGBB" and the terminating null. Each component has to lie between 0 and 1 to fit
    // two digits: 0.5 gives 127.5, rounded to 128, printed as 80.
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", int(std::lround(c.red * 255)),
                  int(std::lround(c.green * 255)), int(std::lround(c.blue * 255)));
    return std::string(hex);
}

json orNull(const std::string& text) {
    return text.empty() ? json(nullptr) : json(text);
}
// Negative stands for "no value" in the numeric fields, so zero stays a number.
json orNull(std::int64_t value) {
    return value < 0 ? json(nullptr) : json(value);
}
json orNull(double value) {
    return value < 0 ? json(nullptr) : json(value);
}

// Every key is present in every state, so a script can read them without testing for existence.
// When no quota is shown, a default-constructed summary supplies the fields, which drops whatever
// an unmounted one still carries; "running" and the description read the argument itself and keep
// the two cases apart.
json jsonObject(const std::optional<QuotaSummary>& summary) {
    const QuotaSummary none;
    const QuotaSummary& s = showsQuota(summary) ? *summary : none;
    return {
        {"running", summary.has_value()},
        {"mounted", s.mounted},
        {"status", orNull(s.status)},
        {"user", orNull(s.user)},
        {"percent", orNull(s.percent)},
        {"space",
         {{"used", orNull(s.spaceUsed)},
          {"soft", orNull(s.spaceSoft)},
          {"hard", orNull(s.spaceHard)}}},
        {"files",
         {{"used", orNull(s.filesUsed)},
          {"soft", orNull(s.filesSoft)},
          {"hard", orNull(s.filesHard)}}},
        {"error", orNull(s.error)},
        {"report_time", s.reportTime > 0 ? json(s.reportTime) : json(nullptr)},
        {"description", description(summary)},
    };
}

// waybar reads its text and tooltip as Pango markup: text from outside must not become markup.
std::string markupEscaped(std::string_view text) {
    // A single pass over the input, so the ampersand that begins a replacement is not escaped
    // again. Bytes of multi-byte UTF-8 characters match none of the cases and pass through
    // unchanged.
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

json waybarObject(const std::optional<QuotaSummary>& summary, const Locale& locale) {
    const std::string style = statusClass(summary);
    json object = {
        {"text", markupEscaped(title(summary, locale))},
        {"tooltip", markupEscaped(description(summary))},
        {"class", style},
        {"alt", style},
    };
    // Without a percentage the key is left out rather than set to null. The value is a whole
    // number: 82.5 becomes 83.
    if (showsQuota(summary) && summary->percent >= 0)
        object["percentage"] = std::llround(summary->percent);
    return object;
}

// The texts go in unescaped, because i3bar takes them as plain text unless a block asks for Pango
// markup. An empty full_text makes i3bar leave the block out.
json i3barObject(const std::optional<QuotaSummary>& summary, const Locale& locale) {
    json object = {
        {"name", "larchwell"},
        {"full_text", showsQuota(summary) ? summary->description : std::string()},
        {"short_text", title(summary, locale)},
    };
    if (const auto hex = colorHex(summary))
        object["color"] = *hex;
    return object;
}

std::string written(const json& object) {
    // An indent of -1 keeps the object on one line, and line breaks inside strings are escaped.
    // With the replace handler invalid UTF-8 becomes U+FFFD; the default handler would throw.
    return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The text comes from another process: whatever it holds, it stays one line.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return text;
}

} // namespace

std::optional<StatusFormat> statusFormatNamed(std::string_view name) {
    const std::pair<std::string_view, StatusFormat> formats[] = {
        {"text", StatusFormat::text},
        {"json", StatusFormat::json},
        {"waybar", StatusFormat::waybar},
        {"i3bar", StatusFormat::i3bar},
    };
    for (const auto& [known, format] : formats)
        if (name == known)
            return format;
    return std::nullopt;
}

std::string statusClass(const std::optional<QuotaSummary>& summary) {
    if (!summary)
        return "not-running";
    if (!summary->mounted)
        return "unmounted";
    if (summary->status.empty())
        return "pending";
    if (summary->status == errorStatus)
        return std::string(errorStatus);
    // There is no default label, so a compiler can warn when a new Status lacks a name here.
    switch (statusFromRawValue(summary->status).value_or(Status::ok)) {
    case Status::ok:
        break;
    case Status::approachSoft:
        return "approaching-soft";
    case Status::soft:
        return "soft";
    case Status::approachHard:
        return "approaching-hard";
    case Status::hard:
        return "hard";
    }
    return "ok";
}

std::string statusLine(const std::optional<QuotaSummary>& summary, StatusFormat format,
                       const Locale& locale) {
    switch (format) {
    case StatusFormat::text:
        break;
    case StatusFormat::json:
        return written(jsonObject(summary));
    case StatusFormat::waybar:
        return written(waybarObject(summary, locale));
    case StatusFormat::i3bar:
        return written(i3barObject(summary, locale));
    }
    return oneLine(description(summary));
}

} // namespace larchwell
