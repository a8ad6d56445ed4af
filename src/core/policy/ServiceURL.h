#pragma once
// The service URL as typed, tidied and judged: HTTPS, or HTTP to a loopback host only.

#include <string>
#include <string_view>

namespace larchwell::ServiceURL {

// The verdict of `check`; `url` (the request URL) is set only for `ok`.
struct Check {
    enum class Verdict { ok, invalid, insecure };
    Verdict verdict = Verdict::invalid;
    std::string url;

    static Check ok(std::string requestURL) { return {Verdict::ok, std::move(requestURL)}; }
    static Check invalid() { return {Verdict::invalid, {}}; }
    static Check insecure() { return {Verdict::insecure, {}}; }
    bool operator==(const Check&) const = default;
};

// Trims, drops trailing slashes and one "/quota" ending; never fails.
std::string normalize(std::string_view text);

// Judges a normalised base and builds the request URL (base + "/quota").
Check check(std::string_view base);

// "localhost", the IPv6 loopback address, or a dotted 127.x.y.z address.
bool isLoopbackHost(std::string_view host);

// The host component of a URL as the parser gives it (IPv6 without brackets);
// empty when there is none.
std::string host(std::string_view url);

} // namespace larchwell::ServiceURL
