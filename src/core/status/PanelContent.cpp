#include "PanelContent.h"

#include "Localization.h"
#include "StatusTitle.h"
#include "UnicodeText.h"

#include <utility>

namespace larchwell {

namespace {

// The product's name leads the status item's description; a name, not a sentence to translate.
constexpr std::string_view productName = "Larchwell";

// Caps, in user-perceived characters, of outside text inside the panel's sentences: the heading
// truncates beyond a few dozen anyway; a host name is kept whole unless it is absurd.
constexpr std::size_t maxUserGraphemes = 40;
constexpr std::size_t maxHostGraphemes = 100;

using Kind = PanelColor::Kind;

PanelCell labelCell(std::string text) {
    return {std::move(text), PanelColor::semantic(Kind::label)};
}

PanelLine hiddenErrorLine() {
    return {{}, PanelColor::semantic(Kind::systemRed), false};
}
PanelLine hiddenHintLine() {
    return {{}, PanelColor::semantic(Kind::secondaryLabel), false};
}

GaugeContent emptyGauge() {
    return {std::nullopt, {}, PanelColor::semantic(Kind::systemGrey)};
}

// Every figure of the panel shows "–": the state before a result and after an error.
PanelContent clearedContent() {
    PanelContent content;
    content.spaceGauge = emptyGauge();
    content.filesGauge = emptyGauge();
    content.actionRowVisible = false;
    content.heading = L("title.home");
    // Pointers, so that the loop assigns to the cells of `content` and not to copies of them.
    for (PanelCell* cell :
         {&content.spU, &content.spS, &content.spH, &content.flU, &content.flS, &content.flH})
        *cell = labelCell(noValue);
    content.errorLine = hiddenErrorLine();
    content.hintLine = hiddenHintLine();
    return content;
}

// The ring takes the status colour even without a usage, unlike usedColor, which then falls back
// to the label colour; percentage and caption stay empty together.
GaugeContent gauge(const std::optional<Usage>& usage, Status status) {
    GaugeContent content{std::nullopt, {}, PanelColor::of(status)};
    if (usage) {
        content.percent = usage->percent;
        content.caption = usage->ofHard ? L("usage.of_hard") : L("usage.of_nagging");
    }
    return content;
}

// Compares by the declared order of Status, as do the std::max calls that find the worst status;
// reordering the enumerators would change both.
bool atOrAboveSoft(Status status) {
    return status >= Status::soft;
}

// Empty when both dimensions are below soft, which renderReport takes as the sign to hide the
// action row. With space at soft and files at ok the result is the "action.free_space" text.
std::string actionText(Status space, Status files) {
    if (atOrAboveSoft(space) && atOrAboveSoft(files))
        return L("action.both");
    if (atOrAboveSoft(space))
        return L("action.free_space");
    if (atOrAboveSoft(files))
        return L("action.reduce_files");
    return {};
}

std::string percentText(const std::optional<Usage>& usage, const Locale& locale) {
    return usage ? formatPercent(usage->percent, locale) : std::string(noValue);
}

// The used cell takes the status colour only when there is a percentage to back it.
PanelColor usedColor(const std::optional<Usage>& usage, Status status) {
    return usage ? PanelColor::of(status) : PanelColor::semantic(Kind::label);
}

// The user as the panel's sentences name them.
std::string shownUser(const Quota& quota) {
    return quota.user ? insertedText(*quota.user, maxUserGraphemes) : std::string(noValue);
}

} // namespace

std::string reportDescription(const Quota& quota, const Locale& locale) {
    return L("tray.tooltip", shownUser(quota), percentText(usagePercent(quota.space), locale),
             percentText(usagePercent(quota.objects), locale), label(worstStatus(quota)));
}

std::string failureDescription(const QuotaError& error) {
    return std::string(productName) + " \u2014 " + error.description();
}

// The action text is set to the dash although clearedContent leaves its row hidden.
PanelContent initialContent() {
    PanelContent content = clearedContent();
    content.statusTitle = startGlyph;
    content.statusDescription = productName;
    content.actionText = noValue;
    return content;
}

PanelContent renderReport(const Quota& quota, const Locale& locale) {
    const Status spaceStatus = readStatus(quota.space);
    const Status filesStatus = readStatus(quota.objects);
    const std::optional<Usage> spaceUsage = usagePercent(quota.space);
    const std::optional<Usage> filesUsage = usagePercent(quota.objects);
    const std::string user = shownUser(quota);
    const Dimension noDimension;
    const Dimension& space = quota.space ? *quota.space : noDimension;
    const Dimension& files = quota.objects ? *quota.objects : noDimension;

    PanelContent content;
    content.spaceGauge = gauge(spaceUsage, spaceStatus);
    content.filesGauge = gauge(filesUsage, filesStatus);
    content.statusTitle = reportTitle(worstStatus(quota), topPercent(quota), locale);
    content.actionText = actionText(spaceStatus, filesStatus);
    content.actionRowVisible = !content.actionText.empty();
    content.heading = L("title.home.user", user);
    content.statusDescription = reportDescription(quota, locale);
    content.spU = {formatBytes(space.used, locale), usedColor(spaceUsage, spaceStatus)};
    content.spS = labelCell(formatBytes(space.soft, locale));
    content.spH = labelCell(formatBytes(space.quota, locale));
    content.flU = {formatCount(files.used, locale), usedColor(filesUsage, filesStatus)};
    content.flS = labelCell(formatCount(files.soft, locale));
    content.flH = labelCell(formatCount(files.quota, locale));
    content.errorLine = hiddenErrorLine();
    content.hintLine = hiddenHintLine();
    return content;
}

PanelContent renderFailure(const QuotaError& error, const std::string& shareHost) {
    const std::string description = error.description();

    PanelContent content = clearedContent();
    content.statusTitle = errorGlyph;
    content.statusDescription = failureDescription(error);
    content.errorLine = {description, PanelColor::semantic(Kind::systemRed), true};
    switch (error.kind) {
    case QuotaError::Kind::unauthorized:
        content.hintLine = {L("error.auth_paused"), PanelColor::semantic(Kind::secondaryLabel),
                            true};
        break;
    case QuotaError::Kind::notConfigured:
        content.hintLine = {L("error.tip", insertedText(shareHost, maxHostGraphemes)),
                            PanelColor::semantic(Kind::secondaryLabel), true};
        break;
    case QuotaError::Kind::fileServerOutOfDomain:
        // No password of the program's own was found, or this route would not have been taken.
        content.hintLine = {L("error.file_server_domain.tip"),
                            PanelColor::semantic(Kind::secondaryLabel), true};
        break;
    default:
        break;
    }
    return content;
}

// Uses the secondary colour and not the red of renderFailure, though StatusController puts it in
// the same error line.
PanelLine offlineNotice() {
    return {L("error.offline_paused"), PanelColor::semantic(Kind::secondaryLabel), true};
}

PanelLine examineFailedNotice() {
    return {L("examine.failed"), PanelColor::semantic(Kind::systemRed), true};
}

} // namespace larchwell
