#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A printed report as a grid of text cells, every length in tenths of a millimetre: rows with
// heights, columns with widths, and per cell its text, font, alignment and ruling, with merged
// ranges. Reports are built from blocks of such a table, one block a page.
namespace cxycg {

// Alignment codes: vertical top (1 to 3), middle (4 to 6), bottom (7 to 9), each horizontally
// left, centre, right.
enum ReportAlignment {
    TopLeft = 1,
    MiddleLeft = 4,
    MiddleCentre = 5,
    MiddleRight = 6,
    BottomLeft = 7,
};

// Line flags of a range: its outer edges and the lines between its rows and columns.
enum ReportLines {
    LeftEdge = 1,
    TopEdge = 2,
    RightEdge = 4,
    BottomEdge = 8,
    BetweenRows = 16,
    BetweenColumns = 32,
    AllLines = 63,
    AllButTop = 61,
};

// Font style bits.
enum ReportFontStyle { Bold = 1, Italic = 2, Underline = 4, Strikeout = 8 };

struct ReportCellStyle {
    QString fontName;
    int fontSize = 30; // character height
    int fontStyle = 0;
    int alignment = TopLeft;
};

// Where a report goes on paper. Lengths in tenths of a millimetre.
struct PageSetup {
    enum Zoom { FitPaper = -1, ShrinkToPaper = -2 };

    int paperWidth = 2100; // A4
    int paperHeight = 2970;
    bool landscape = false;
    int leftMargin = 230;
    int topMargin = 230;
    int rightMargin = 230;
    int bottomMargin = 230;
    int rowsPerPage = 0; // rows of the table on each printed page; 0 decides by height
    int zoom = 100;      // a percentage, or FitPaper or ShrinkToPaper

    int pageWidth() const { return landscape ? paperHeight : paperWidth; }
    int pageHeight() const { return landscape ? paperWidth : paperHeight; }
    int printableWidth() const { return pageWidth() - leftMargin - rightMargin; }
    int printableHeight() const { return pageHeight() - topMargin - bottomMargin; }
};

// A merged range: one cell drawn over rows × columns from its first row and column.
struct ReportMerge {
    int row = 0;
    int column = 0;
    int rows = 1;
    int columns = 1;
};

class ReportTable {
public:
    // The height a row gets when none is given.
    static constexpr int defaultRowHeight = 60;

    int rowCount() const { return static_cast<int>(m_rowHeights.size()); }
    int columnCount() const { return static_cast<int>(m_columnWidths.size()); }

    void setColumnCount(int columns);
    int columnWidth(int column) const { return m_columnWidths.at(column); }
    void setColumnWidth(int column, int width) { m_columnWidths[column] = width; }
    int totalWidth() const;

    // Appends a row; answers its index.
    int appendRow(int height = defaultRowHeight);
    void removeRows(int first, int count);
    int rowHeight(int row) const { return m_rowHeights.at(row); }
    void setRowHeight(int row, int height) { m_rowHeights[row] = height; }
    int totalHeight() const;

    QString text(int row, int column) const;
    void setText(int row, int column, const QString &text);

    const ReportCellStyle &style(int row, int column) const;
    // Each applies to the range of rows × columns from (row, column).
    void setFontName(int row, int column, int rows, int columns, const QString &name);
    void setFontSize(int row, int column, int rows, int columns, int size);
    void setFontStyle(int row, int column, int rows, int columns, int style);
    void setAlignment(int row, int column, int rows, int columns, int alignment);
    void setLines(int row, int column, int rows, int columns, int flags);
    void merge(int row, int column, int rows, int columns);

    // The lines of a cell's four edges, from every range ruled so far.
    struct Edges {
        bool left = false;
        bool top = false;
        bool right = false;
        bool bottom = false;
    };
    Edges edges(int row, int column) const;

    // The merged range a cell lies in, or the cell alone.
    ReportMerge mergeAt(int row, int column) const;
    const QList<ReportMerge> &merges() const { return m_merges; }

    PageSetup pageSetup;

private:
    struct Cell {
        QString text;
        ReportCellStyle style;
        Edges edges;
    };
    Cell &cell(int row, int column);
    template <typename Change>
    void forRange(int row, int column, int rows, int columns, Change change);

    QList<int> m_rowHeights;
    QList<int> m_columnWidths;
    QList<QList<Cell>> m_cells; // [row][column]
    QList<ReportMerge> m_merges;
};

// The blank page every template report starts from: 5 rows of the heights 25, 25, 153, 25 and
// 59 in one column, 23 mm margins. Rows 1 and 2 are spacing; 3 takes the title, 4 the header
// text and 5 the column captions.
ReportTable blankPageTemplate();

// ---- The report-table file ------------------------------------------------------------------
//
// Forms the program fills (the profit statement, the invoice detail) are report tables kept as
// files, so an installation can change a form's labels, lines and widths without a new program.
// The file is UTF-8 JSON, one object:
//
//   {
//     "format": "cxycg-report-table",   the file's kind; anything else is refused
//     "version": 1,                     this layout; a reader refuses a version it does not know
//     "columns": [90, 220, ...],        column widths, one a column
//     "rows": [90, 70, ...],            row heights, one a row
//     "page": {"paperWidth": 2100, "paperHeight": 2970, "landscape": false,
//              "margins": [left, top, right, bottom], "rowsPerPage": 0, "zoom": -2},
//     "merges": [[row, column, rows, columns], ...],
//     "cells": [{"at": [row, column] or [row, column, rows, columns],
//                "text": "...", "font": "黑体", "size": 40, "style": 1, "align": 5,
//                "lines": 63}, ...]
//   }
//
// Every length is in tenths of a millimetre. Rows and columns count from 1, as a reader of the
// form counts them. A "cells" record applies each field it has to its range, in the order of the
// records: "font", "size", "style" (the ReportFontStyle bits) and "align" (1 to 9) to every cell,
// "lines" (the ReportLines flags) as setLines() does, "text" to the range's first cell. A missing
// field changes nothing; "page" fields left out keep the defaults of PageSetup. Saving writes one
// record a cell that differs from an empty one, its lines as the flags of its own four edges, so
// a saved table reads back equal. Keys a reader does not know are skipped, so a later version
// may add fields that older programs pass over; a change older programs would misread raises
// "version".

// Reads a report table from the file's bytes; false with the reason when they are not a report
// table this program can read.
bool reportTableFromBytes(const QByteArray &bytes, ReportTable *table, QString *error);
QByteArray reportTableBytes(const ReportTable &table);

bool loadReportTable(const QString &fileName, ReportTable *table, QString *error);
// Written beside the file and renamed over it when complete.
bool saveReportTable(const ReportTable &table, const QString &fileName, QString *error);

} // namespace cxycg
