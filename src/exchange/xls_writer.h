#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <utility>
#include <vector>

// An Excel 97–2003 workbook (BIFF8 in a compound file) of one worksheet whose cells are all
// text. No Debian library writes this format, so this small writer does, and only what such a
// workbook needs:
//
// - the compound file: 512-byte sectors, one FAT (with DIFAT sectors once the workbook needs
//   more than 109 FAT sectors, about 7 MB), one directory sector (root and "Workbook"), the
//   workbook stream in consecutive sectors, padded to 4096 bytes so it never belongs in the mini
//   stream;
// - the workbook globals: BOF, CODEPAGE 1200 (UTF-16), WINDOW1, the default fonts, the 15 style
//   formats and one cell format, the Normal style, BOUNDSHEET (its offset filled in once the
//   globals' size is known), the shared string table (UTF-16, split over CONTINUE records at
//   8,224 bytes), EOF;
// - the worksheet: BOF, DIMENSIONS, WINDOW2, a LABELSST record a non-empty cell, EOF.
//
// The cell records go to a scratch file as the rows come, so memory holds only the distinct
// texts, and the rows may be many.
namespace cxycg {

class XlsWriter {
public:
    // The most rows a worksheet holds.
    static constexpr int maxRows = 65536;
    static constexpr int maxColumns = 256;

    XlsWriter();

    // Adds the next row (the first is the column titles). False once the sheet is full or the
    // scratch file fails.
    bool addRow(const QStringList &cells);

    // Writes the workbook with the sheet's name into the file (which should be new). False with
    // the reason when writing fails.
    bool write(const QString &sheetName, const QString &fileName, QString *error);

private:
    quint32 cellString(int column, const QString &text);
    quint32 sharedString(const QString &text);
    void growStringIndex();
    QByteArray globals(const QString &sheetName) const;
    QByteArray sheetStart() const;

    bool flushCellRecords();

    QTemporaryFile m_cells;
    // The cell records of the rows not yet in m_cells, written there a large piece at a time;
    // the buffer is kept from piece to piece.
    QByteArray m_cellRecords;
    qsizetype m_cellRecordsSize = 0;
    bool m_failed = false;
    int m_rows = 0;
    int m_columns = 0;
    quint32 m_stringReferences = 0;
    // Where each distinct text is in m_strings, by its hash: an open-addressed table of the
    // hash and the index + 1 (0 for an empty slot), so that a text is compared with another only
    // when their hashes are the same. A list's texts repeat a great deal, and each cell looks
    // its text up here.
    struct StringSlot {
        quint32 hash = 0; // the lower half of the text's hash: a slot of 8 bytes, for a table
                          // of many texts is looked up at random and the fewer bytes the
                          // faster
        quint32 index = 0;
    };
    std::vector<StringSlot> m_stringSlots;
    std::vector<std::pair<QString, quint32>> m_lastInColumn; // the text and its index
    QStringList m_strings;
};

} // namespace cxycg
