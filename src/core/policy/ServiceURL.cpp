#include "ServiceURL.h"

#include "AsciiText.h"
#include "HostMatch.h"
#include "UnicodeText.h"

#include <algorithm>
#include <optional>
#include <uriparser/Uri.h>
#include <vector>

namespace larchwell::ServiceURL {

namespace {

constexpr std::string_view quotaPath = "/quota";

void dropTrailingSlashes(std::string& text) {
    while (!text.empty() && text.back() == '/')
        text.pop_back();
}

// Owns the parser's result, which points into the text it was given.
class ParsedURI {
  public:
    explicit ParsedURI(std::string_view text) {
        const char* errorPos = nullptr;
        parsed_ = uriParseSingleUriExA(&uri_, text.data(), text.data() + text.size(), &errorPos) ==
                  URI_SUCCESS;
    }
    ~ParsedURI() {
        if (parsed_)
            uriFreeUriMembersA(&uri_);
    }
    ParsedURI(const ParsedURI&) = delete;
    ParsedURI& operator=(const ParsedURI&) = delete;

    bool parsed() const { return parsed_; }
    const UriUriA& uri() const { return uri_; }

  private:
    UriUriA uri_{};
    bool parsed_ = false;
};

// Absent parts have a null start; an empty part has start == end.
bool present(const UriTextRangeA& range) {
    return range.first != nullptr;
}

std::string_view rangeText(const UriTextRangeA& range) {
    return {range.first, static_cast<size_t>(range.afterLast - range.first)};
}

// The value of a non-empty run of ASCII digits (leading zeros allowed) when it is at most
// `limit`; none for anything else.
std::optional<int> decimalUpTo(std::string_view digits, int limit) {
    if (digits.empty())
        return std::nullopt;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > limit)
            return std::nullopt;
    }
    return value;
}

bool isLoopbackOctet(std::string_view piece) {
    return piece.size() <= 3 && decimalUpTo(piece, 255).has_value();
}

// A port, when written, must name one a connection can use: 1 to 65535 in decimal digits.
// An empty one after the colon is refused too, though the syntax allows it: it reads as a
// typing slip, and a base URL needs no such spelling.
bool usablePort(const UriTextRangeA& port) {
    if (!present(port))
        return true;
    return decimalUpTo(rangeText(port), 65535).value_or(0) >= 1;
}

} // namespace

std::string normalize(std::string_view input) {
    std::string text = trimmed(input);
    dropTrailingSlashes(text);
    if (text.ends_with(quotaPath)) {
        const std::string_view candidate =
            std::string_view(text).substr(0, text.size() - quotaPath.size());
        const size_t separator = candidate.find("://");
        if (separator != std::string_view::npos && separator + 3 < candidate.size()) {
            text.resize(candidate.size());
            dropTrailingSlashes(text);
        }
    }
    return text;
}

Check check(std::string_view base) {
    if (base.empty())
        return Check::invalid();
    const ParsedURI parsed(base);
    if (!parsed.parsed())
        return Check::invalid();
    const UriUriA& uri = parsed.uri();
    if (!present(uri.scheme))
        return Check::insecure();
    const std::string scheme = asciiLowercased(rangeText(uri.scheme));
    if (scheme != "https" && scheme != "http")
        return Check::insecure();
    if (!present(uri.hostText) || rangeText(uri.hostText).empty())
        return Check::invalid();
    if (present(uri.query) || present(uri.fragment) || present(uri.userInfo) ||
        !usablePort(uri.portText))
        return Check::invalid();
    // The host as written: a percent-encoded "localhost" is not taken for one.
    if (scheme == "http" && !isLoopbackHost(rangeText(uri.hostText)))
        return Check::insecure();

    std::string requestURL = std::string(base) + std::string(quotaPath);
    if (!ParsedURI(requestURL).parsed())
        return Check::invalid();
    return Check::ok(std::move(requestURL));
}

bool isLoopbackHost(std::string_view host) {
    const std::string name = HostMatch::canonical(host);
    if (name == "localhost" || name == "::1" || name == "0:0:0:0:0:0:0:1")
        return true;
    const std::vector<std::string_view> pieces = HostMatch::labels(name);
    return pieces.size() == 4 && pieces[0] == "127" &&
           std::all_of(pieces.begin(), pieces.end(), isLoopbackOctet);
}

std::string host(std::string_view url) {
    const ParsedURI parsed(url);
    if (!parsed.parsed() || !present(parsed.uri().hostText))
        return {};
    return std::string(rangeText(parsed.uri().hostText));
}

} // namespace larchwell::ServiceURL
