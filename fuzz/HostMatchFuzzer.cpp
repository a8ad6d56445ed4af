// Host canonicalisation and the parent-domain test on arbitrary names. The input holds two
// names, split at its first line break; the test must be symmetric and reflexive.

#include "FuzzCheck.h"
#include "HostMatch.h"
#include "PslPublicSuffixList.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace HostMatch = larchwell::HostMatch;
    using larchwell::fuzzCheck;
    // Read once: the list is the same for every input.
    static const larchwell::PslPublicSuffixList suffixes;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    HostMatch::canonical(input);

    const std::size_t split = input.find('\n');
    const std::string_view first = input.substr(0, split);
    const std::string_view second =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    const bool shared = HostMatch::sharesParentDomain(first, second, suffixes);
    fuzzCheck(shared == HostMatch::sharesParentDomain(second, first, suffixes),
              "sharesParentDomain is symmetric");
    const std::string canonicalFirst = HostMatch::canonical(first);
    fuzzCheck(HostMatch::sharesParentDomain(first, first, suffixes) == !canonicalFirst.empty(),
              "a name shares its domain with itself unless it is empty");
    if (!canonicalFirst.empty() && canonicalFirst == HostMatch::canonical(second))
        fuzzCheck(shared, "names with one canonical form share their domain");
    return 0;
}
