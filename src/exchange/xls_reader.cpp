#include "exchange/workbook_reader.h"

#include <QFile>
#include <QFileInfo>
#include <freexl.h>

// The Excel 97–2003 workbook through FreeXL, which reads the compound file and the BIFF records
// and hands every cell over typed.
namespace cxycg::detail {

using namespace Qt::StringLiterals;

namespace {

// Closes the FreeXL handle on every way out.
class XlsHandle {
public:
    ~XlsHandle()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    const void **place() { return &m_handle; }
    const void *get() const { return m_handle; }

private:
    const void *m_handle = nullptr;
};

WorkbookReadResult damaged(const QString &fileName, int code)
{
    // The file was opened before FreeXL was asked, so a read or seek that fails inside it means
    // a file cut short, which is damage, not a file that cannot be opened.
    if (code == FREEXL_FILE_NOT_FOUND) {
        return {WorkbookFailure::Unreadable,
                u"无法读取文件“%1”。"_s.arg(QFileInfo(fileName).fileName())};
    }
    if (code == FREEXL_INSUFFICIENT_MEMORY)
        return {WorkbookFailure::TooLarge,
                u"工作簿“%1”太大，无法读入。"_s.arg(QFileInfo(fileName).fileName())};
    return {WorkbookFailure::NotWorkbook,
            u"“%1”不是可读的Excel工作簿，或文件已损坏（%2）。"_s.arg(QFileInfo(fileName).fileName())
                .arg(code)};
}

WorkbookReadResult noSheet(const QString &fileName)
{
    return {WorkbookFailure::NoSheet,
            u"工作簿“%1”中没有工作表。"_s.arg(QFileInfo(fileName).fileName())};
}

QString cellText(const FreeXL_CellValue &cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return QString::number(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return shortestNumberText(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return cell.value.text_value ? QString::fromUtf8(cell.value.text_value) : QString();
    default:
        return QString();
    }
}

// The first worksheet's size, read without its cells: FreeXL keeps a cell slot for every
// position of the sheet's stated dimensions, so a file claiming a huge sheet is refused before
// that memory is taken.
WorkbookReadResult checkSize(const QString &fileName, const QByteArray &path, qint64 maxCells)
{
    XlsHandle info;
    const int opened = freexl_open_info(path.constData(), info.place());
    if (opened != FREEXL_OK)
        return damaged(fileName, opened);
    unsigned int value = 0;
    if (freexl_get_info(info.get(), FREEXL_BIFF_PASSWORD, &value) == FREEXL_OK &&
        value == FREEXL_BIFF_OBFUSCATED) {
        return {WorkbookFailure::NotWorkbook,
                u"工作簿“%1”有密码保护，请先在Excel中取消密码再导入。"_s.arg(
                    QFileInfo(fileName).fileName())};
    }
    unsigned int sheets = 0;
    if (freexl_get_info(info.get(), FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        return noSheet(fileName);
    if (freexl_select_active_worksheet(info.get(), 0) != FREEXL_OK)
        return noSheet(fileName);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(info.get(), &rows, &columns) == FREEXL_OK &&
        static_cast<qint64>(rows) * columns > maxCells) {
        return {WorkbookFailure::TooLarge,
                u"工作簿“%1”的第一个工作表有 %2 行 %3 列，超过可导入的大小。"_s
                    .arg(QFileInfo(fileName).fileName())
                    .arg(rows)
                    .arg(columns)};
    }
    return {};
}

} // namespace

WorkbookReadResult readXls(const QString &fileName, SheetContent *content,
                           const ReadProgress &progress, const ReadLimits &limits)
{
    const QByteArray path = QFile::encodeName(fileName);
    const WorkbookReadResult size = checkSize(fileName, path, limits.xlsCells);
    if (!size.ok())
        return size;
    XlsHandle workbook;
    const int opened = freexl_open(path.constData(), workbook.place());
    if (opened != FREEXL_OK)
        return damaged(fileName, opened);
    if (freexl_select_active_worksheet(workbook.get(), 0) != FREEXL_OK)
        return noSheet(fileName);
    const char *name = nullptr;
    if (freexl_get_worksheet_name(workbook.get(), 0, &name) == FREEXL_OK && name)
        content->sheetName = QString::fromUtf8(name);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(workbook.get(), &rows, &columns) != FREEXL_OK)
        return noSheet(fileName);
    for (unsigned int row = 0; row < rows; ++row) {
        QStringList cells;
        cells.reserve(columns);
        for (unsigned short column = 0; column < columns; ++column) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(workbook.get(), row, column, &cell) != FREEXL_OK)
                cell.type = FREEXL_CELL_NULL;
            cells << cellText(cell);
        }
        appendRow(content, static_cast<int>(row) + 1, std::move(cells));
        if (progress && (row + 1) % 2000 == 0)
            progress(static_cast<int>(row) + 1);
    }
    return {};
}

} // namespace cxycg::detail
