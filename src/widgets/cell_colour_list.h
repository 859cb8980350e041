#pragma once

#include <QColor>
#include <QHash>
#include <QIdentityProxyModel>
#include <QTableView>
#include <utility>

namespace cxycg {

// Text and background colours of single cells, laid over any model. A cell without an entry
// shows the list's own colours: the proxy then answers nothing for the colour roles and the view
// paints with its palette. Entries belong to cell positions, not to the rows' contents, and stay
// until they are cleared, like the colours of a report list.
class CellColourProxyModel : public QIdentityProxyModel {
    Q_OBJECT

public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // The list's own colours; a cell set to exactly these loses its entry.
    void setOwnColours(const QColor &text, const QColor &background);
    QColor ownTextColour() const { return m_ownText; }
    QColor ownBackgroundColour() const { return m_ownBackground; }

    void setCellColours(int row, int column, const QColor &text, const QColor &background);
    void clearCellColours();
    bool hasCellColours(int row, int column) const;
    int cellColourCount() const { return int(m_colours.size()); }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Colours {
        QColor text;
        QColor background;
    };
    using Cell = std::pair<int, int>;

    void cellsChanged(int top, int left, int bottom, int right);

    QColor m_ownText = Qt::black;
    QColor m_ownBackground = Qt::white;
    QHash<Cell, Colours> m_colours;
};

// The report-style list: whole rows are selected, grid lines and a header are shown, nothing is
// edited in place. Whatever model it is given is shown through a CellColourProxyModel, so any
// cell can take its own colours; model() returns that proxy, whose rows and columns are those of
// the given model.
class CellColourListView : public QTableView {
    Q_OBJECT

public:
    explicit CellColourListView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    QAbstractItemModel *sourceModel() const { return m_colours->sourceModel(); }

    void setCellColours(int row, int column, const QColor &text, const QColor &background);
    // A coloured text on the list's own background.
    void setCellTextColour(int row, int column, const QColor &text);
    void clearCellColours() { m_colours->clearCellColours(); }
    CellColourProxyModel *cellColours() const { return m_colours; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void takeOwnColoursFromPalette();

    CellColourProxyModel *m_colours;
};

} // namespace cxycg
