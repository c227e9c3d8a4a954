// A read-only table model over a grid of texts: the developer grids (the
// sweep's K ranges, the table dump) hold tens of thousands of cells, which a
// model shows without one widget item per cell.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include "ecam/CamEdit.h"

namespace kivo {

class CamTextModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : grid_.rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : grid_.cols; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return QString::fromStdString(grid_.at(index.row(), index.column()));
    }
    const CamTextGrid& grid() const { return grid_; }
    // Takes a whole new grid.
    void reset(CamTextGrid grid) {
        beginResetModel();
        grid_ = std::move(grid);
        endResetModel();
    }
    // One cell changed.
    void set(int r, int c, const std::string& text) {
        if (r < 0 || c < 0 || r >= grid_.rows || c >= grid_.cols) return;
        grid_.at(r, c) = text;
        emit dataChanged(index(r, c), index(r, c));
    }

private:
    CamTextGrid grid_;
};

}  // namespace kivo
