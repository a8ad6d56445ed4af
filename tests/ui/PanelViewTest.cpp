/*
 * Drives a PanelView with content from renderReport and renderFailure and reads the result back
 * from its child widgets, found by object name. The fixture's expectShows compares the labels with
 * the PanelContent that was applied; the tests add what the content alone does not prove, such as
 * gauge texts, colours, sizes, clicks and a changed palette. The mirror test stands apart: it
 * builds and shows its own panel once per layout direction and compares the two.
 */
#include "PanelView.h"

#include "Localization.h"
#include "PanelColors.h"
#include "PressFeedbackButton.h"
#include "SampleReports.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace larchwell {
namespace {

const Locale en{"en_US"};

using testing::bothDimensions;
using testing::dimension;
using testing::pastSoftLimit;

class PanelViewTest : public ::testing::Test {
  protected:
    // A wrong name fails the test but does not stop it, and the callers here use the pointer at
    // once, so the name has to exist in the panel with type T.
    template <typename T = QLabel> T* child(const char* name) const {
        T* found = panel.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    std::string text(const char* name) const { return child(name)->text().toStdString(); }
    // Both gauges have labels of the same names, so the search starts from the gauge and not from
    // the panel.
    std::string gaugeText(const char* gauge, const char* label) const {
        return child<QWidget>(gauge)
            ->findChild<QLabel*>(QString::fromLatin1(label))
            ->text()
            .toStdString();
    }
    // Shown once the panel is; the panel itself is never shown in these tests.
    bool shown(const char* name) const { return child<QWidget>(name)->isVisibleTo(&panel); }
    std::string textColor(const char* name) const {
        return hex(child(name)->palette().color(QPalette::WindowText));
    }
    // With alpha, so two colours that differ only in opacity do not compare equal.
    static std::string hex(const QColor& color) {
        return color.name(QColor::HexArgb).toStdString();
    }

    // Every text of the panel's value widgets, as PanelContent decided it.
    void expectShows(const PanelContent& content) const {
        // Points into content instead of copying; a new value widget needs its line here to be
        // covered by the tests that call this.
        const std::map<const char*, const std::string*> values = {
            {"titleLabel", &content.heading},     {"spU", &content.spU.text},
            {"spS", &content.spS.text},           {"spH", &content.spH.text},
            {"flU", &content.flU.text},           {"flS", &content.flS.text},
            {"flH", &content.flH.text},           {"errorLabel", &content.errorLine.text},
            {"credLabel", &content.hintLine.text}};
        for (const auto& [name, value] : values)
            EXPECT_EQ(text(name), *value) << name;
        EXPECT_EQ(shown("actionLabel"), content.actionRowVisible);
        EXPECT_EQ(shown("actionValue"), content.actionRowVisible);
        // The action text counts only while its row is visible; a hidden row may hold anything.
        if (content.actionRowVisible) {
            EXPECT_EQ(text("actionValue"), content.actionText);
        }
        EXPECT_EQ(shown("errorLabel"), content.errorLine.visible);
        EXPECT_EQ(shown("credLabel"), content.hintLine.visible);
    }

    // Built anew for each test, as the fixture is, so no content carries over from one test to
    // another.
    PanelView panel;
};

TEST_F(PanelViewTest, StartsWithTheHeadingAndDashesOnly) {
    expectShows(initialContent());
    EXPECT_EQ(text("titleLabel"), L("title.home"));
    EXPECT_EQ(text("spU"), "\u2013");
    EXPECT_EQ(gaugeText("spaceGauge", "pctLabel"), "\u2013");
    EXPECT_FALSE(shown("actionValue"));
}

TEST_F(PanelViewTest, ShowsAReportInGaugesAndTable) {
    const PanelContent content = renderReport(bothDimensions(), en);
    panel.apply(content);

    expectShows(content);
    // The name stands between U+2068 and U+2069, a directional isolate, so a right-to-left name
    // cannot reorder the words around it.
    EXPECT_EQ(text("titleLabel"), L("title.home.user", "\u2068alice\u2069"));
    EXPECT_EQ(gaugeText("spaceGauge", "pctLabel"), formatPercent(42, currentLocale()));
    EXPECT_EQ(gaugeText("spaceGauge", "capLabel"), L("usage.of_nagging"));
    EXPECT_EQ(gaugeText("filesGauge", "pctLabel"), formatPercent(91, currentLocale()));
    // Qualified because the fixture's own textColor hides the free function. The expected colour
    // is worked out against the panel's palette, as the status colour is adapted to it.
    EXPECT_EQ(textColor("spU"),
              hex(larchwell::textColor(PanelColor::of(Status::ok), panel.palette())));
    EXPECT_EQ(textColor("flU"),
              hex(larchwell::textColor(PanelColor::of(Status::approachSoft), panel.palette())));
    // Only the usage figure takes the status colour; the hard limit beside it keeps the plain text
    // colour.
    EXPECT_EQ(textColor("flH"), hex(panel.palette().color(QPalette::WindowText)));
}

TEST_F(PanelViewTest, PastTheSoftLimitShowsTheActionRow) {
    const PanelContent content = renderReport(pastSoftLimit(), en);
    panel.apply(content);

    expectShows(content);
    EXPECT_TRUE(shown("actionValue"));
    EXPECT_EQ(text("actionValue"), L("action.free_space"));
    // Past the soft limit the caption measures against the hard limit, no longer against the
    // nagging one.
    EXPECT_EQ(gaugeText("spaceGauge", "capLabel"), L("usage.of_hard"));
}

TEST_F(PanelViewTest, AnErrorClearsTheReportAndAReportClearsTheError) {
    // Starts from the fullest state, with an action row and coloured figures, so that anything the
    // failure leaves behind shows up below.
    panel.apply(renderReport(pastSoftLimit(), en));
    const PanelContent failure =
        renderFailure(QuotaError::of(QuotaError::Kind::unauthorized), "files.example.org");
    panel.apply(failure);

    expectShows(failure);
    EXPECT_TRUE(shown("errorLabel"));
    EXPECT_TRUE(shown("credLabel"));
    EXPECT_FALSE(shown("actionValue"));
    EXPECT_EQ(text("titleLabel"), L("title.home"));
    EXPECT_EQ(gaugeText("filesGauge", "pctLabel"), "\u2013");
    // The status colour has to go with the figure, or the dash would still carry the old report's
    // colour.
    EXPECT_EQ(textColor("spU"), hex(panel.palette().color(QPalette::WindowText)));
    EXPECT_NE(textColor("errorLabel"), textColor("credLabel"));

    const PanelContent report = renderReport(bothDimensions(), en);
    panel.apply(report);
    expectShows(report);
}

TEST_F(PanelViewTest, TheErrorLineAloneCarriesTheOfflineNotice) {
    const PanelContent report = renderReport(bothDimensions(), en);
    panel.apply(report);
    panel.setErrorLine(offlineNotice());
    EXPECT_TRUE(shown("errorLabel"));
    EXPECT_EQ(text("errorLabel"), offlineNotice().text);
    // Setting the line alone leaves the last report's figures in place; the next apply replaces
    // the whole content and so removes the notice.
    EXPECT_EQ(text("spU"), report.spU.text);

    panel.apply(report);
    EXPECT_FALSE(shown("errorLabel"));
}

TEST_F(PanelViewTest, FitsItsContentWithLinesWrappedAtTheTableWidth) {
    panel.apply(renderReport(bothDimensions(), en));
    // A content width of 300 with 18 on either side, 336 in all, is the least the panel may take.
    EXPECT_GE(panel.fittingSize().width(), 300 + 2 * 18);

    // The two failures differ only in their detail, so any difference in size comes from the
    // wrapping.
    const auto failure = [](std::string detail) {
        return renderFailure(QuotaError::network(std::move(detail)), "files.example.org");
    };
    panel.apply(failure("refused"));
    const QSize oneLine = panel.fittingSize();
    std::string longDetail;
    // 40 times 5 characters make 200, far more than fits on one line at this width.
    for (int i = 0; i < 40; ++i)
        longDetail += "word ";
    panel.apply(failure(longDetail));
    const QSize wrapped = panel.fittingSize();

    // The same width shows that the long line wraps and does not stretch the panel; the height
    // then has to grow by at least two lines of text.
    EXPECT_EQ(wrapped.width(), oneLine.width());
    EXPECT_GE(wrapped.height(), oneLine.height() + 2 * child("errorLabel")->fontMetrics().height());

    // The longest action line widens the table, and the panel with it.
    Quota both = pastSoftLimit();
    both.objects = dimension(110'000, 100'000, 120'000, Status::hard);
    panel.apply(renderReport(both, en));
    // Both labels at their natural width, 16 between them and 18 on either side: the panel must be
    // at least 52 wider than the two texts together.
    const int actionRow = child("actionLabel")->sizeHint().width() + 16 +
                          child("actionValue")->sizeHint().width() + 2 * 18;
    EXPECT_GE(panel.fittingSize().width(), actionRow);
}

TEST_F(PanelViewTest, ButtonsAreLabelledAndReportTheirClicks) {
    // Object name to text key and panel signal; the one text serves as tooltip and as accessible
    // name, as the button shows an icon.
    const std::map<const char*, std::pair<const char*, void (PanelView::*)()>> buttons = {
        {"refreshButton", {"button.refresh", &PanelView::refreshClicked}},
        {"preferencesButton", {"button.preferences", &PanelView::preferencesClicked}},
        {"quitButton", {"button.quit", &PanelView::quitClicked}}};
    for (const auto& [name, expected] : buttons) {
        auto* button = child<PressFeedbackButton>(name);
        EXPECT_EQ(button->toolTip().toStdString(), L(expected.first));
        EXPECT_EQ(button->accessibleName().toStdString(), L(expected.first));
        EXPECT_FALSE(button->icon().pixmap(QSize(13, 13)).isNull());
        // Listens to the panel, not the button, so the forwarding is tested too. It has to exist
        // before the click, since it counts only what is emitted from then on.
        QSignalSpy clicks(&panel, expected.second);
        button->click();
        EXPECT_EQ(clicks.count(), 1) << name;
    }

    panel.setRefreshEnabled(false);
    EXPECT_FALSE(child<PressFeedbackButton>("refreshButton")->isEnabled());
    panel.setRefreshEnabled(true);
    EXPECT_TRUE(child<PressFeedbackButton>("refreshButton")->isEnabled());
}

TEST_F(PanelViewTest, ShowsAHostileUserNameOnOneLine) {
    panel.apply(renderReport(bothDimensions(), en));
    const int oneLine = child("titleLabel")->sizeHint().height();

    Quota quota = bothDimensions();
    // Line breaks of four kinds, a right-to-left override that would turn the rest of the name
    // around, and a length no title can hold.
    quota.user = "alice\r\nmallory\u2028\u2029evil\u202Etxt.exe" + std::string(500, 'x');
    panel.apply(renderReport(quota, en));

    const QString title = child("titleLabel")->text();
    EXPECT_EQ(child("titleLabel")->sizeHint().height(), oneLine) << title.toStdString();
    for (const char16_t unwanted : {u'\r', u'\n', u'\u2028', u'\u2029', u'\u202E'})
        EXPECT_FALSE(title.contains(QChar(unwanted))) << static_cast<int>(unwanted);
    // Each run of breaks becomes a single space: the carriage return with its line feed, and the
    // two Unicode separators.
    EXPECT_TRUE(title.contains(QStringLiteral("\u2068alice mallory evil")));
    // The ellipsis comes before the closing U+2069: cutting the finished title instead would lose
    // the mark and leave the isolate open.
    EXPECT_TRUE(title.endsWith(QStringLiteral("\u2026\u2069"))) << "capped, then isolated";
}

TEST_F(PanelViewTest, FollowsAThemeChangeAndShowsTextsAsTyped) {
    Quota quota = bothDimensions();
    // By default a QLabel guesses the format and would show this name in bold, without its tags.
    quota.user = "<b>alice</b>";
    panel.apply(renderReport(quota, en));

    QPalette dark = panel.palette();
    dark.setColor(QPalette::Window, QColor(0x24, 0x24, 0x24));
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::PlaceholderText, QColor(0x99, 0x99, 0x99));
    // Nothing is applied again after this, so the panel itself has to work out its colours anew
    // from the palette.
    panel.setPalette(dark);

    EXPECT_EQ(textColor("titleLabel"), "#ffeeeeee");
    EXPECT_EQ(textColor("spH"), "#ffeeeeee");
    // On a dark window the status colour reads as it is.
    EXPECT_EQ(textColor("spU"), hex(toQColor(color(Status::ok))));
    for (QLabel* label : panel.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
}

// Under a right-to-left language the panel is its mirror image: the title and the buttons, the
// two gauges and the table's columns change sides, and the figures read as they did.
TEST(PanelViewMirror, RightToLeftMirrorsThePlacesAndKeepsTheFigures) {
    // One locale for both runs, so the layout direction is all that differs between them.
    const Locale arabic{"ar_EG"};
    struct Placed {
        std::map<std::string, QRect> places;
        std::map<std::string, std::string> figures;
        int width = 0;
    };
    const char* placed[] = {"titleLabel",
                            "refreshButton",
                            "preferencesButton",
                            "quitButton",
                            "spaceGauge",
                            "filesGauge",
                            "spU",
                            "flH"};
    const char* figures[] = {"spU", "spS", "spH", "flU", "flS", "flH"};
    const auto layOut = [&](Qt::LayoutDirection direction) {
        // Set before the panel is built, so that it is laid out in this direction from the start.
        QApplication::setLayoutDirection(direction);
        PanelView panel;
        panel.apply(renderReport(bothDimensions(), arabic));
        panel.resize(panel.fittingSize());
        panel.show(); // offscreen: the layouts place every child
        QApplication::processEvents();
        Placed result;
        result.width = panel.width();
        for (const char* name : placed) {
            // The widgets may sit inside others, so their positions are mapped to the panel to be
            // comparable.
            const auto* widget = panel.findChild<QWidget*>(QString::fromLatin1(name));
            EXPECT_NE(widget, nullptr) << name;
            if (widget)
                result.places[name] = QRect(widget->mapTo(&panel, QPoint(0, 0)), widget->size());
        }
        for (const char* name : figures)
            result.figures[name] =
                panel.findChild<QLabel*>(QString::fromLatin1(name))->text().toStdString();
        return result;
    };
    const Placed ltr = layOut(Qt::LeftToRight);
    const Placed rtl = layOut(Qt::RightToLeft);
    // The direction belongs to the whole application and would reach later tests. It is put back
    // before the ASSERT below, which may leave the test early.
    QApplication::setLayoutDirection(Qt::LeftToRight);

    ASSERT_EQ(rtl.width, ltr.width);
    for (const char* name : placed) {
        const QRect& left = ltr.places.at(name);
        const QRect& right = rtl.places.at(name);
        // The distance from the left edge becomes the one from the right: in a panel 336 wide, a
        // widget at 18 that is 100 wide moves to 218.
        EXPECT_EQ(right.x(), ltr.width - left.x() - left.width()) << name;
        EXPECT_EQ(right.y(), left.y()) << name;
        EXPECT_EQ(right.size(), left.size()) << name;
    }
    // The formula above holds just as well with the two layouts swapped; these comparisons settle
    // which side is which.
    EXPECT_GT(rtl.places.at("titleLabel").x(), rtl.places.at("quitButton").x());
    EXPECT_GT(rtl.places.at("refreshButton").x(), rtl.places.at("quitButton").x());
    EXPECT_GT(rtl.places.at("spaceGauge").x(), rtl.places.at("filesGauge").x());
    EXPECT_EQ(rtl.figures, ltr.figures);
    // Arabic-Indic digits, the amount and its unit one left-to-right run.
    EXPECT_EQ(rtl.figures.at("spU"), formatBytes(bothDimensions().space->used, arabic));
    // A search from the end limited to position 0 is a test for the beginning: the left-to-right
    // isolate U+2066, then the Arabic-Indic digit three.
    EXPECT_EQ(rtl.figures.at("spU").rfind("\u2066\u0663", 0), 0u) << rtl.figures.at("spU");
}

} // namespace
} // namespace larchwell
