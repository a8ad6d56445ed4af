// Readability in the desktops' themes: every text of the panel and the preferences window
// against its background, the gauge's track, and every shipped caption inside its ring.

#include "FakeSecureItemStore.h"
#include "FakeUserDefaults.h"
#include "GaugeView.h"
#include "PanelColors.h"
#include "PanelView.h"
#include "PreferencesWindowController.h"
#include "PressFeedbackButton.h"
#include "SampleReports.h"
#include "ScopedSettingsStore.h"
#include "Settings.h"
#include "StringsTable.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace larchwell {
namespace {

const Locale en{"en_US"};

// The style is created just to read its palette. The palette is returned by value, so the style
// can be deleted here.
QPalette fusion() {
    std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Fusion")));
    return style->standardPalette();
}

// A KDE colour scheme as Qt's KDE platform theme reads it from kdeglobals: the scheme's window,
// view, button, selection and tooltip colours over Qt's default palette. The placeholder colour
// is not in the scheme and keeps Qt's light default.
struct KdeScheme {
    QColor window, windowText, view, viewText, button, buttonText, selection, selectionText,
        tooltip, tooltipText;
};

// The Fusion palette fills in the roles the scheme does not name, so a colour missing from the
// list below is a light theme's colour even under a dark scheme.
QPalette fromKdeScheme(const KdeScheme& scheme) {
    QPalette palette = fusion();
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::Window, scheme.window},
        {QPalette::WindowText, scheme.windowText},
        {QPalette::Base, scheme.view},
        {QPalette::Text, scheme.viewText},
        {QPalette::Button, scheme.button},
        {QPalette::ButtonText, scheme.buttonText},
        {QPalette::Highlight, scheme.selection},
        {QPalette::HighlightedText, scheme.selectionText},
        {QPalette::ToolTipBase, scheme.tooltip},
        {QPalette::ToolTipText, scheme.tooltipText},
        {QPalette::Light, scheme.button.lighter(150)},
        {QPalette::Mid, scheme.button.darker(130)},
        {QPalette::Dark, scheme.button.darker(150)},
    };
    // setColor() without a colour group sets the active, inactive and disabled groups alike. The
    // three shades above are derived from the button colour: for a brightest channel of 59,
    // darker(150) divides by 1.5 and gives about 39.
    for (const auto& [role, color] : roles)
        palette.setColor(role, color);
    return palette;
}

// Plasma 5.27's BreezeLight.colors and BreezeDark.colors.
QPalette breezeLight() {
    // The colours follow the order of the fields in KdeScheme, a background and then the text on
    // it. They are all of one type, so a swapped pair would compile and test the wrong theme.
    return fromKdeScheme({{239, 240, 241},
                          {35, 38, 41},
                          {255, 255, 255},
                          {35, 38, 41},
                          {252, 252, 252},
                          {35, 38, 41},
                          {61, 174, 233},
                          {255, 255, 255},
                          {247, 247, 247},
                          {35, 38, 41}});
}

QPalette breezeDark() {
    // Same order as above; the selection blue is shared with the light scheme, while the text on
    // it differs.
    return fromKdeScheme({{42, 46, 50},
                          {252, 252, 252},
                          {27, 30, 32},
                          {252, 252, 252},
                          {49, 54, 59},
                          {252, 252, 252},
                          {61, 174, 233},
                          {252, 252, 252},
                          {49, 54, 59},
                          {252, 252, 252}});
}

// Adwaita-dark as Qt's GTK 3 platform theme (qt6-gtk-platformtheme) hands it to Qt.
QPalette adwaitaDark() {
    QPalette palette = fusion();
    const QColor window(0x32, 0x32, 0x32), text(0xf0, 0xf0, 0xf0);
    // Window and button share one colour here, as do their texts. The placeholder is the text
    // colour at an alpha of 0x80, about half, so what it looks like depends on the field beneath
    // it.
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::Window, window},
        {QPalette::WindowText, text},
        {QPalette::Base, QColor(0x24, 0x24, 0x24)},
        {QPalette::Text, text},
        {QPalette::Button, window},
        {QPalette::ButtonText, text},
        {QPalette::Light, QColor(0x4b, 0x4b, 0x4b)},
        {QPalette::Mid, QColor(0x26, 0x26, 0x26)},
        {QPalette::Dark, QColor(0x21, 0x21, 0x21)},
        {QPalette::Highlight, QColor(0x30, 0x8c, 0xc6)},
        {QPalette::HighlightedText, text},
        {QPalette::PlaceholderText, QColor(0xf0, 0xf0, 0xf0, 0x80)},
    };
    for (const auto& [role, color] : roles)
        palette.setColor(role, color);
    return palette;
}

struct Theme {
    const char* name;
    // A function and not a palette, because the table is built before main() runs, when there is
    // no application yet to ask for its palette or style.
    QPalette (*palette)();
};

const Theme themes[] = {
    {"Fusion", fusion},
    {"Breeze", breezeLight},
    {"Breeze Dark", breezeDark},
    {"Adwaita-dark", adwaitaDark},
    // What the desktop gives this run (the real platform themes run this under a display).
    {"desktop", [] { return QApplication::palette(); }},
};

// The theme as the application's palette, as a platform theme sets it, for one test.
class ThemeScope {
  public:
    // The old palette is saved in the initializer, before the body replaces it.
    explicit ThemeScope(const QPalette& palette) : saved(QApplication::palette()) {
        QApplication::setPalette(palette);
    }
    // Restoring matters within one test too: the last theme of the table reads the application's
    // palette, which would otherwise be the one the previous theme left behind.
    ~ThemeScope() { QApplication::setPalette(saved); }
    // A copy would set the saved palette a second time, at a moment when another theme may be in
    // force.
    ThemeScope(const ThemeScope&) = delete;
    ThemeScope& operator=(const ThemeScope&) = delete;

  private:
    QPalette saved;
};

// Contents that between them show every text of the panel: each status colour in the used
// cells, the action line, the error and the hint.
std::vector<PanelContent> everyText() {
    std::vector<PanelContent> contents;
    const Status statuses[] = {Status::ok, Status::approachSoft, Status::soft, Status::approachHard,
                               Status::hard};
    for (Status status : statuses) {
        Quota quota = testing::pastSoftLimit();
        // Only the status changes from one report to the next. Both quotas get it, so each colour
        // appears in both of the used cells, and the sample must contain both for the pointers to
        // be valid.
        quota.space->status = quota.objects->status = std::string(rawValue(status));
        contents.push_back(renderReport(quota, en));
    }
    // The two failures bring in the texts that a report does not show, which makes seven contents
    // in all.
    contents.push_back(
        renderFailure(QuotaError::of(QuotaError::Kind::unauthorized), "files.example.org"));
    contents.push_back(
        renderFailure(QuotaError::of(QuotaError::Kind::notConfigured), "files.example.org"));
    return contents;
}

// The text colour comes from the widget's own palette and role, so a colour set on a single label
// counts. The background is the caller's choice, since labels, fields and buttons are painted on
// different roles.
double textContrast(const QWidget& widget, QPalette::ColorRole background) {
    const QPalette& colors = widget.palette();
    return contrastRatio(colors.color(widget.foregroundRole()), colors.color(background));
}

TEST(ThemeReadability, TheDesktopsThemeIsTheOneAskedFor) {
    if (qEnvironmentVariableIsEmpty("LARCHWELL_DESKTOP_THEME_DARK"))
        GTEST_SKIP() << "runs under in-desktop-theme";
    EXPECT_TRUE(isDark(QApplication::palette()))
        << "the platform theme gave a light window: "
        << QApplication::palette().color(QPalette::Window).name().toStdString();
}

TEST(ThemeReadability, EveryPanelTextReadsInEveryTheme) {
    for (const Theme& theme : themes) {
        // Must come before the panel: the panel then picks up the theme when it is built, and is
        // destroyed before the old palette returns.
        const ThemeScope scope(theme.palette());
        PanelView panel;
        const QColor window = panel.palette().color(QPalette::Window);
        for (const PanelContent& content : everyText()) {
            // One panel takes all contents in turn, as it does in use, so a colour left over from
            // the previous content would be caught as well.
            panel.apply(content);
            for (const QLabel* label : panel.findChildren<QLabel*>()) {
                // The panel is never shown, so isVisible() would be false for each label and the
                // test would check nothing. isVisibleTo() asks whether the label would appear if
                // the panel did.
                if (label->text().isEmpty() || !label->isVisibleTo(&panel))
                    continue;
                EXPECT_GE(textContrast(*label, QPalette::Window), minimumTextContrast)
                    << theme.name << ": \"" << label->text().toStdString() << "\" in "
                    << label->palette().color(label->foregroundRole()).name().toStdString()
                    << " on " << window.name().toStdString();
            }
        }
        // The buttons' pictograms are drawn in the secondary colour.
        for (const auto* button : panel.findChildren<PressFeedbackButton*>()) {
            const QImage icon = button->icon().pixmap(QSize(26, 26)).toImage();
            // Smoothed edges are partly transparent and would understate the colour, so the search
            // keeps the pixel with the highest alpha as the pictogram's true colour.
            QColor strongest(Qt::transparent);
            for (int y = 0; y < icon.height(); ++y)
                for (int x = 0; x < icon.width(); ++x)
                    if (icon.pixelColor(x, y).alpha() > strongest.alpha())
                        strongest = icon.pixelColor(x, y);
            // The contrast is to be that of the full colour, so whatever transparency is left is
            // removed.
            strongest.setAlpha(255);
            EXPECT_GE(contrastRatio(strongest, window), minimumTextContrast)
                << theme.name << ": " << button->objectName().toStdString();
        }
    }
}

TEST(ThemeReadability, EveryPreferencesTextReadsInEveryTheme) {
    const testing::ScopedSettingsStore settings(std::make_shared<testing::FakeUserDefaults>());
    Settings::registerDefaults();
    for (const Theme& theme : themes) {
        // The scope comes before the controller for the same reason as with the panel, and the
        // settings outlive both.
        const ThemeScope scope(theme.palette());
        PreferencesWindowController controller({},
                                               std::make_shared<testing::FakeSecureItemStore>());
        const QWidget* window = controller.window();
        for (const QLabel* label : window->findChildren<QLabel*>())
            EXPECT_GE(textContrast(*label, QPalette::Window), minimumTextContrast)
                << theme.name << ": " << label->text().toStdString();
        // Fields and buttons paint their own backgrounds, so their texts are measured against Base
        // and Button and not against the window.
        for (const QLineEdit* field : window->findChildren<QLineEdit*>())
            EXPECT_GE(textContrast(*field, QPalette::Base), minimumTextContrast)
                << theme.name << ": " << field->objectName().toStdString();
        for (const QPushButton* button : window->findChildren<QPushButton*>())
            EXPECT_GE(textContrast(*button, QPalette::Button), minimumTextContrast)
                << theme.name << ": " << button->text().toStdString();
    }
}

TEST(ThemeReadability, TheRingsTrackShowsOnLightAndDarkWindows) {
    constexpr int side = 116;
    for (const Theme& theme : themes) {
        const ThemeScope scope(theme.palette());
        GaugeView gauge(side);
        // The strong blue belongs to the arc, and at 0 no arc is drawn, so it cannot be mistaken
        // for the track below.
        gauge.update(0, "of soft limit", QColor(0, 0, 255));
        const QImage image = gauge.grab().toImage();
        // The ring does not reach into the corners of its square, so this pixel shows the plain
        // background.
        const QColor background = image.pixelColor(1, 1);
        // The top of the ring: track only, the arc being empty.
        const QColor track = image.pixelColor(side / 2, static_cast<int>(side * 0.055) + 1);
        // For a side of 116 the track is sampled at (58, 7): 116 * 0.055 is 6.38, cut to 6, and
        // one more pixel steps off the ring's smoothed edge.
        EXPECT_GE(contrastRatio(track, background), 1.25)
            << theme.name << ": track " << track.name().toStdString() << " on "
            << background.name().toStdString();
    }
}

// The tables are read from the source tree, so a new translation is covered without being added to
// a list.
std::filesystem::path resources() {
    return std::filesystem::path(LARCHWELL_SOURCE_DIR) / "resources";
}

TEST(ThemeReadability, EveryShippedCaptionFitsInsideTheRing) {
    int tables = 0;
    for (const auto& entry : std::filesystem::directory_iterator(resources())) {
        const auto path = entry.path() / "Localizable.strings";
        if (entry.path().extension() != ".lproj" || !std::filesystem::exists(path))
            continue;
        // Counted because a folder without tables would otherwise pass with nothing checked.
        ++tables;
        std::ifstream file(path, std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        const StringsTable table = parseStringsTable(bytes.str());
        const std::string language = entry.path().stem().string();
        for (const char* key : {"usage.of_hard", "usage.of_nagging"}) {
            const auto caption = table.entries.find(key);
            // A table without the key ends the test here, since the iterator could not be used
            // below.
            ASSERT_NE(caption, table.entries.end()) << language << " " << key;
            GaugeView gauge(116);
            gauge.update(150, caption->second, QColor(0, 0, 255));
            // Places the label without showing the gauge; before this its geometry would not fit
            // the new caption.
            gauge.layout()->activate();
            const auto* label = gauge.findChild<QLabel*>(QStringLiteral("capLabel"));
            const QFontMetrics metrics(label->font());
            int width = 0;
            // The caption may have been broken into two lines, and the wider one decides whether
            // the text fits.
            for (const QString& part : label->text().split(u'\n'))
                width = std::max(width, metrics.horizontalAdvance(part));
            const QRect line = label->geometry();
            // The text is centred in the label, so it is narrower than the label's own rectangle.
            // center() names a pixel and the half moves to its middle: with a centre of 50 and a
            // text 60 wide, the left edge is 50.5 - 30 = 20.5.
            const double left = line.center().x() + 0.5 - width / 2.0;
            const QPointF corners[] = {{left, double(line.top())},
                                       {left + width, double(line.top())},
                                       {left, line.bottom() + 1.0},
                                       {left + width, line.bottom() + 1.0}};
            for (const QPointF& corner : corners) {
                // A circle has no dents, so once the four corners lie within the inner radius the
                // whole rectangle of text does. bottom() is the last row, hence the 1.0 added
                // above to reach its lower edge.
                const QPointF offset = corner - gauge.ringCentre();
                EXPECT_LE(std::hypot(offset.x(), offset.y()), gauge.innerRadius())
                    << language << " " << key << ": \"" << label->text().toStdString() << "\"";
            }
            EXPECT_GE(label->font().pixelSize(), GaugeView::minimumCaptionPixels);
            EXPECT_EQ(gauge.caption().toStdString(), caption->second) << "kept whole";
            EXPECT_FALSE(label->text().endsWith(QChar(0x2026)))
                << language << " " << key << ": a shipped caption is shown whole";
        }
    }
    EXPECT_GE(tables, 3);
}

TEST(ThemeReadability, ACaptionTooWideShrinksThenTakesTwoLinesThenIsElided) {
    GaugeView gauge(116);
    const auto* label = gauge.findChild<QLabel*>(QStringLiteral("capLabel"));
    // Read before the first caption is set, as the size that no caption may exceed later.
    const int normal = label->font().pixelSize();
    struct Case {
        std::string caption;
        int lines;
        bool elided;
    };
    // The captions grow, one for each stage: one line, two lines, and a text too long even for
    // two, which goes back to a single line with an ellipsis.
    const Case cases[] = {
        {"of soft limit", 1, false},
        {"of the hard limit set", 2, false},
        {"of the hard limit agreed with the computing centre for this account", 1, true},
    };
    for (const Case& c : cases) {
        gauge.update(50, c.caption, QColor(0, 0, 255));
        // The label breaks its text with explicit newlines, so one newline means two lines.
        EXPECT_EQ(label->text().count(u'\n') + 1, c.lines) << c.caption;
        EXPECT_EQ(label->text().endsWith(QChar(0x2026)), c.elided) << c.caption;
        EXPECT_GE(label->font().pixelSize(), GaugeView::minimumCaptionPixels);
        EXPECT_LE(label->font().pixelSize(), normal);
        // Cutting the text is the last resort, so an elided caption must already be at the
        // smallest size.
        if (c.elided) {
            EXPECT_EQ(label->font().pixelSize(), GaugeView::minimumCaptionPixels);
        }
        // The gauge still returns the full text when the label shows a shortened or broken one.
        EXPECT_EQ(gauge.caption().toStdString(), c.caption);
    }
}

} // namespace
} // namespace larchwell
