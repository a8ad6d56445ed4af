#pragma once
// The popover's content: heading with refresh, preferences and quit buttons, the space and
// files gauges, the forecast line and usage chart, the limits table with its action line, and
// the error and hint lines. It only shows what PanelContent and HistoryContent decided.

#include "HistoryContent.h"
#include "PanelContent.h"
#include "TrashLine.h"

#include <QWidget>
#include <array>
#include <utility>

class QGridLayout;
class QLabel;
class QPushButton;

class QHBoxLayout;

namespace larchwell {

class GaugeView;
class LimitsTable;
class PressFeedbackButton;
class UsageChart;

class PanelView final : public QWidget {
    Q_OBJECT

  public:
    // Built in its initial state: heading without a user, "–" everywhere, no lines shown.
    explicit PanelView(QWidget* parent = nullptr);

    // Shows every value of `content` but the status item's title and description.
    void apply(const PanelContent& content);
    // Rewrites the error line alone (the offline notice, or hiding it).
    void setErrorLine(const PanelLine& line);
    // The forecast line and the chart; empty content hides both.
    void setHistory(const HistoryContent& history);
    void setRefreshEnabled(bool enabled);
    // The share's trash under the table, with its "Empty…" button.
    void setTrashLine(const PanelTrashLine& line);
    // Gives the keyboard to the first button that takes it, as the popover opens.
    void focusFirstButton();

    // The size that shows everything, the wrapped lines included.
    QSize fittingSize() const;
    // The fitting size, made to fit `room` where it can: the chart gives way first, and comes
    // back once there is room for it.
    QSize fitWithin(const QSize& room);

  signals:
    void refreshClicked();
    void preferencesClicked();
    void quitClicked();
    void examineClicked();
    void emptyTrashClicked();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    // Colours come from the palette: they are set again whenever the theme changes.
    QHBoxLayout* buildHeader();
    QHBoxLayout* buildGauges();
    void buildTable();
    QWidget* buildTrashRow();
    void applyFixedColors();
    void applyContentColors();
    std::array<std::pair<QLabel*, const PanelCell*>, 6> cells() const;

    PanelContent content;

    QLabel* titleLabel;
    PressFeedbackButton* refreshButton;
    PressFeedbackButton* preferencesButton;
    PressFeedbackButton* quitButton;
    GaugeView* spaceGauge;
    GaugeView* filesGauge;
    LimitsTable* grid;
    QGridLayout* gridLayout;
    QLabel* actionLabel;
    QLabel* actionValue;
    QPushButton* examineButton;
    QWidget* trashRow;
    QLabel* trashLabel;
    QPushButton* emptyTrashButton;
    QLabel *spU, *spS, *spH;
    QLabel *flU, *flS, *flH;
    QLabel* forecastLabel;
    UsageChart* chart;
    bool hasChart_ = false;
    QLabel* errorLabel;
    QLabel* credLabel;
    // Captions, headers and row names: fixed texts in the secondary colour.
    QList<QLabel*> secondaryLabels;
};

} // namespace larchwell
