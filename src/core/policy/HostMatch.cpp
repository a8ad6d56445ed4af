#include "HostMatch.h"

#include "UnicodeText.h"

#include <algorithm>
#include <array>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <vector>

namespace larchwell::HostMatch {

namespace {

// Second-level labels under which unrelated parties register (co.uk, ac.jp...):
// sharing one of them and the top-level label says nothing about common ownership.
constexpr std::array<std::string_view, 10> registryLabels = {"ac",  "co", "com", "edu", "go",
                                                             "gov", "ne", "net", "or",  "org"};

// Root locale, so that no user locale (Turkish dotless i) changes an ASCII host.
// Ill-formed UTF-8 passes through unchanged: distinct bytes must stay distinct.
std::string lowercased(std::string_view text) {
    std::string result;
    icu::StringByteSink<std::string> sink(&result);
    UErrorCode status = U_ZERO_ERROR;
    icu::CaseMap::utf8ToLower("", 0,
                              icu::StringPiece(text.data(), static_cast<int32_t>(text.size())),
                              sink, nullptr, status);
    if (U_FAILURE(status))
        return std::string(text);
    return result;
}

// Deliberately loose: anything made of digits and dots, or holding a colon, is an
// address, never a domain that could share a parent with another name.
bool isIPLiteral(std::string_view host) {
    if (host.find(':') != std::string_view::npos)
        return true;
    return std::all_of(host.begin(), host.end(),
                       [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

// Both names under one registrable domain (the part an organisation registers below a public
// suffix). A name that is itself a public suffix has none; without a list nothing is confirmed.
bool sameRegistrableDomain(const std::string& a, const std::string& b,
                           const PublicSuffixList& suffixes) {
    const std::optional<std::string> domainA = suffixes.registrableDomain(a);
    return domainA && domainA == suffixes.registrableDomain(b);
}

} // namespace

std::vector<std::string_view> labels(std::string_view host) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (true) {
        const size_t dot = host.find('.', start);
        pieces.push_back(host.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos)
            return pieces;
        start = dot + 1;
    }
}

std::string canonical(std::string_view host) {
    std::string text = lowercased(trimmed(host));
    if (text.size() > 1 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

bool sharesParentDomain(std::string_view first, std::string_view second,
                        const PublicSuffixList& suffixes) {
    const std::string a = canonical(first);
    const std::string b = canonical(second);
    if (a.empty() || b.empty())
        return false;
    if (a == b)
        return true;
    if (isIPLiteral(a) || isIPLiteral(b))
        return false;

    const auto labelsA = labels(a);
    const auto labelsB = labels(b);
    const auto hasEmpty = [](const std::vector<std::string_view>& pieces) {
        return std::any_of(pieces.begin(), pieces.end(), [](auto piece) { return piece.empty(); });
    };
    if (hasEmpty(labelsA) || hasEmpty(labelsB))
        return false;

    const auto [endA, endB] =
        std::mismatch(labelsA.rbegin(), labelsA.rend(), labelsB.rbegin(), labelsB.rend());
    const auto shared = std::distance(labelsA.rbegin(), endA);
    if (shared < 2)
        return false;
    if (shared == 2 && std::find(registryLabels.begin(), registryLabels.end(),
                                 labelsA[labelsA.size() - 2]) != registryLabels.end())
        return false;
    // The registry labels know only the common cases; the list knows every public suffix
    // (ltd.uk, k12.ca.us, github.io...), under which unrelated parties sit side by side.
    return sameRegistrableDomain(a, b, suffixes);
}

} // namespace larchwell::HostMatch
