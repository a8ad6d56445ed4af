#pragma once
// The Public Suffix List by libpsl: the newer of the distribution's compiled list (publicsuffix
// package) and libpsl's built-in copy, or the built-in one when the file cannot be read. Only the
// adapter module and the tests link it (larchwell_core_loaded).

#include "PublicSuffixList.h"

struct psl_ctx_st;

namespace larchwell {

class PslPublicSuffixList final : public PublicSuffixList {
  public:
    // Reads the list; any thread may ask it afterwards.
    PslPublicSuffixList();
    ~PslPublicSuffixList() override;
    PslPublicSuffixList(const PslPublicSuffixList&) = delete;
    PslPublicSuffixList& operator=(const PslPublicSuffixList&) = delete;

    std::optional<std::string> registrableDomain(const std::string& host) const override;

  private:
    psl_ctx_st* latest_; // owned; none: the built-in list
};

} // namespace larchwell
