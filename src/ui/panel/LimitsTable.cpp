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
    // The action row comes last, though it is drawn first: AT-SPI takes a column's header from
    // the cell in the first row, which must not be one that spans columns.
    QList<Row> shown = figureRows_;
    if (actionName_ && !actionName_->isHidden())
        shown.append({actionName_, actionValue_, actionValue_, actionValue_});
    return shown;
}

QList<QWidget*> LimitsTable::controls() const {
    if (actionButton_ && !actionButton_->isHidden())
        return {actionButton_};
    return {};
}

} // namespace larchwell
