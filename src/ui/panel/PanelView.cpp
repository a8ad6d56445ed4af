/*
 * Builds the panel's widgets once, then updates their texts, visibility and colours in place. The
 * constructor makes the header, gauges, table and message lines, stacks them in one column and
 * fills them with the initial content. Later data comes in through apply, setErrorLine, setHistory
 * and setTrashLine, while button clicks go out through the view's own click members. The last
 * content is kept, so that a palette change can work out every colour again without new data. Once
 * texts or visibility have changed, fittingSize or fitWithin tells how large the panel wants to
 * be.
 */
#include "PanelView.h"

#include "GaugeView.h"
#include "LimitsTable.h"
#include "Localization.h"
#include "PanelAccessibility.h"
#include "PanelColors.h"
#include "PanelIcons.h"
#include "PressFeedbackButton.h"
#include "UsageChart.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <array>
#include <utility>

namespace larchwell {

namespace {

constexpr int gaugeSize = 116;
constexpr int margin = 18;
constexpr int outerSpacing = 10;
constexpr int headerSpacing = 4;
// The whole distance from title to first button: the layout already adds headerSpacing, so
// buildHeader inserts only the remaining 6.
constexpr int afterTitleSpacing = 10;
constexpr int gaugesSpacing = 20;
constexpr int titledGaugeSpacing = 4;
constexpr int gridRowSpacing = 6;
constexpr int gridColumnSpacing = 16;
constexpr int gridMinimumWidth = 300;
constexpr int headerRowPadding = 6;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Sizes are device-independent pixels, like every other length of the panel.
QFont panelFont(const QWidget* widget, int pixels, bool bold) {
    QFont font = widget->font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Every text is shown as it is: names and server messages must never be read as markup.
template <typename Label = QLabel>
Label* makeLabel(QWidget* parent, const QString& text, int pixels, bool bold,
                 const char* objectName = nullptr) {
    auto* label = new Label(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(panelFont(parent, pixels, bold));
    if (objectName)
        label->setObjectName(QString::fromLatin1(objectName));
    return label;
}

// A label that gives up its tail to an ellipsis when it gets less than its full width.
class ElidingLabel final : public QLabel {
  public:
    using QLabel::QLabel;

    // Lets the layout shrink the label to the width of a single ellipsis; the inherited minimum
    // would hold the panel as wide as the text. The height is left alone.
    QSize minimumSizeHint() const override {
        QSize size = QLabel::minimumSizeHint();
        size.setWidth(fontMetrics().horizontalAdvance(QChar(0x2026)));
        return size;
    }

  protected:
    // Eliding happens at each paint, for the width at hand, and text() keeps the full string.
    // Drawing through the style with the foreground role makes setTextColor work here as on a
    // plain label.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
        style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(),
                              shown, foregroundRole());
    }
};

// Wrapping lines are as wide as the table and grow downwards; their own width preference
// must not widen the panel.
QLabel* wrapLabel(QWidget* parent, const char* objectName) {
    QLabel* label = makeLabel(parent, {}, 11, false, objectName);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Makes the outer layout ask for the height at the real width, on which fittingSize relies for
    // wrapped messages.
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    // Starts hidden and empty, so it takes no room until a message makes it visible.
    label->hide();
    return label;
}

// The translated text serves as both tooltip and accessible name. The icon is not set here but in
// applyFixedColors, since its tint depends on the palette.
PressFeedbackButton* iconButton(QWidget* parent, const char* key, const char* objectName) {
    auto* button = new PressFeedbackButton(parent);
    const QString text = qs(L(key));
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setObjectName(QString::fromLatin1(objectName));
    return button;
}

} // namespace

PanelView::PanelView(QWidget* parent) : QWidget(parent) {
    // Comes before any child widget is made, so no child can be asked for its accessible interface
    // earlier.
    installPanelAccessibility();
    QHBoxLayout* header = buildHeader();
    QHBoxLayout* gauges = buildGauges();
    auto* separator = new QFrame(this);
    separator->setObjectName(QStringLiteral("separator"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);

    forecastLabel = wrapLabel(this, "forecastLabel");
    chart = new UsageChart(this);
    chart->setObjectName(QStringLiteral("usageChart"));
    // Stays hidden until setHistory brings a chart.
    chart->hide();
    buildTable();
    trashRow = buildTrashRow();
    errorLabel = wrapLabel(this, "errorLabel");
    credLabel = wrapLabel(this, "credLabel");

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(margin, margin, margin, margin);
    outer->setSpacing(outerSpacing);
    outer->addLayout(header);
    outer->addLayout(gauges);
    outer->addWidget(forecastLabel);
    outer->addWidget(chart);
    outer->addWidget(separator);
    outer->addWidget(grid);
    outer->addWidget(trashRow);
    outer->addWidget(errorLabel);
    outer->addWidget(credLabel);

    // Both calls write to the labels, gauges and buttons made above, so they must stay behind the
    // building steps.
    applyFixedColors();
    apply(initialContent());
}

// The title and the three buttons.
QHBoxLayout* PanelView::buildHeader() {
    titleLabel = makeLabel<ElidingLabel>(this, {}, 13, true, "titleLabel");
    // Together with the stretch of 1 below, this gives the title all spare width and keeps the
    // buttons at the right end.
    titleLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    refreshButton = iconButton(this, "button.refresh", "refreshButton");
    preferencesButton = iconButton(this, "button.preferences", "preferencesButton");
    quitButton = iconButton(this, "button.quit", "quitButton");
    connect(refreshButton, &QToolButton::clicked, this, &PanelView::refreshClicked);
    connect(preferencesButton, &QToolButton::clicked, this, &PanelView::preferencesClicked);
    connect(quitButton, &QToolButton::clicked, this, &PanelView::quitClicked);

    auto* header = new QHBoxLayout;
    header->setSpacing(headerSpacing);
    header->addWidget(titleLabel, 1);
    header->addSpacing(afterTitleSpacing - headerSpacing);
    for (QWidget* button : {refreshButton, preferencesButton, quitButton})
        header->addWidget(button, 0, Qt::AlignVCenter);

    return header;
}

// The two ring gauges, each under its caption.
QHBoxLayout* PanelView::buildGauges() {
    // Made without a parent; titledGauge puts each into the layout of its box, which makes the box
    // the owner.
    spaceGauge = new GaugeView(gaugeSize);
    filesGauge = new GaugeView(gaugeSize);
    spaceGauge->setObjectName(QStringLiteral("spaceGauge"));
    filesGauge->setObjectName(QStringLiteral("filesGauge"));
    const auto titledGauge = [this](GaugeView* gauge, const char* key) {
        auto* box = new QWidget(this);
        auto* stack = new QVBoxLayout(box);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(titledGaugeSpacing);
        QLabel* caption = makeLabel(box, qs(L(key)), 11, true);
        caption->setAlignment(Qt::AlignCenter);
        // The gauge carries the title itself: a screen reader names the value it reads.
        gauge->setAccessibleName(caption->text());
        // Everything in this list gets the secondary colour from applyFixedColors, at the start
        // and after each palette change.
        secondaryLabels.append(caption);
        stack->addWidget(caption);
        stack->addWidget(gauge, 0, Qt::AlignHCenter);
        return box;
    };
    auto* gauges = new QHBoxLayout;
    gauges->setSpacing(gaugesSpacing);
    // Equal stretch gives both halves the same share of the spare width, whatever the length of
    // their captions.
    gauges->addWidget(titledGauge(spaceGauge, "gauge.space"), 1);
    gauges->addWidget(titledGauge(filesGauge, "gauge.files"), 1);

    return gauges;
}

// The limits table: the action row, the headings, a row of figures per resource.
void PanelView::buildTable() {
    // Shown in the figure cells and the action value until content is applied.
    const QString dash = QString::fromUtf8(noValue);
    grid = new LimitsTable(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setMinimumWidth(gridMinimumWidth);
    // The layout belongs to the table; the pointer is kept because fittingSize has to activate it
    // before the outer layout.
    gridLayout = grid->grid();
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setVerticalSpacing(gridRowSpacing);
    gridLayout->setHorizontalSpacing(gridColumnSpacing);
    // Spare width goes to the names, so the figures stay under their headings.
    gridLayout->setColumnStretch(0, 1);
    const auto place = [this](QWidget* widget, int row, int column) {
        gridLayout->addWidget(widget, row, column,
                              (column == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    };

    actionLabel = makeLabel(grid, qs(L("table.action_required")), 12, false, "actionLabel");
    secondaryLabels.append(actionLabel);
    actionValue = makeLabel(grid, dash, 12, false, "actionValue");
    place(actionLabel, 0, 0);
    // Spans columns 1 and 2, as the text may be longer than a figure; column 3 is left to the
    // button.
    gridLayout->addWidget(actionValue, 0, 1, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
    grid->setActionRow(actionLabel, actionValue);
    examineButton = new QPushButton(qs(L("button.examine")), grid);
    examineButton->setObjectName(QStringLiteral("examineButton"));
    examineButton->setFont(panelFont(this, 12, false));
    connect(examineButton, &QPushButton::clicked, this, &PanelView::examineClicked);
    place(examineButton, 0, 3);
    grid->setActionButton(examineButton);
    // These three form one row and are shown or hidden together by apply.
    actionLabel->hide();
    actionValue->hide();
    examineButton->hide();

    LimitsTable::Row headers{};
    int column = 0;
    for (const char* key : {"table.limit", "table.used", "table.nagging", "table.hard"}) {
        const QString text = qs(L(key));
        QLabel* heading = makeLabel(grid, text, 11, true);
        heading->setAlignment((text.isEmpty() ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        // Extra air above the headings, added to the grid's row spacing: 6 + 6 pixels below a
        // visible action row.
        heading->setContentsMargins(0, headerRowPadding, 0, 0);
        secondaryLabels.append(heading);
        headers[column] = heading;
        // The increment belongs in this last use of the column, after the heading has been stored
        // under the same index.
        place(heading, 1, column++);
    }
    grid->setHeaders(headers);

    // Takes the addresses of the label members, so that it can fill them in. Figures and object
    // names are paired by position, so both lists need the same length, and with the name in
    // column 0 there is room for three figures.
    const auto figureRow = [&](int row, const char* key, std::initializer_list<QLabel**> figures,
                               std::initializer_list<const char*> names) {
        QLabel* name = makeLabel(grid, qs(L(key)), 12, false);
        secondaryLabels.append(name);
        place(name, row, 0);
        // The resource's name takes index 0; the figures follow from 1, matching their grid
        // columns.
        LimitsTable::Row cells{name};
        int cellColumn = 1;
        auto cellName = names.begin();
        for (QLabel** cell : figures) {
            *cell = makeLabel(grid, dash, 12, false, *cellName++);
            (*cell)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            cells[cellColumn] = *cell;
            place(*cell, row, cellColumn++);
        }
        grid->addFigureRow(cells);
    };
    // Rows 0 and 1 are taken by the action row and the headings.
    figureRow(2, "gauge.space", {&spU, &spS, &spH}, {"spU", "spS", "spH"});
    figureRow(3, "gauge.files", {&flU, &flS, &flH}, {"flU", "flS", "flH"});
}

// The share's trash and its "Empty…": hidden until the trash holds more than a little.
QWidget* PanelView::buildTrashRow() {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("trashRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(gridColumnSpacing);
    trashLabel = makeLabel(row, {}, 12, false, "trashLabel");
    // The text takes the spare width, which pushes the button to the right edge.
    trashLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    secondaryLabels.append(trashLabel);
    emptyTrashButton = new QPushButton(qs(L("trash.empty")), row);
    emptyTrashButton->setObjectName(QStringLiteral("emptyTrashButton"));
    emptyTrashButton->setFont(panelFont(this, 12, false));
    // The button names what it empties for a screen reader that reads it alone.
    connect(emptyTrashButton, &QPushButton::clicked, this, &PanelView::emptyTrashClicked);
    layout->addWidget(trashLabel, 1);
    layout->addWidget(emptyTrashButton, 0, Qt::AlignVCenter);
    row->hide();
    return row;
}

// The trash line is not part of PanelContent, so apply leaves it as it was set here.
void PanelView::setTrashLine(const PanelTrashLine& line) {
    trashLabel->setText(qs(line.text));
    // Repeats the line as the button's description, so that a reader landing on the button also
    // hears what the text beside it says.
    emptyTrashButton->setAccessibleDescription(trashLabel->text());
    emptyTrashButton->setEnabled(line.emptyEnabled);
    trashRow->setVisible(line.visible);
}

void PanelView::apply(const PanelContent& next) {
    // Stored first, because cells() and applyContentColors read from the member and not from the
    // argument. The gauges, too, get their values only in the colour step at the end.
    content = next;
    titleLabel->setText(qs(content.heading));
    actionValue->setText(qs(content.actionText));
    actionLabel->setVisible(content.actionRowVisible);
    actionValue->setVisible(content.actionRowVisible);
    examineButton->setVisible(content.actionRowVisible);
    for (const auto& [label, cell] : cells())
        label->setText(qs(cell->text));
    setErrorLine(content.errorLine);
    credLabel->setText(qs(content.hintLine.text));
    credLabel->setVisible(content.hintLine.visible);
    applyContentColors();
}

// Pairs each figure label with its cell inside the stored content. The pointers lead into the
// member itself, so they are valid only while the view lives, and the labels must have been built
// by buildTable.
std::array<std::pair<QLabel*, const PanelCell*>, 6> PanelView::cells() const {
    return {{{spU, &content.spU},
             {spS, &content.spS},
             {spH, &content.spH},
             {flU, &content.flU},
             {flS, &content.flS},
             {flH, &content.flH}}};
}

void PanelView::setErrorLine(const PanelLine& line) {
    // Kept in the content so that a palette change recolours this line and not an older one. It
    // lasts until the next apply, which brings its own error line.
    content.errorLine = line;
    errorLabel->setText(qs(line.text));
    errorLabel->setVisible(line.visible);
    setTextColor(errorLabel, textColor(line.color, palette()));
}

void PanelView::setHistory(const HistoryContent& history) {
    forecastLabel->setText(qs(history.forecastLine));
    forecastLabel->setVisible(!history.forecastLine.empty());
    // Remembered apart from the chart's visibility, since fitWithin may hide a chart that still
    // has data.
    hasChart_ = history.chart.has_value();
    if (hasChart_)
        chart->setChart(*history.chart);
    // Also brings back a chart that fitWithin had hidden, so the size has to be fitted again after
    // this call.
    chart->setVisible(hasChart_);
}

void PanelView::setRefreshEnabled(bool enabled) {
    refreshButton->setEnabled(enabled);
}

void PanelView::focusFirstButton() {
    // Tried in the order they stand in the header: with refresh disabled, preferences gets the
    // focus. If all three are disabled, the focus stays where it is.
    for (QWidget* button :
         {static_cast<QWidget*>(refreshButton), static_cast<QWidget*>(preferencesButton),
          static_cast<QWidget*>(quitButton)}) {
        if (button->isEnabled()) {
            button->setFocus(Qt::PopupFocusReason);
            return;
        }
    }
}

QSize PanelView::fittingSize() const {
    // The table's own layout settles first, so the outer one sees its new size now rather
    // than after the next pass of the event loop.
    gridLayout->activate();
    layout()->activate();
    // The width is at least 336: the table's minimum of 300 and a margin of 18 on either side.
    const QSize hint = sizeHint();
    if (!hasHeightForWidth())
        return hint;
    // The hint's own height does not know how the messages wrap, so the height is asked for again
    // at the chosen width.
    return {hint.width(), heightForWidth(hint.width())};
}

QSize PanelView::fitWithin(const QSize& room) {
    // Undoes an earlier hiding first, so that the chart returns as soon as there is room for it.
    chart->setVisible(hasChart_);
    QSize size = fittingSize();
    // Too much in one direction is enough: a panel of 560 in a room 500 high loses its chart even
    // if the width fits. Nothing else is given up, so the size returned may still exceed the room.
    if (hasChart_ && (size.width() > room.width() || size.height() > room.height())) {
        chart->hide();
        size = fittingSize();
    }
    return size;
}

void PanelView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Sent when the desktop theme changes, for example. setTextColor changes only the labels'
    // palettes, which does not send this event back to the view, so there is no loop.
    if (event->type() == QEvent::PaletteChange) {
        applyFixedColors();
        applyContentColors();
    }
}

// The colours of the fixed texts and the buttons' tint.
void PanelView::applyFixedColors() {
    // The view's own palette is the source, as the labels' palettes already carry the colours set
    // on them earlier.
    const QPalette& colors = palette();
    const QColor secondary = secondaryLabelColor(colors);
    // The const view keeps the loop from detaching the shared list.
    for (QLabel* label : std::as_const(secondaryLabels))
        setTextColor(label, secondary);
    setTextColor(forecastLabel, textColor(PanelColor::semantic(PanelColor::Kind::label), colors));
    setTextColor(titleLabel, textColor(PanelColor::semantic(PanelColor::Kind::label), colors));
    setTextColor(actionValue,
                 textColor(PanelColor::semantic(PanelColor::Kind::systemOrange), colors));
    // The tint is fixed inside an icon, so each change of palette needs new ones.
    refreshButton->setIcon(panelIcon(PanelIcon::refresh, secondary));
    preferencesButton->setIcon(panelIcon(PanelIcon::preferences, secondary));
    quitButton->setIcon(panelIcon(PanelIcon::quit, secondary));
}

// The colours the content chose; the gauges are updated here as a whole, since their ring
// colour may be a semantic one.
void PanelView::applyContentColors() {
    const QPalette& colors = palette();
    const std::pair<GaugeView*, const GaugeContent*> gauges[] = {{spaceGauge, &content.spaceGauge},
                                                                 {filesGauge, &content.filesGauge}};
    // The ring takes its colour unchanged, while the texts below go through textColor, which may
    // darken or lighten them until they read on the window.
    for (const auto& [gauge, values] : gauges)
        gauge->update(values->percent, values->caption, toQColor(values->ringColor, colors));
    for (const auto& [label, cell] : cells())
        setTextColor(label, textColor(cell->color, colors));
    setTextColor(errorLabel, textColor(content.errorLine.color, colors));
    setTextColor(credLabel, textColor(content.hintLine.color, colors));
}

} // namespace larchwell
