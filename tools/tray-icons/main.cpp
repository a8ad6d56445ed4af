// Draws the tray icon for each status glyph, with a two- and a three-digit percentage, at pixel
// ratio 1 and 2, on a light and a dark panel, plus a magnified copy; writes one PNG sheet.

#include "Models.h"
#include "PreviewCommandLine.h"
#include "StatusTitle.h"
#include "TrayPicture.h"

#include <QGuiApplication>
#include <QPainter>
#include <cstdio>
#include <string>
#include <vector>

using namespace larchwell;

namespace {

// One line of the sheet: `name` is only printed as a label, while `title` is both printed under it
// and parsed into the picture.
struct Row {
    std::string name;
    std::string title;
};

// List order is the order on the sheet, top to bottom. Five statuses with two figures each plus
// seven single cases give 17 rows, and the sheet height follows from that count.
std::vector<Row> rows() {
    std::vector<Row> list;
    const std::pair<const char*, Status> statuses[] = {
        {"ok", Status::ok},     {"approachSoft", Status::approachSoft},
        {"soft", Status::soft}, {"approachHard", Status::approachHard},
        {"hard", Status::hard},
    };
    for (const auto& [name, status] : statuses) {
        list.push_back({name, std::string(glyph(status)) + " 42%"});
        list.push_back({name, std::string(glyph(status)) + " 103%"});
    }
    list.push_back({"ok, no figure", std::string(glyph(Status::ok))});
    // The no-break space must end up as UTF-8 bytes in the narrow string, because the label is
    // decoded with `QString::fromStdString`.
    list.push_back({"ok, de_DE", std::string(glyph(Status::ok)) + " 7\u00A0%"});
    list.push_back({"error", std::string(errorGlyph)});
    list.push_back({"start", std::string(startGlyph)});
    list.push_back({"fetching", std::string(fetchingGlyph) + " 42%"});
    list.push_back({"fetching", std::string(fetchingGlyph) + " 103%"});
    list.push_back({"fetching, first", std::string(fetchingGlyph)});
    return list;
}

} // namespace

int main(int argc, char** argv) {
    // Has to exist before the fonts and text drawing below, which rely on the GUI application.
    QGuiApplication app(argc, argv);
    const preview::Request request =
        preview::parseCommandLine(app, "Draws the tray icon for each status onto one sheet.",
                                  "OUTPUT.png", "The image file the sheet is written to.");
    // Past this check `request.output` holds a value, so the dereferences at the end are valid.
    if (!request.output)
        return request.exitCode;
    const std::vector<Row> list = rows();
    constexpr int rowHeight = 100;
    constexpr int labelWidth = 190;
    const QColor panels[] = {QColor(0xEF, 0xEF, 0xEF), QColor(0x2B, 0x2B, 0x2E)};
    // Per panel: 16, 22, 24 at ratio 1; 22 at ratio 2 (44 pixels); 22 magnified four times.
    const int columns[] = {16, 22, 24, 44};
    // Must stay at least as wide as the largest icon: 44 pixels leave a margin of (60 - 44) / 2 =
    // 8 on each side.
    constexpr int columnWidth = 60;
    // Holds the 88 pixel zoom at its offset of 6, which ends at 94.
    constexpr int zoomWidth = 100;
    const int panelWidth = columnWidth * 4 + zoomWidth;
    // With 17 rows this is 190 + 2 * 340 = 870 wide and 30 + 1700 = 1730 high; the top 30 pixels
    // hold the column headings.
    QImage sheet(labelWidth + 2 * panelWidth, 30 + rowHeight * int(list.size()),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, and the label column is not painted by the panel
    // fills.
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    painter.setFont(font);
    for (int p = 0; p < 2; ++p) {
        const int x0 = labelWidth + p * panelWidth;
        // Covers headings and all rows at once, so it must run before any icon is drawn.
        painter.fillRect(x0, 0, panelWidth, sheet.height(), panels[p]);
        painter.setPen(p == 0 ? Qt::black : Qt::white);
        for (int c = 0; c < 4; ++c)
            painter.drawText(x0 + c * columnWidth + 4, 20,
                             c == 3 ? QStringLiteral("22@2x") : QString::number(columns[c]));
        painter.drawText(x0 + 4 * columnWidth + 4, 20, QStringLiteral("22 \u00D74"));
    }
    for (int r = 0; r < int(list.size()); ++r) {
        const int y = 30 + r * rowHeight;
        const TrayPicture picture = trayPicture(list[r].title);
        // The heading loop leaves the pen white, which would vanish on the white label column.
        painter.setPen(Qt::black);
        painter.drawText(QRect(6, y, labelWidth - 10, rowHeight), Qt::AlignVCenter,
                         QString::fromStdString(list[r].name + "\n" + list[r].title));
        for (int p = 0; p < 2; ++p) {
            const int x0 = labelWidth + p * panelWidth;
            for (int c = 0; c < 4; ++c) {
                const int pixels = columns[c];
                QImage icon = paintTrayIcon(picture, pixels);
                painter.drawImage(x0 + c * columnWidth + (columnWidth - pixels) / 2,
                                  y + (rowHeight - pixels) / 2, icon);
            }
            // `scaled` defaults to fast transformation without smoothing, so single pixels stay
            // visible as hard-edged blocks.
            const QImage zoom = paintTrayIcon(picture, 22).scaled(88, 88);
            painter.drawImage(x0 + 4 * columnWidth + 6, y + 6, zoom);
        }
    }
    // Painting is finished before the image is written out.
    painter.end();
    // No format is passed, so Qt picks it from the file name's suffix; an unknown suffix fails
    // here too and gives exit code 1.
    if (!sheet.save(*request.output)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(*request.output));
        return 1;
    }
    return 0;
}
