// Usage: larchwell-panel-preview OUTPUT_DIR
//
// Writes panel-report.png (both gauges filled), panel-soft-limit.png (space past its soft
// limit, with the action line and its "Examine…"), panel-trash.png (the same with the share's
// trash and its "Empty…") and panel-error.png (refused credentials, with the hint), each
// once in the desktop's palette and once more, with "-dark" in its name, in a dark one. The
// texts and numbers follow the environment as in the program. Runs on the offscreen platform
// unless QT_QPA_PLATFORM says otherwise.
#include "Formatting.h"
#include "PanelContent.h"
#include "PanelView.h"
#include "PreviewCommandLine.h"
#include "PreviewOutput.h"
#include "TrashLine.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <string>

namespace {

using namespace larchwell;

Dimension dimension(double used, double soft, double hard, Status status) {
    return {used, soft, hard, std::string(rawValue(status))};
}

Quota report() {
    Quota quota;
    quota.user = "jdoe";
    quota.space = dimension(63.2e9, 100e9, 120e9, Status::ok);
    quota.objects = dimension(412'345, 500'000, 600'000, Status::approachSoft);
    return quota;
}

Quota pastSoftLimit() {
    Quota quota = report();
    quota.space = dimension(104e9, 100e9, 120e9, Status::soft);
    quota.objects = dimension(151'200, 500'000, 600'000, Status::ok);
    return quota;
}

QPalette darkPalette() {
    const QColor window(0x26, 0x26, 0x28);
    const QColor text(0xE8, 0xE8, 0xEA);
    QPalette palette(text, window, window.lighter(160), window.darker(160), window.lighter(120),
                     text, QColor(0xFF, 0xFF, 0xFF), QColor(0x1E, 0x1E, 0x20), window);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    return palette;
}

struct View {
    const char* name;
    PanelContent content;
    PanelTrashLine trash;
};

bool writePanel(const View& view, const QPalette& palette, const QDir& directory,
                const QString& name) {
    PanelView panel;
    panel.setPalette(palette);
    panel.apply(view.content);
    panel.setTrashLine(view.trash);
    panel.resize(panel.fittingSize());
    panel.show();
    QApplication::processEvents();
    return preview::writeImage(panel, directory, name + QStringLiteral(".png"));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const preview::Request request = preview::parseCommandLine(
        app, "Renders the popover panel for sample reports and an error, light and dark.",
        "OUTPUT_DIR", "The folder the images are written to (made if need be).");
    if (!request.output)
        return request.exitCode;
    const auto directory = preview::outputDirectory(*request.output);
    if (!directory)
        return 1;

    const Locale locale = currentLocale();
    const TrashSize trash{true, 3'200'000'000, 1'234, true};
    const View views[] = {
        {"panel-report", renderReport(report(), locale), {}},
        {"panel-soft-limit", renderReport(pastSoftLimit(), locale), {}},
        {"panel-trash", renderReport(pastSoftLimit(), locale), trashLine(trash, 100e9, locale)},
        {"panel-error",
         renderFailure(QuotaError::of(QuotaError::Kind::unauthorized), "files.example.org"),
         {}},
    };
    const std::pair<const char*, QPalette> palettes[] = {{"", QApplication::palette()},
                                                         {"-dark", darkPalette()}};
    for (const auto& [paletteName, palette] : palettes)
        for (const View& view : views)
            if (!writePanel(view, palette, *directory,
                            QString::fromLatin1(view.name) + QString::fromLatin1(paletteName)))
                return 1;
    return 0;
}
