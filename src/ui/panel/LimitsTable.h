#pragma once
// The limits table's widget: names and figures under their column headers, with the action
// row above them, laid out as a grid and read by assistive technologies as a table.

#include <QList>
#include <QWidget>
#include <array>

class QGridLayout;
class QLabel;

namespace larchwell {

class LimitsTable final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int columns = 4;
    using Row = std::array<QLabel*, columns>;

    explicit LimitsTable(QWidget* parent = nullptr);

    QGridLayout* grid() const { return grid_; }

    // The cells, each a child label of the table: the column headers, the action row (its
    // value spans the three figure columns) and the rows of figures.
    void setHeaders(const Row& headers) { headers_ = headers; }
    void setActionRow(QLabel* name, QLabel* value);
    // A button at the end of the action row, read after the cells.
    void setActionButton(QWidget* button) { actionButton_ = button; }
    void addFigureRow(const Row& row) { figureRows_.append(row); }

    const Row& headers() const { return headers_; }
    // The rows shown now, by column, the figures first: a cell spanning columns appears in each.
    QList<Row> rows() const;
    // The action row's button while it is shown.
    QList<QWidget*> controls() const;

  private:
    QGridLayout* grid_;
    Row headers_{};
    QLabel* actionName_ = nullptr;
    QLabel* actionValue_ = nullptr;
    QWidget* actionButton_ = nullptr;
    QList<Row> figureRows_;
};

} // namespace larchwell
