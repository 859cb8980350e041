/*
 * Holds an import's titles and rows as a flat table for a list view, and colours cells from two
 * side sets: site names to flag, and refusal reasons keyed by row position. A refusal wins over an
 * unknown site for both the background and the tooltip. The vertical header gives each row's sheet
 * row rather than its position.
 */
#include "exchange/import_rows_model.h"

#include <QColor>

namespace cxycg {

using namespace Qt::StringLiterals;

void ImportRowsModel::setTitles(const QStringList &titles)
{
    beginResetModel();
    m_titles = titles;
    endResetModel();
}

void ImportRowsModel::setRows(QList<ImportRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // Reasons are keyed by position, so a new set of rows must drop them.
    m_refusals.clear();
    endResetModel();
}

void ImportRowsModel::appendRows(const QList<ImportRow> &rows)
{
    // Without this guard an empty list would give a last row one before the first; 10 rows plus 3
    // insert positions 10 to 12.
    if (rows.isEmpty())
        return;
    beginInsertRows({}, static_cast<int>(m_rows.size()),
                    static_cast<int>(m_rows.size() + rows.size() - 1));
    m_rows += rows;
    endInsertRows();
}

void ImportRowsModel::clearRows()
{
    setRows({});
}

void ImportRowsModel::setUnknownSites(const QSet<QString> &sites)
{
    m_unknownSites = sites;
    // One dataChanged over the whole table repaints every flagged cell; with no rows, index(-1,
    // ...) would be invalid.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

bool ImportRowsModel::isUnknownSite(int row) const
{
    return m_unknownSites.contains(m_rows.at(row).cells.value(SiteColumn));
}

void ImportRowsModel::keepRefused(const QList<RefusedRow> &refused)
{
    beginResetModel();
    QList<ImportRow> kept;
    QHash<int, QString> reasons;
    for (const RefusedRow &row : refused) {
        // Reasons are rekeyed to the new positions: refused indices 3 and 7 become rows 0 and 1,
        // in the order of the list given.
        reasons.insert(static_cast<int>(kept.size()), row.reason);
        kept.append(m_rows.at(row.index));
    }
    m_rows = std::move(kept);
    m_refusals = std::move(reasons);
    endResetModel();
}

int ImportRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ImportRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_titles.size());
}

QVariant ImportRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return m_rows.at(row).cells.value(index.column());
    case Qt::BackgroundRole:
        if (m_refusals.contains(row))
            return QColor(255, 205, 205);
        if (index.column() == SiteColumn && isUnknownSite(row))
            return QColor(255, 226, 150);
        return {};
    case Qt::ToolTipRole:
        if (m_refusals.contains(row))
            return m_refusals.value(row);
        if (index.column() == SiteColumn && isUnknownSite(row))
            return u"这个仓库名称不是已录入的仓库，保存后也会照样记入。"_s;
        return {};
    default:
        return {};
    }
}

QVariant ImportRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_titles.value(section);
    // The row's number in the sheet, so a refused or odd row can be found in the file.
    return section < m_rows.size() ? QVariant(m_rows.at(section).sheetRow) : QVariant();
}

} // namespace cxycg
