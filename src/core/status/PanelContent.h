#pragma once
// What the popover panel and the status item show for a report, for an error, or before any
// result: plain values decided without a toolkit, which the widget layer only assigns.

#include "Formatting.h"
#include "Models.h"
#include "QuotaError.h"

#include <optional>
#include <string>

namespace larchwell {

// A colour as the panel means it: one of the toolkit's semantic colours, which the widget layer
// maps (so it follows the desktop's theme), or a concrete sRGB colour of a status.
struct PanelColor {
    enum class Kind { label, secondaryLabel, systemGrey, systemRed, systemOrange, srgb };
    Kind kind = Kind::label;
    SRGBColor srgb; // meaningful for Kind::srgb only

    static PanelColor semantic(Kind kind) { return {kind, {}}; }
    static PanelColor of(Status status) { return {Kind::srgb, color(status)}; }
    bool operator==(const PanelColor&) const = default;
};

// Arguments of one gauge update; without a percentage the gauge shows "–" and no caption.
struct GaugeContent {
    std::optional<double> percent;
    std::string caption;
    PanelColor ringColor;
    bool operator==(const GaugeContent&) const = default;
};

// One cell of the limits table.
struct PanelCell {
    std::string text;
    PanelColor color;
    bool operator==(const PanelCell&) const = default;
};

// A wrapping text line under the table (error or hint); hidden lines carry no text.
struct PanelLine {
    std::string text;
    PanelColor color;
    bool visible = false;
    bool operator==(const PanelLine&) const = default;
};

// Everything one rendering writes. Cells are named as in the table: space or files, then used,
// soft limit, hard limit.
struct PanelContent {
    std::string statusTitle;
    std::string statusDescription; // the status item's tooltip and accessible label
    GaugeContent spaceGauge;
    GaugeContent filesGauge;
    std::string actionText;
    bool actionRowVisible = false;
    std::string heading;
    PanelCell spU, spS, spH;
    PanelCell flU, flS, flH;
    PanelLine errorLine;
    PanelLine hintLine;
    bool operator==(const PanelContent&) const = default;
};

// The panel as built, before any result, with the title and description the status item gets
// when the controller starts.
PanelContent initialContent();

// A report: worst status and top percentage in the title, figures in the gauges and the table.
PanelContent renderReport(const Quota& quota, const Locale& locale);

// A failure (never `cancelled`, which callers do not show): every figure cleared, the error's
// text in the error line and the tooltip, a hint for refused or missing credentials.
// `shareHost` is the file-server setting as it reads now, named by the missing-credentials hint.
PanelContent renderFailure(const QuotaError& error, const std::string& shareHost);

// The status item's description (tooltip) after a report and after a failure.
std::string reportDescription(const Quota& quota, const Locale& locale);
std::string failureDescription(const QuotaError& error);

// The error line while the network is down and polling is paused.
PanelLine offlineNotice();

// The error line when no program could show the share's folder.
PanelLine examineFailedNotice();

} // namespace larchwell
