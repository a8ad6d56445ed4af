/*
 * Asks for a table cell's accessible data in the middle of the table's destruction. A probe object
 * among the table's children runs the checks at that moment, through an interface obtained while
 * the table was whole. The same cell is first checked in the living table, so the later answers
 * show a change.
 */
#include "PanelAccessibility.h"

#include "LimitsTable.h"

#include <QAccessible>
#include <QLabel>
#include <functional>
#include <gtest/gtest.h>

namespace larchwell {
namespace {

// Runs its action when destroyed: as the table's first child, once the table is no longer one
// and its labels still exist.
class DestructionProbe final : public QObject {
  public:
    DestructionProbe(QObject* parent, std::function<void()> action)
        : QObject(parent), action_(std::move(action)) {}
    ~DestructionProbe() override { action_(); }

  private:
    std::function<void()> action_;
};

TEST(PanelAccessibility, ACellOfATableBeingDestroyedIsInNoTable) {
    installPanelAccessibility();
    auto* table = new LimitsTable;
    QAccessibleInterface* cellInterface = nullptr;
    int column = 0;
    // Must be created before the labels: QObject deletes children in the order they were added.
    // The lambda captures by reference, so cellInterface can be filled in later.
    new DestructionProbe(table, [&] {
        column = cellInterface->tableCellInterface()->columnIndex();
        EXPECT_TRUE(cellInterface->tableCellInterface()->rowHeaderCells().isEmpty());
        EXPECT_EQ(cellInterface->role(), QAccessible::Cell);
    });
    LimitsTable::Row headers{};
    LimitsTable::Row figures{};
    for (int c = 0; c < LimitsTable::columns; ++c) {
        headers[c] = new QLabel(QStringLiteral("header"), table);
        figures[c] = new QLabel(QStringLiteral("figure"), table);
    }
    table->setHeaders(headers);
    table->addFigureRow(figures);
    QAccessibleInterface* tableInterface = QAccessible::queryAccessibleInterface(table);
    cellInterface = QAccessible::queryAccessibleInterface(figures[1]);
    ASSERT_NE(tableInterface->tableInterface(), nullptr);
    ASSERT_NE(cellInterface->tableCellInterface(), nullptr);
    ASSERT_EQ(tableInterface->childCount(), 2 * LimitsTable::columns);
    ASSERT_EQ(cellInterface->tableCellInterface()->columnIndex(), 1);

    delete table;
    // The column started at 0, so -1 also proves that the probe ran.
    EXPECT_EQ(column, -1);
}

} // namespace
} // namespace larchwell
