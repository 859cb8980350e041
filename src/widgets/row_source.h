#pragma once

#include <QString>

class QAbstractItemModel;

namespace cxycg {

class AdvancedGrid;

// The rows of a list as everything that prints or exports a list reads them: the data rows
// (without the captions), each column's caption and on-screen width, and a cell's text as the
// list shows it. Printing and export read through this alone, so they work on any list and
// include no window.
class RowSource {
public:
    virtual ~RowSource() = default;

    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    virtual QString caption(int column) const = 0;
    // In pixels; 0 for a hidden column.
    virtual int columnWidth(int column) const = 0;
    // row from 0, the first data row.
    virtual QString text(int row, int column) const = 0;
};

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
