#pragma once
// Host names in one comparable form, and the parent-domain trust test.

#include <string>
#include <string_view>

namespace larchwell::HostMatch {

// Trimmed (Unicode white space), lower-cased, IPv6 brackets and one trailing dot removed.
std::string canonical(std::string_view host);

// Whether two hosts lie in a common parent domain (symmetric): the label rule, and below it one
// registrable domain by the Public Suffix List.
bool sharesParentDomain(std::string_view first, std::string_view second);

} // namespace larchwell::HostMatch
