#pragma once
// Host names in one comparable form, and the parent-domain trust test.

#include "PublicSuffixList.h"

#include <string>
#include <string_view>
#include <vector>

namespace larchwell::HostMatch {

// Trimmed (Unicode white space), lower-cased, IPv6 brackets and one trailing dot removed.
std::string canonical(std::string_view host);

// The dot-separated labels of a host as written ("a..b" gives an empty one in the middle).
std::vector<std::string_view> labels(std::string_view host);

// Whether two hosts lie in a common parent domain (symmetric): the label rule, and below it one
// registrable domain by the Public Suffix List.
bool sharesParentDomain(std::string_view first, std::string_view second,
                        const PublicSuffixList& suffixes);

} // namespace larchwell::HostMatch
