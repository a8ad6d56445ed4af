#pragma once
// What the panel says of the share's trash: its size once it holds more than a little, the
// question before emptying it, and the progress while it empties.

#include "Formatting.h"
#include "ShareTrash.h"

#include <cstdint>
#include <optional>
#include <string>

namespace larchwell {

// The line under the limits table, with its "Empty…" button.
struct PanelTrashLine {
    std::string text;
    bool visible = false;
    bool emptyEnabled = false;
    bool operator==(const PanelTrashLine&) const = default;
};

// A question with a button that goes ahead and one that does not.
struct Confirmation {
    std::string title;
    std::string text;
    std::string confirm;
    std::string cancel;
    bool operator==(const Confirmation&) const = default;
};

// A trash is worth mentioning beyond 1 % of the soft limit of space or 100 MiB, whichever is
// less.
bool trashWorthShowing(const TrashSize& size, std::optional<double> softLimit);

PanelTrashLine trashLine(const TrashSize& size, std::optional<double> softLimit,
                         const Locale& locale);
// While emptying: the share of `total` entries removed, the button greyed out.
PanelTrashLine emptyingLine(std::uint64_t removed, std::uint64_t total, const Locale& locale);
// After an emptying that left something behind.
PanelTrashLine emptyingFailedLine();

Confirmation emptyTrashConfirmation(const TrashSize& size, const Locale& locale);

} // namespace larchwell
