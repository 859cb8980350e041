#pragma once

// The lists a window shows, read as rows for printing and export.

#include "data/row_source.h"

#include <QString>

class QAbstractItemModel;

namespace cxycg {

class AdvancedGrid;

// An advanced grid, whose row 0 holds the captions.
class GridRowSource : public RowSource {
public:
    explicit GridRowSource(const AdvancedGrid &grid) : m_grid(grid) {}

    int rowCount() const override;
    int columnCount() const override;
    QString caption(int column) const override;
    int columnWidth(int column) const override;
    QString text(int row, int column) const override;

private:
    const AdvancedGrid &m_grid;
};

// A list view's model: captions from its horizontal header, texts from its display role. The
// widths are the view's, given by the caller (a model knows none).
class ModelRowSource : public RowSource {
public:
    explicit ModelRowSource(const QAbstractItemModel &model) : m_model(model) {}

    int rowCount() const override;
    int columnCount() const override;
    QString caption(int column) const override;
    int columnWidth(int column) const override;
    QString text(int row, int column) const override;

private:
    const QAbstractItemModel &m_model;
};

} // namespace cxycg
