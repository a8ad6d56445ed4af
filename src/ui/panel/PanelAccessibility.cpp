/*
 * Lets screen readers find the popover and read its gauges, usage chart and limits table. Qt
 * passes an object to the factory at the end, which picks an adapter by the object's type and, for
 * a label, by its parent. The adapters store no figures or positions: they answer from the widget
 * as it is at that moment, so rows shown or hidden later need no bookkeeping. Table and cell
 * adapters take their row numbers from the same LimitsTable::rows(), which keeps the two sides in
 * agreement. Qt caches an interface once it is made, so the factory must be installed before the
 * first query.
 */
#include "PanelAccessibility.h"

#include "GaugeView.h"
#include "LimitsTable.h"
#include "PanelView.h"
#include "UsageChart.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>
#include <algorithm>
#include <mutex>

namespace larchwell {

namespace {

class GaugeAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit GaugeAccessible(GaugeView* gauge)
        : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}

    // The result is an untyped pointer, so the cast to the exact base matters: with two base
    // classes the value interface lies at another address than the widget interface, and a bare
    // `this` would be misread by the caller.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The texts inside the ring are the gauge's value and description, not children of it.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }

    QString text(QAccessible::Text type) const override {
        switch (type) {
        // The value's text keeps what the number cannot say: without a percentage currentValue()
        // is 0, while this text is the gauge's "–".
        case QAccessible::Value:
            return gauge() ? gauge()->percentText() : QString();
        case QAccessible::Description:
            return gauge() ? gauge()->caption() : QString();
        default:
            return QAccessibleWidget::text(type);
        }
    }

    QVariant currentValue() const override { return percent(); }
    void setCurrentValue(const QVariant&) override {}
    // A gauge may read beyond its limit, or below nothing.
    QVariant maximumValue() const override { return std::max(100.0, percent()); }
    // The range stretches to hold the current value: at 150 % it is 0 to 150, at 40 % it stays 0
    // to 100.
    QVariant minimumValue() const override { return std::min(0.0, percent()); }
    QVariant minimumStepSize() const override { return 0; }

  private:
    // Null while the gauge is being destroyed, when a screen reader may still ask.
    GaugeView* gauge() const { return qobject_cast<GaugeView*>(widget()); }
    double percent() const { return gauge() ? gauge()->percent().value_or(0) : 0; }
};

// The chart is a picture: its name says what it shows, and nothing inside it is a child.
class UsageChartAccessible final : public QAccessibleWidget {
  public:
    explicit UsageChartAccessible(UsageChart* chart)
        : QAccessibleWidget(chart, QAccessible::Chart) {}
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

// Only a label whose direct parent is the table counts as a cell; one placed inside a nested
// container would get null here, and so no cell interface.
LimitsTable* tableOf(const QLabel* label) {
    return label ? qobject_cast<LimitsTable*>(label->parentWidget()) : nullptr;
}

// Where a label sits among the table's rows: row, first column and the columns it spans.
struct CellPlace {
    // The defaults mean "not found"; callers test for a negative row or column before they index
    // with it.
    int row = -1;
    int column = -1;
    int extent = 0;
};

// A label that spans columns is repeated in its row, so its first position gives the column and
// its number of occurrences the extent. In the action row {name, value, value, value} the value
// label gets column 1 and extent 3. Headers are not searched.
CellPlace placeOf(const LimitsTable& table, const QLabel* label) {
    const QList<LimitsTable::Row> rows = table.rows();
    for (int r = 0; r < rows.size(); ++r) {
        const auto& row = rows[r];
        const auto first = std::find(row.begin(), row.end(), label);
        if (first != row.end())
            return {r, static_cast<int>(first - row.begin()),
                    static_cast<int>(std::count(row.begin(), row.end(), label))};
    }
    return {};
}

// The distinct labels of the table in reading order: headers, then row by row.
QList<QLabel*> cellsOf(const LimitsTable& table) {
    // This order fixes the child indexes. The contains() check below keeps a spanning label from
    // becoming several children.
    QList<QLabel*> cells(table.headers().begin(), table.headers().end());
    for (const auto& row : table.rows())
        for (QLabel* cell : row)
            if (!cells.contains(cell))
                cells.append(cell);
    // Header slots are null until setHeaders() is called, and a null child would leave a gap in
    // the tree.
    cells.removeAll(nullptr);
    return cells;
}

class LimitsTableAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    explicit LimitsTableAccessible(LimitsTable* table)
        : QAccessibleWidget(table, QAccessible::Table) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The cells, then the buttons among them.
    int childCount() const override { return static_cast<int>(children().size()); }
    // The list is built anew for each call, so an index held from before a row was hidden may now
    // mean another child or lie past the end; the bounds check turns the latter into null.
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> children = this->children();
        return index >= 0 && index < children.size()
                   ? QAccessible::queryAccessibleInterface(children[index])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child)
            return -1;
        // An interface whose object is gone or is no widget casts to null. The list holds no
        // nulls, so the answer is then -1.
        return static_cast<int>(children().indexOf(qobject_cast<QWidget*>(child->object())));
    }

    // Row 0 is the first row of LimitsTable::rows(), not the headers. For a spanning cell, each
    // column it covers gives the same interface: columns 1, 2 and 3 of the action row all lead to
    // its value label.
    QAccessibleInterface* cellAt(int row, int column) const override {
        const QList<LimitsTable::Row> rows = this->rows();
        if (row < 0 || row >= rows.size() || column < 0 || column >= LimitsTable::columns)
            return nullptr;
        return QAccessible::queryAccessibleInterface(rows[row][column]);
    }
    int rowCount() const override { return static_cast<int>(rows().size()); }
    int columnCount() const override { return LimitsTable::columns; }
    QString columnDescription(int column) const override {
        if (!table() || column < 0 || column >= LimitsTable::columns || !table()->headers()[column])
            return {};
        return table()->headers()[column]->text();
    }
    QString rowDescription(int) const override { return {}; }
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }

    // Nothing in it can be selected.
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // There is nothing to invalidate, since rows and cells are not cached here.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

  private:
    // Null while the table is being destroyed, when a screen reader may still ask.
    LimitsTable* table() const { return qobject_cast<LimitsTable*>(widget()); }
    QList<QLabel*> cells() const { return table() ? cellsOf(*table()) : QList<QLabel*>(); }
    // Child count, lookup by index and the reverse lookup all go through this list, which keeps
    // them consistent. Buttons come after the cells, so showing or hiding one does not shift a
    // cell's index.
    QList<QWidget*> children() const {
        const QList<QLabel*> cells = this->cells();
        QList<QWidget*> children(cells.begin(), cells.end());
        if (table())
            children += table()->controls();
        return children;
    }
    QList<LimitsTable::Row> rows() const {
        return table() ? table()->rows() : QList<LimitsTable::Row>();
    }
};

class LimitsCellAccessible final : public QAccessibleWidget, public QAccessibleTableCellInterface {
  public:
    explicit LimitsCellAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::Cell) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // A header has no place among the rows, so as a cell it would report row and column -1; it
        // is therefore not offered as one.
        if (type == QAccessible::TableCellInterface && !isHeader())
            return static_cast<QAccessibleTableCellInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Decided at each query, not in the constructor, because the interface may be made before the
    // label is set as a header.
    QAccessible::Role role() const override {
        return isHeader() ? QAccessible::ColumnHeader : QAccessible::Cell;
    }
    QString text(QAccessible::Text type) const override {
        // QAccessibleWidget does not take a name from a label's text, so the figure itself would
        // go unread. An accessible name set on the label still comes first.
        if (type == QAccessible::Name && label() && label()->accessibleName().isEmpty())
            return label()->text();
        return QAccessibleWidget::text(type);
    }

    bool isSelected() const override { return false; }
    // A spanning cell names only the header of its first column: the action row's value, in
    // columns 1 to 3, gives header 1.
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        const int column = columnIndex();
        if (column < 0 || !tableWidget()->headers()[column])
            return {}; // a column was found, so the table is there
        return {QAccessible::queryAccessibleInterface(tableWidget()->headers()[column])};
    }
    // The name at the start of the row tells what its figures are.
    QList<QAccessibleInterface*> rowHeaderCells() const override {
        const CellPlace place = this->place();
        // The cell in column 0 is itself the row's header, so it has none.
        if (place.row < 0 || place.column == 0)
            return {};
        return {QAccessible::queryAccessibleInterface(tableWidget()->rows()[place.row][0])};
    }
    int columnIndex() const override { return place().column; }
    int rowIndex() const override { return place().row; }
    int columnExtent() const override { return place().extent; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override {
        return QAccessible::queryAccessibleInterface(tableWidget());
    }

  private:
    // Null while the label or its table is being destroyed, when a screen reader may still ask.
    QLabel* label() const { return qobject_cast<QLabel*>(widget()); }
    LimitsTable* tableWidget() const { return tableOf(label()); }
    CellPlace place() const {
        return tableWidget() ? placeOf(*tableWidget(), label()) : CellPlace();
    }
    bool isHeader() const {
        // A table is found only for a label that exists, so the search below cannot match a null
        // label with an unset header slot.
        if (!tableWidget())
            return false;
        const auto& headers = tableWidget()->headers();
        return std::find(headers.begin(), headers.end(), label()) != headers.end();
    }
};

// Qt lists no popup windows among the application's accessible children, and on X11 the
// popover is one: while it is shown it is listed after the other windows.
class ApplicationAccessible final : public QAccessibleApplication {
  public:
    int childCount() const override {
        return QAccessibleApplication::childCount() + (shownPopover() ? 1 : 0);
    }
    // The popover takes the first index after Qt's own children: with two other windows it is
    // child 2. childCount() and indexOfChild() use the same position, and the three must change
    // together.
    QAccessibleInterface* child(int index) const override {
        if (QWidget* popover = shownPopover();
            popover && index == QAccessibleApplication::childCount())
            return QAccessible::queryAccessibleInterface(popover);
        return QAccessibleApplication::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (QWidget* popover = shownPopover(); popover && child && child->object() == popover)
            return QAccessibleApplication::childCount();
        return QAccessibleApplication::indexOfChild(child);
    }

  private:
    // Menus and drop-down lists are popups too, so the popover is recognised by a PanelView
    // directly inside it. A window with the layer-shell flags has type Qt::Window and does not
    // match, which keeps it from being listed twice.
    static QWidget* shownPopover() {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->windowType() == Qt::Popup && window->isVisible() &&
                window->findChild<PanelView*>(QString(), Qt::FindDirectChildrenOnly))
                return window;
        return nullptr;
    }
};

// The class name is ignored, as the casts on the object decide. Null leaves the object to other
// factories; labels outside a limits table take that way. Qt owns the interfaces returned. Because
// they are cached, a label must already be the table's child when it is first asked about.
QAccessibleInterface* panelInterface(const QString&, QObject* object) {
    if (object && object == QCoreApplication::instance())
        return new ApplicationAccessible;
    if (auto* gauge = qobject_cast<GaugeView*>(object))
        return new GaugeAccessible(gauge);
    if (auto* chart = qobject_cast<UsageChart*>(object))
        return new UsageChartAccessible(chart);
    if (auto* table = qobject_cast<LimitsTable*>(object))
        return new LimitsTableAccessible(table);
    if (auto* label = qobject_cast<QLabel*>(object); label && tableOf(label))
        return new LimitsCellAccessible(label);
    return nullptr;
}

} // namespace

void installPanelAccessibility() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(panelInterface); });
}

} // namespace larchwell
