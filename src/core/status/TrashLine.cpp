/*
 * Words the trash line for its idle, emptying and failed states, and the question asked
 * beforehand. trashLine leaves the line hidden unless trashWorthShowing agrees; the other texts
 * skip that test.
 */
#include "TrashLine.h"

#include "Localization.h"

#include <algorithm>

namespace larchwell {

namespace {

constexpr double alwaysShownBytes = 100.0 * 1024 * 1024;

std::string sizeText(const TrashSize& size, const Locale& locale) {
    return formatBytes(static_cast<double>(size.bytes), locale);
}

} // namespace

bool trashWorthShowing(const TrashSize& size, std::optional<double> softLimit) {
    if (!size.exists)
        return false;
    // A soft limit of 5 GiB gives 51.2 MiB; one of 100 GiB would give 1 GiB and is capped at 100
    // MiB. A missing or zero limit also means 100 MiB.
    const double threshold = softLimit && *softLimit > 0
                                 ? std::min(*softLimit / 100, alwaysShownBytes)
                                 : alwaysShownBytes;
    return static_cast<double>(size.bytes) > threshold;
}

PanelTrashLine trashLine(const TrashSize& size, std::optional<double> softLimit,
                         const Locale& locale) {
    if (!trashWorthShowing(size, softLimit))
        return {};
    return {L(size.complete ? "trash.size" : "trash.size.at_least", sizeText(size, locale)), true,
            true};
}

PanelTrashLine emptyingLine(std::uint64_t removed, std::uint64_t total, const Locale& locale) {
    // An empty total counts as 0 percent instead of dividing by zero, and capping removed at total
    // keeps the result within 100.
    const double percent =
        total == 0 ? 0 : 100.0 * static_cast<double>(std::min(removed, total)) / total;
    return {L("trash.emptying", formatPercent(percent, locale)), true, false};
}

PanelTrashLine emptyingFailedLine() {
    return {L("trash.failed"), true, true};
}

Confirmation emptyTrashConfirmation(const TrashSize& size, const Locale& locale) {
    return {L("trash.confirm.title"),
            L(size.complete ? "trash.confirm.text" : "trash.confirm.text.at_least",
              sizeText(size, locale)),
            L("trash.confirm.empty"), L("trash.confirm.cancel")};
}

} // namespace larchwell
