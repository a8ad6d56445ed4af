#pragma once
// Port: the Public Suffix List, which knows where a host's registrable domain begins (the part
// one party registers, below co.uk or github.io). Its adapter (PslPublicSuffixList) comes with
// the adapter module, so that libpsl costs the program's start nothing.

#include <optional>
#include <string>

namespace larchwell {

class PublicSuffixList {
  public:
    virtual ~PublicSuffixList() = default;
    // The registrable domain of a canonical host name (HostMatch::canonical); none when the name
    // is itself a public suffix or no list could be read.
    virtual std::optional<std::string> registrableDomain(const std::string& host) const = 0;
};

} // namespace larchwell
