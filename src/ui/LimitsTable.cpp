/*
 * Holds the table's labels and lists the rows on show, the action row first.
 */
#include "LimitsTable.h"

#include <QGridLayout>
#include <QLabel>

namespace larchwell {

LimitsTable::LimitsTable(QWidget* parent) : QWidget(parent), grid_(new QGridLayout(this)) {}

void LimitsTable::setActionRow(QLabel* name, QLabel* value) {
    actionName_ = name;
    actionValue_ = value;
}

QList<LimitsTable::Row> LimitsTable::rows() const {
    QList<Row> shown;
    // isHidden() still counts a label whose parent is not on show; the single value fills all
    // three value columns.
    if (actionName_ && !actionName_->isHidden())
        shown.append({actionName_, actionValue_, actionValue_, actionValue_});
    shown.append(figureRows_);
    return shown;
}

} // namespace larchwell
