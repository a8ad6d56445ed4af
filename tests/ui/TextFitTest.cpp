// Every text of the panel and the preferences window has the room it needs after layout: none
// is clipped or elided. Run once per shipped table (see tests/CMakeLists.txt), each in a process
// whose language is that table's, as the texts are chosen once per process.

#include "FakeSecureItemStore.h"
#include "FakeUserDefaults.h"
#include "ForecastText.h"
#include "Localization.h"
#include "PanelContent.h"
#include "PanelView.h"
#include "PreferencesWindowController.h"
#include "SampleReports.h"
#include "ScopedSettingsStore.h"
#include "Settings.h"
#include "StringsTable.h"
#include "TrashLine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTextLayout>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace larchwell {
namespace {

std::string describe(const QWidget& widget, const QString& text) {
    return widget.objectName().toStdString() + " \"" + text.toStdString() + "\"";
}

// Whether a wrapping text, broken where the language allows, keeps every line within `width`:
// a word longer than the line would be cut off at the label's edge.
bool wrapsWithin(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    bool fits = true;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        fits = fits && line.naturalTextWidth() <= width;
    }
    layout.endLayout();
    return fits;
}

// Every shown label and button inside `window`, as laid out now, has the room its text takes.
void expectEveryTextFits(const QWidget& window, const std::string& state) {
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text().isEmpty() || !label->isVisibleTo(&window))
            continue;
        const QRect room = label->contentsRect();
        if (label->wordWrap()) {
            EXPECT_TRUE(wrapsWithin(label->text(), label->font(), room.width()))
                << state << ": " << describe(*label, label->text()) << " overflows " << room.width()
                << " px";
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << state << ": " << describe(*label, label->text()) << " is cut off below";
            continue;
        }
        const QFontMetrics metrics(label->font());
        const QStringList lines = label->text().split(u'\n');
        int width = 0;
        for (const QString& line : lines)
            width = std::max(width, metrics.horizontalAdvance(line));
        EXPECT_LE(width, room.width()) << state << ": " << describe(*label, label->text());
        EXPECT_LE(metrics.height() * lines.size(), room.height())
            << state << ": " << describe(*label, label->text());
    }
    // A field lower than it asks for cuts its typed text off.
    for (const QLineEdit* field : window.findChildren<QLineEdit*>()) {
        if (field->isVisibleTo(&window)) {
            EXPECT_GE(field->height(), field->minimumSizeHint().height())
                << state << ": " << field->objectName().toStdString();
        }
    }
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (button->text().isEmpty() || !button->isVisibleTo(&window))
            continue;
        const QSize needed = button->sizeHint();
        EXPECT_GE(button->width(), needed.width())
            << state << ": " << describe(*button, button->text()) << " needs " << needed.width()
            << " px";
        EXPECT_GE(button->height(), needed.height())
            << state << ": " << describe(*button, button->text());
    }
}

// The windows' direction as the program sets it from the texts' language.
class TextsDirection {
  public:
    TextsDirection() {
        QApplication::setLayoutDirection(textsRunRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    }
    ~TextsDirection() { QApplication::setLayoutDirection(Qt::LeftToRight); }
    TextsDirection(const TextsDirection&) = delete;
    TextsDirection& operator=(const TextsDirection&) = delete;
};

struct PanelState {
    std::string name;
    std::function<void(PanelView&)> show;
};

// States that between them show every text of the panel at its longest: both actions, the
// trash's lines, the forecast in each unit, every error line and hint.
std::vector<PanelState> panelStates(const Locale& locale) {
    Quota bothPast = testing::pastSoftLimit();
    bothPast.objects->status = std::string(rawValue(Status::hard));
    const auto report = [locale](Quota quota) {
        return [quota, locale](PanelView& panel) { panel.apply(renderReport(quota, locale)); };
    };
    std::vector<PanelState> states = {
        {"a report past both limits", report(bothPast)},
        {"a report past the soft limit of space", report(testing::pastSoftLimit())},
        {"a report within the limits", report(testing::bothDimensions())},
    };
    const PanelTrashLine trashLines[] = {
        trashLine({true, 3'200'000'000, 40'000, true}, 1e9, locale),
        trashLine({true, 3'200'000'000, 40'000, false}, 1e9, locale),
        emptyingLine(12'345, 40'000, locale),
        emptyingFailedLine(),
    };
    for (const PanelTrashLine& line : trashLines)
        states.push_back({"the trash line " + line.text, [=](PanelView& panel) {
                              panel.apply(renderReport(bothPast, locale));
                              panel.setTrashLine(line);
                          }});
    for (double days : {3.0, 30.0, 200.0})
        for (const Forecast& forecast :
             {Forecast{HistoryDimension::space, ForecastLimit::soft, days},
              Forecast{HistoryDimension::files, ForecastLimit::hard, days}}) {
            const std::string line = forecastLine(forecast);
            states.push_back({"the forecast " + line, [=](PanelView& panel) {
                                  panel.apply(renderReport(bothPast, locale));
                                  panel.setHistory({forecast, line, std::nullopt});
                              }});
        }
    for (int kind = 0; kind < static_cast<int>(QuotaError::Kind::cancelled); ++kind) {
        const QuotaError error = QuotaError::of(static_cast<QuotaError::Kind>(kind));
        states.push_back({"the failure " + error.description(), [error](PanelView& panel) {
                              panel.apply(renderFailure(error, "files.example.org"));
                          }});
    }
    for (const PanelLine& line : {offlineNotice(), examineFailedNotice()})
        states.push_back({"the notice " + line.text, [=](PanelView& panel) {
                              panel.apply(renderReport(bothPast, locale));
                              panel.setErrorLine(line);
                          }});
    return states;
}

TEST(TextFit, EveryPanelTextFitsItsPlace) {
    const TextsDirection direction;
    for (const PanelState& state : panelStates(currentLocale())) {
        PanelView panel;
        state.show(panel);
        // As the popover sizes it: the size the content asks for.
        panel.resize(panel.fittingSize());
        panel.show(); // offscreen: the layouts place every child
        QApplication::processEvents();
        expectEveryTextFits(panel, state.name);
    }
}

TEST(TextFit, EveryPreferencesTextFitsItsPlace) {
    const TextsDirection direction;
    const testing::ScopedSettingsStore settings(std::make_shared<testing::FakeUserDefaults>());
    Settings::registerDefaults();
    PreferencesWindowController controller({}, std::make_shared<testing::FakeSecureItemStore>());
    controller.showWindow();
    QApplication::processEvents();
    expectEveryTextFits(*controller.window(), "the preferences window");
    controller.close();
}

// The run per table speaks that table: a fallback to English would pass the checks above
// without showing a single text of the table.
TEST(TextFit, TheTextsAreThoseOfTheTableAskedFor) {
    const char* language = std::getenv("LARCHWELL_FIT_TABLE");
    if (language == nullptr)
        GTEST_SKIP() << "runs once per table, with LARCHWELL_FIT_TABLE naming it";
    std::ifstream file(std::filesystem::path(LARCHWELL_SOURCE_DIR) / "resources" /
                           (std::string(language) + ".lproj") / "Localizable.strings",
                       std::ios::binary);
    ASSERT_TRUE(file) << language;
    std::stringstream bytes;
    bytes << file.rdbuf();
    const StringsTable table = parseStringsTable(bytes.str());
    ASSERT_FALSE(table.entries.empty()) << language;
    for (const auto& [key, text] : table.entries)
        EXPECT_EQ(L(key), text) << language << " " << key;
}

} // namespace
} // namespace larchwell
