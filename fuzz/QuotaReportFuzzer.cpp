// The report decoder on arbitrary response bodies: it must never throw, crash or hang, and a
// decoded report must survive everything the panel computes from it.

#include "FuzzCheck.h"
#include "Models.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void usePanelRules(const std::optional<larchwell::Dimension>& dimension) {
    larchwell::readStatus(dimension);
    if (const auto usage = larchwell::usagePercent(dimension)) {
        // A percentage exists only against a limit that counts.
        const bool ofHard = usage->ofHard;
        larchwell::fuzzCheck(ofHard ? dimension->quota && *dimension->quota > 0
                                    : dimension->soft && *dimension->soft > 0,
                             "usagePercent measures against a positive limit");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto decoded = larchwell::decodeQuota(body);
    if (const auto* error = std::get_if<larchwell::DecodeError>(&decoded)) {
        larchwell::fuzzCheck(!error->description.empty(), "a decode error says why");
        return 0;
    }
    const auto& quota = std::get<larchwell::Quota>(decoded);
    usePanelRules(quota.space);
    usePanelRules(quota.objects);
    return 0;
}
