// The report decoder on arbitrary response bodies: it must never throw, crash or hang, a decoded
// report must survive everything the panel computes from it, a token it keeps must fit in a
// request header, and the user name must reach the panel as one line.

#include "FuzzCheck.h"
#include "Models.h"
#include "UnicodeText.h"

#include <cstddef>
#include <cstdint>
#include <string>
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
    if (quota.session) {
        for (const char c : quota.session->token)
            larchwell::fuzzCheck(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F,
                                 "a kept token holds no control character");
    }
    if (quota.user) {
        const std::string shown = larchwell::insertedText(*quota.user, 40);
        for (const std::string_view breaking : {"\r", "\n", "\u2028", "\u2029", "\u202E"})
            larchwell::fuzzCheck(shown.find(breaking) == std::string::npos,
                                 "the user name is shown as one line in its own direction");
    }
    return 0;
}
