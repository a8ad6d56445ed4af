#include "PslPublicSuffixList.h"

#include <libpsl.h>

namespace larchwell {

PslPublicSuffixList::PslPublicSuffixList() : latest_(psl_latest(nullptr)) {}

// psl_free leaves the built-in list alone, which psl_latest may have answered.
PslPublicSuffixList::~PslPublicSuffixList() {
    psl_free(latest_);
}

std::optional<std::string> PslPublicSuffixList::registrableDomain(const std::string& host) const {
    const psl_ctx_t* list = latest_ != nullptr ? latest_ : psl_builtin();
    if (list == nullptr)
        return std::nullopt;
    const char* domain = psl_registrable_domain(list, host.c_str());
    if (domain == nullptr)
        return std::nullopt;
    return std::string(domain);
}

} // namespace larchwell
