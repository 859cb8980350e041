#include "exchange/spreadsheet_export.h"

#include "data/file_replace.h"
#include "data/row_source.h"
#include "exchange/xls_writer.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <xlsxwriter.h>

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

// Progress is told every so many rows.
constexpr int progressStep = 500;

// The texts of a row (the titles for row -1) in place of the row before's, in a list kept from
// row to row.
void readRowTexts(const RowSource &rows, int row, QStringList *texts)
{
    texts->clear();
    for (int column = 0; column < rows.columnCount(); ++column)
        texts->append(row < 0 ? rows.caption(column) : rows.text(row, column));
}

// Every row, the titles first, to the writer; false when it refused or the user cancelled.
template <typename AddRow>
ExportOutcome feedRows(const RowSource &rows, const ExportProgress &progress, AddRow addRow)
{
    QStringList texts;
    texts.reserve(rows.columnCount());
    for (int row = -1; row < rows.rowCount(); ++row) {
        readRowTexts(rows, row, &texts);
        if (!addRow(texts))
            return ExportOutcome::Failed;
        if (progress && (row + 1) % progressStep == 0 && !progress(row + 1))
            return ExportOutcome::Cancelled;
    }
    if (progress)
        progress(rows.rowCount());
    return ExportOutcome::Written;
}

ExportResult writeXls(const RowSource &rows, const QString &sheetName, const QString &file,
                      const ExportProgress &progress)
{
    XlsWriter writer;
    const ExportOutcome fed =
        feedRows(rows, progress, [&](const QStringList &texts) { return writer.addRow(texts); });
    if (fed != ExportOutcome::Written)
        return {fed, u"无法写入临时文件"_s};
    QString error;
    if (!writer.write(sheetName, file, &error))
        return {ExportOutcome::Failed, error};
    return {ExportOutcome::Written, {}};
}

ExportResult writeXlsx(const RowSource &rows, const QString &sheetName, const QString &file,
                       const ExportProgress &progress)
{
    // Constant memory: each row goes to the file when the next one starts, its texts inline.
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    const QByteArray scratch = QFile::encodeName(QDir::tempPath());
    options.tmpdir = const_cast<char *>(scratch.constData());
    const QByteArray name = QFile::encodeName(file);
    lxw_workbook *workbook = workbook_new_opt(name.constData(), &options);
    if (!workbook)
        return {ExportOutcome::Failed, u"无法建立工作簿"_s};
    const QByteArray sheet = sheetName.toUtf8();
    lxw_worksheet *worksheet = workbook_add_worksheet(workbook, sheet.constData());
    if (!worksheet) {
        workbook_close(workbook);
        return {ExportOutcome::Failed, u"无法建立工作表"_s};
    }
    lxw_row_t next = 0;
    // Each text goes to UTF-8 in one buffer kept from cell to cell (the writer copies it). A
    // text with a half of a surrogate pair is converted as QString converts it, which the
    // encoder does otherwise.
    QStringEncoder toUtf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    QByteArray utf8;
    const auto utf8Of = [&](const QString &text) {
        if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); })) {
            utf8 = text.toUtf8();
            return utf8.constData();
        }
        const qsizetype room = toUtf8.requiredSpace(text.size()) + 1;
        if (utf8.size() < room)
            utf8.resize(room);
        *toUtf8.appendToBuffer(utf8.data(), text) = '\0';
        return utf8.constData();
    };
    const ExportOutcome fed = feedRows(rows, progress, [&](const QStringList &texts) {
        for (int column = 0; column < texts.size(); ++column) {
            const QString &text = texts.at(column);
            if (text.isEmpty())
                continue;
            if (worksheet_write_string(worksheet, next, static_cast<lxw_col_t>(column),
                                       utf8Of(text), nullptr) != LXW_NO_ERROR) {
                return false;
            }
        }
        ++next;
        return true;
    });
    const lxw_error closed = workbook_close(workbook);
    if (fed != ExportOutcome::Written)
        return {fed, u"无法写入工作表"_s};
    if (closed != LXW_NO_ERROR)
        return {ExportOutcome::Failed, QString::fromUtf8(lxw_strerror(closed))};
    return {ExportOutcome::Written, {}};
}

} // namespace

SpreadsheetFormat formatOfFile(const QString &fileName)
{
    return fileName.endsWith(u".xlsx"_s, Qt::CaseInsensitive) ? SpreadsheetFormat::Xlsx
                                                              : SpreadsheetFormat::Xls;
}

bool isValidSheetName(const QString &name)
{
    if (name.isEmpty() || name.size() > 31)
        return false;
    for (QChar c : u":\\/?*[]"_s) {
        if (name.contains(c))
            return false;
    }
    return !name.startsWith(u'\'') && !name.endsWith(u'\'');
}

ExportResult exportRows(const RowSource &rows, const QString &sheetName, const QString &fileName,
                        const ExportProgress &progress)
{
    if (!isValidSheetName(sheetName))
        return {ExportOutcome::Refused, u"工作表名称“%1”不可用"_s.arg(sheetName)};
    const SpreadsheetFormat format = formatOfFile(fileName);
    if (format == SpreadsheetFormat::Xls && rows.rowCount() + 1 > XlsWriter::maxRows) {
        return {ExportOutcome::Refused,
                u"Excel 97-2003 (.xls) 工作表最多 %1 行，这个列表有 %2 行；请改存为 .xlsx。"_s
                    .arg(XlsWriter::maxRows - 1)
                    .arg(rows.rowCount())};
    }
    if (rows.columnCount() > XlsWriter::maxColumns && format == SpreadsheetFormat::Xls)
        return {ExportOutcome::Refused, u"Excel 97-2003 (.xls) 工作表最多 256 列"_s};
    // A name beside the file, so the finished workbook takes the file's place in one step. An
    // export killed before its rename left its own beside the file; old ones go first.
    removeStaleTemporaries(fileName);
    QTemporaryFile partial(temporaryNameTemplate(fileName));
    if (!partial.open())
        return {ExportOutcome::Failed, partial.errorString()};
    partial.close();
    const ExportResult result = format == SpreadsheetFormat::Xls
                                    ? writeXls(rows, sheetName, partial.fileName(), progress)
                                    : writeXlsx(rows, sheetName, partial.fileName(), progress);
    if (result.outcome != ExportOutcome::Written)
        return result; // the temporary file goes with `partial`
    QFile::setPermissions(partial.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (std::rename(QFile::encodeName(partial.fileName()).constData(),
                    QFile::encodeName(fileName).constData()) != 0) {
        return {ExportOutcome::Failed, u"无法把导出的文件改名为 %1"_s.arg(fileName)};
    }
    partial.setAutoRemove(false);
    return result;
}

} // namespace cxycg
