// The service URL policy on arbitrary typed text: `normalize` and `check` never fail, and an
// accepted URL keeps the promises the client relies on (HTTPS, or HTTP to loopback only).

#include "FuzzCheck.h"
#include "ServiceURL.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

std::string schemeOf(std::string_view url) {
    std::string scheme(url.substr(0, url.find(':')));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return scheme;
}

void judge(const std::string& base) {
    using larchwell::fuzzCheck;
    namespace ServiceURL = larchwell::ServiceURL;
    const ServiceURL::Check verdict = ServiceURL::check(base);
    if (verdict.verdict != ServiceURL::Check::Verdict::ok) {
        fuzzCheck(verdict.url.empty(), "only an accepted URL carries a request URL");
        return;
    }
    fuzzCheck(verdict.url == base + "/quota", "the request URL is the base plus /quota");
    const std::string host = ServiceURL::host(verdict.url);
    fuzzCheck(!host.empty(), "an accepted URL has a host");
    fuzzCheck(host == ServiceURL::host(base), "appending /quota keeps the host");
    const std::string scheme = schemeOf(base);
    fuzzCheck(scheme == "https" || (scheme == "http" && ServiceURL::isLoopbackHost(host)),
              "HTTPS, or HTTP to a loopback host");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace ServiceURL = larchwell::ServiceURL;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string base = ServiceURL::normalize(text);
    larchwell::fuzzCheck(base.size() <= text.size(), "normalize only removes");
    larchwell::fuzzCheck(base.empty() || base.back() != '/', "normalize leaves no trailing slash");
    judge(base);
    // Callers only check normalised text, but the verdict must hold for any text.
    judge(text);
    ServiceURL::isLoopbackHost(text);
    return 0;
}
