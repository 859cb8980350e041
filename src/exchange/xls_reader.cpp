#include "exchange/biff8_records.h"
#include "exchange/workbook_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>
#include <mutex>

// The Excel 97–2003 workbook: libgsf reads the compound file (the container that Excel,
// LibreOffice and Gnumeric all write) and hands over its "Workbook" stream; the BIFF8 records of
// that stream are read here. Only what a sheet's texts need is read: the globals' shared strings,
// number formats, cell formats, date system and sheet list, and the first worksheet's cell
// records. Every length and index in the file is checked against what is there before it is
// used: a record that runs past the stream, a string longer than its record or a shared string
// that does not exist is a damaged file, said in words.
namespace cxycg::detail {

using namespace Qt::StringLiterals;

namespace {

using namespace biff8;

struct Failure {
    WorkbookFailure kind = WorkbookFailure::None;
    QString what;
    // Whether what goes on a sentence that starts with the workbook's name, instead of saying
    // what is damaged.
    bool aboutTheWorkbook = false;
};

const QString olderFormat =
    u"是Excel 5.0/95或更早的格式，只能导入Excel 97–2003及以后的格式；请在表格程序中另存为"
    "“Excel 97-2003 工作簿”再导入"_s;
const QString passwordProtected = u"有密码保护，请先在Excel中取消密码再导入"_s;

// One record: its type and its data, a view into the workbook stream.
struct Record {
    quint16 type = 0;
    qsizetype offset = 0; // of its header in the stream
    QByteArrayView data;

    quint16 u16(qsizetype at) const { return qFromLittleEndian<quint16>(data.data() + at); }
    quint32 u32(qsizetype at) const { return qFromLittleEndian<quint32>(data.data() + at); }
    double f64(qsizetype at) const
    {
        const quint64 bits = qFromLittleEndian<quint64>(data.data() + at);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
};

// The records of the workbook stream one after the other, each checked to lie inside it.
class RecordReader {
public:
    explicit RecordReader(QByteArrayView stream) : m_stream(stream) {}

    // The next record; false at the end of the stream or when a record runs past it (failed()).
    bool next(Record *record)
    {
        if (m_position >= m_stream.size())
            return false;
        if (m_stream.size() - m_position < 4) {
            m_failure = u"工作簿流在第 %1 字节处结束于半个记录头"_s.arg(m_position);
            return false;
        }
        const char *header = m_stream.data() + m_position;
        const quint16 length = qFromLittleEndian<quint16>(header + 2);
        if (m_stream.size() - m_position - 4 < length) {
            m_failure =
                u"第 %1 字节处的记录长 %2 字节，超出了工作簿流的末尾"_s.arg(m_position).arg(length);
            return false;
        }
        record->type = qFromLittleEndian<quint16>(header);
        record->offset = m_position;
        record->data = m_stream.sliced(m_position + 4, length);
        m_position += 4 + length;
        return true;
    }

    // The type of the record after the last one read, 0 at the end.
    quint16 peekType() const
    {
        if (m_stream.size() - m_position < 4)
            return 0;
        return qFromLittleEndian<quint16>(m_stream.data() + m_position);
    }

    void seek(qsizetype position) { m_position = position; }
    QString failure() const { return m_failure; }

private:
    QByteArrayView m_stream;
    qsizetype m_position = 0;
    QString m_failure;
};

// A record's data with the CONTINUE records that carry it on. Bytes read past the end of one
// piece go on in the next, except the characters of a string: a piece that goes on with them
// starts with a flag byte saying whether they go on as one byte or two a character.
class ContinuedReader {
public:
    ContinuedReader(const Record &first, RecordReader &records)
    {
        m_pieces.append(first.data);
        Record more;
        while (records.peekType() == ContinueRecord && records.next(&more))
            m_pieces.append(more.data);
    }

    bool atEnd()
    {
        skipEmptyPieces();
        return m_piece >= m_pieces.size();
    }

    bool read(void *out, qint64 count)
    {
        char *to = static_cast<char *>(out);
        while (count > 0) {
            skipEmptyPieces();
            if (m_piece >= m_pieces.size())
                return false;
            const qint64 here = qMin<qint64>(count, m_pieces.at(m_piece).size() - m_position);
            if (to) {
                std::memcpy(to, m_pieces.at(m_piece).data() + m_position, here);
                to += here;
            }
            m_position += here;
            count -= here;
        }
        return true;
    }
    bool skip(qint64 count) { return read(nullptr, count); }
    bool u8(quint8 *value) { return read(value, 1); }
    bool u16(quint16 *value)
    {
        uchar bytes[2];
        if (!read(bytes, 2))
            return false;
        *value = qFromLittleEndian<quint16>(bytes);
        return true;
    }
    bool u32(quint32 *value)
    {
        uchar bytes[4];
        if (!read(bytes, 4))
            return false;
        *value = qFromLittleEndian<quint32>(bytes);
        return true;
    }

    // count characters, two bytes each when wide, Latin-1 otherwise, restarting with a flag
    // byte in each further piece they go on into.
    bool characters(int count, bool wide, QString *text)
    {
        text->clear();
        text->reserve(count);
        while (count > 0) {
            if (m_piece >= m_pieces.size())
                return false;
            if (m_position >= m_pieces.at(m_piece).size()) {
                ++m_piece;
                m_position = 0;
                quint8 flags = 0;
                if (!u8(&flags))
                    return false;
                wide = flags & 0x01;
                continue;
            }
            const QByteArrayView piece = m_pieces.at(m_piece);
            const qsizetype available = (piece.size() - m_position) / (wide ? 2 : 1);
            if (available == 0) // half a character at the end of a piece
                return false;
            const int here = static_cast<int>(qMin<qsizetype>(count, available));
            const char *from = piece.data() + m_position;
            if (wide) {
                for (int i = 0; i < here; ++i)
                    text->append(QChar(qFromLittleEndian<quint16>(from + 2 * i)));
            } else {
                text->append(QLatin1StringView(from, here));
            }
            m_position += here * (wide ? 2 : 1);
            count -= here;
        }
        return true;
    }

    // A string with a 16-bit character count and a flag byte; its formatting runs and its
    // phonetic data, when the flags announce them, are read past.
    bool string(QString *text)
    {
        quint16 count = 0;
        quint8 flags = 0;
        quint16 runs = 0;
        quint32 extended = 0;
        if (!u16(&count) || !u8(&flags))
            return false;
        if ((flags & 0x08) && !u16(&runs))
            return false;
        if ((flags & 0x04) && !u32(&extended))
            return false;
        return characters(count, flags & 0x01, text) && skip(4LL * runs) && skip(extended);
    }

private:
    void skipEmptyPieces()
    {
        while (m_piece < m_pieces.size() && m_position >= m_pieces.at(m_piece).size()) {
            ++m_piece;
            m_position = 0;
        }
    }

    QList<QByteArrayView> m_pieces;
    qsizetype m_piece = 0;
    qsizetype m_position = 0;
};

// A string held wholly in a record's data from an offset: an 8- or 16-bit count, a flag byte
// and the characters. False when the characters run past the data.
bool stringInRecord(QByteArrayView data, qsizetype at, bool shortCount, QString *text)
{
    const qsizetype headerSize = shortCount ? 2 : 3;
    if (data.size() - at < headerSize)
        return false;
    const int count = shortCount ? static_cast<quint8>(data.at(at))
                                 : qFromLittleEndian<quint16>(data.data() + at);
    const bool wide = data.at(at + headerSize - 1) & 0x01;
    const qsizetype start = at + headerSize;
    if (data.size() - start < qsizetype(count) * (wide ? 2 : 1))
        return false;
    if (wide) {
        text->clear();
        text->reserve(count);
        for (int i = 0; i < count; ++i)
            text->append(QChar(qFromLittleEndian<quint16>(data.data() + start + 2 * i)));
    } else {
        *text = QString::fromLatin1(data.data() + start, count);
    }
    return true;
}

QString recordName(quint16 type)
{
    return u"0x%1"_s.arg(static_cast<uint>(type), 4, 16, QChar(u'0'));
}

// An RK number: 30 bits of a double's top or of an integer, perhaps divided by 100.
double rkValue(quint32 rk)
{
    double value;
    if (rk & 0x02) {
        value = static_cast<qint32>(rk & 0xFFFFFFFCu) / 4;
    } else {
        const quint64 bits = static_cast<quint64>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100 : value;
}

QString errorText(quint8 code)
{
    switch (code) {
    case 0x00:
        return u"#NULL!"_s;
    case 0x07:
        return u"#DIV/0!"_s;
    case 0x0F:
        return u"#VALUE!"_s;
    case 0x17:
        return u"#REF!"_s;
    case 0x1D:
        return u"#NAME?"_s;
    case 0x24:
        return u"#NUM!"_s;
    default:
        return u"#N/A"_s;
    }
}

struct Globals {
    QStringList sharedStrings;
    QList<NumberKind> cellFormats; // the number kind of each XF record, in order
    bool date1904 = false;
    QString sheetName;
    qsizetype sheetOffset = -1; // of the first worksheet's BOF in the stream
};

struct Cell {
    int row; // from 0, as the file counts
    int column;
    QString text;
};

bool readGlobals(QByteArrayView stream, Globals *globals, Failure *failure)
{
    RecordReader records(stream);
    Record record;
    if (!records.next(&record) || record.type != BofRecord || record.data.size() < 4) {
        *failure = {WorkbookFailure::NotWorkbook, u"工作簿流不以BOF记录开始"_s};
        return false;
    }
    const quint16 version = record.u16(0);
    if (version <= biff5Version) {
        *failure = {WorkbookFailure::NotWorkbook, olderFormat, true};
        return false;
    }
    if (version != biff8Version || record.u16(2) != globalsSubstream) {
        *failure = {WorkbookFailure::NotWorkbook, u"工作簿流不是BIFF8格式"_s};
        return false;
    }
    QHash<int, QString> formats;
    QList<int> cellFormatIds;
    bool ended = false;
    while (!ended && records.next(&record)) {
        const QByteArrayView data = record.data;
        switch (record.type) {
        case EofRecord:
            ended = true;
            break;
        case FilePassRecord:
            *failure = {WorkbookFailure::NotWorkbook, passwordProtected, true};
            return false;
        case DateModeRecord:
            globals->date1904 = data.size() >= 2 && record.u16(0) == 1;
            break;
        case FormatRecord: {
            QString code;
            if (data.size() < 2 || !stringInRecord(data, 2, false, &code)) {
                *failure = {WorkbookFailure::NotWorkbook,
                            u"第 %1 字节处的数字格式记录已损坏"_s.arg(record.offset)};
                return false;
            }
            formats.insert(record.u16(0), code);
            break;
        }
        case XfRecord:
            if (data.size() < 4) {
                *failure = {WorkbookFailure::NotWorkbook,
                            u"第 %1 字节处的单元格格式记录太短"_s.arg(record.offset)};
                return false;
            }
            cellFormatIds.append(record.u16(2));
            break;
        case SstRecord: {
            ContinuedReader table(record, records);
            quint32 total = 0;
            quint32 unique = 0;
            if (!table.u32(&total) || !table.u32(&unique)) {
                *failure = {WorkbookFailure::NotWorkbook, u"共享字符串表太短"_s};
                return false;
            }
            // The count is the file's word only: room is made for what the data can hold.
            globals->sharedStrings.reserve(qMin<qsizetype>(unique, data.size() / 3 + 1));
            for (quint32 i = 0; i < unique && !table.atEnd(); ++i) {
                QString text;
                if (!table.string(&text)) {
                    *failure = {WorkbookFailure::NotWorkbook,
                                u"共享字符串表的第 %1 个字符串超出了它的记录"_s.arg(i + 1)};
                    return false;
                }
                globals->sharedStrings.append(text);
            }
            break;
        }
        case BoundSheetRecord: {
            QString name;
            if (data.size() < 6 || !stringInRecord(data, 6, true, &name)) {
                *failure = {WorkbookFailure::NotWorkbook,
                            u"第 %1 字节处的工作表记录已损坏"_s.arg(record.offset)};
                return false;
            }
            // The first sheet of the worksheet kind; chart sheets and macro sheets hold no
            // cells of ours.
            const quint8 kind = static_cast<quint8>(data.at(5));
            if (kind == 0 && globals->sheetOffset < 0) {
                globals->sheetOffset = record.u32(0);
                globals->sheetName = name;
            }
            break;
        }
        default:
            break;
        }
    }
    if (!records.failure().isEmpty()) {
        *failure = {WorkbookFailure::NotWorkbook, records.failure()};
        return false;
    }
    if (!ended) {
        *failure = {WorkbookFailure::NotWorkbook,
                    u"工作簿的全局部分没有结束记录，文件可能被截断"_s};
        return false;
    }
    for (int id : std::as_const(cellFormatIds)) {
        const auto custom = formats.constFind(id);
        globals->cellFormats.append(custom != formats.cend() ? formatKind(*custom)
                                                             : builtinFormatKind(id));
    }
    return true;
}

class SheetReader {
public:
    SheetReader(const Globals &globals, QList<Cell> *cells) : m_globals(globals), m_cells(cells) {}

    bool read(QByteArrayView stream, Failure *failure)
    {
        RecordReader records(stream);
        records.seek(m_globals.sheetOffset);
        Record record;
        if (m_globals.sheetOffset >= stream.size() || !records.next(&record) ||
            record.type != BofRecord || record.data.size() < 4 ||
            record.u16(2) != worksheetSubstream) {
            *failure = {
                WorkbookFailure::NotWorkbook,
                u"工作表“%1”的起始位置（第 %2 字节）没有工作表的开始记录"_s.arg(m_globals.sheetName)
                    .arg(m_globals.sheetOffset)};
            return false;
        }
        // Charts placed on the sheet are substreams of their own inside it, whose number
        // records are the chart's data, not the sheet's cells.
        int depth = 1;
        while (depth > 0 && records.next(&record)) {
            if (record.type == BofRecord) {
                ++depth;
                continue;
            }
            if (record.type == EofRecord) {
                --depth;
                continue;
            }
            if (depth == 1 && !cell(record, records)) {
                *failure = {WorkbookFailure::NotWorkbook, m_failure};
                return false;
            }
        }
        if (!records.failure().isEmpty()) {
            *failure = {WorkbookFailure::NotWorkbook, records.failure()};
            return false;
        }
        if (depth > 0) {
            *failure = {WorkbookFailure::NotWorkbook,
                        u"工作表“%1”没有结束记录，文件可能被截断"_s.arg(m_globals.sheetName)};
            return false;
        }
        return true;
    }

private:
    bool cell(const Record &record, RecordReader &records)
    {
        const QByteArrayView data = record.data;
        // The row and column open every cell record; a formula's text comes in the STRING
        // record after it.
        const auto needs = [&](qsizetype size) {
            if (data.size() >= size)
                return true;
            m_failure = u"第 %1 字节处的单元格记录（%2）只有 %3 字节"_s.arg(record.offset)
                            .arg(recordName(record.type))
                            .arg(data.size());
            return false;
        };
        switch (record.type) {
        case LabelSstRecord: {
            if (!needs(10))
                return false;
            const quint32 index = record.u32(6);
            if (index >= static_cast<quint32>(m_globals.sharedStrings.size())) {
                m_failure = u"单元格%1引用第 %2 个共享字符串，而共享字符串表只有 %3 个"_s
                                .arg(reference(record))
                                .arg(qint64(index) + 1)
                                .arg(m_globals.sharedStrings.size());
                return false;
            }
            add(record, m_globals.sharedStrings.at(index));
            return true;
        }
        case LabelRecord:
        case RichStringRecord: {
            if (!needs(6))
                return false;
            const Record cellOnly{record.type, record.offset, data.sliced(6)};
            ContinuedReader reader(cellOnly, records);
            QString text;
            if (!reader.string(&text)) {
                m_failure = u"单元格%1的文字超出了它的记录"_s.arg(reference(record));
                return false;
            }
            add(record, text);
            return true;
        }
        case NumberRecord:
            if (!needs(14))
                return false;
            add(record, number(record, record.f64(6)));
            return true;
        case RkRecord:
            if (!needs(10))
                return false;
            add(record, number(record, rkValue(record.u32(6))));
            return true;
        case MulRkRecord: {
            if (!needs(6))
                return false;
            // The first column, then a format and an RK number a cell, then the last column.
            const qsizetype count = (data.size() - 6) / 6;
            const int row = record.u16(0);
            const int first = record.u16(2);
            for (qsizetype i = 0; i < count; ++i) {
                const quint16 xf = record.u16(4 + 6 * i);
                m_cells->append({row, first + static_cast<int>(i),
                                 numberText(xf, rkValue(record.u32(6 + 6 * i)))});
            }
            return true;
        }
        case FormulaRecord: {
            if (!needs(20))
                return false;
            m_formulaAwaitingText = false;
            if (record.u16(12) != 0xFFFF) {
                add(record, number(record, record.f64(6)));
                return true;
            }
            switch (static_cast<quint8>(data.at(6))) {
            case 0: // the text follows in a STRING record
                m_formulaAwaitingText = true;
                m_formulaRow = record.u16(0);
                m_formulaColumn = record.u16(2);
                return true;
            case 1:
                add(record, data.at(8) ? u"TRUE"_s : u"FALSE"_s);
                return true;
            case 2:
                add(record, errorText(static_cast<quint8>(data.at(8))));
                return true;
            default: // an empty text
                return true;
            }
        }
        case StringRecord: {
            if (!m_formulaAwaitingText)
                return true;
            m_formulaAwaitingText = false;
            ContinuedReader reader(record, records);
            QString text;
            if (!reader.string(&text)) {
                m_failure =
                    u"单元格%1%2的公式结果超出了它的记录"_s.arg(columnLetters(m_formulaColumn))
                        .arg(m_formulaRow + 1);
                return false;
            }
            m_cells->append({m_formulaRow, m_formulaColumn, text});
            return true;
        }
        case BoolErrRecord:
            if (!needs(8))
                return false;
            add(record, data.at(7) ? errorText(static_cast<quint8>(data.at(6)))
                                   : (data.at(6) ? u"TRUE"_s : u"FALSE"_s));
            return true;
        default:
            return true;
        }
    }

    static QString reference(const Record &record)
    {
        return columnLetters(record.u16(2)) + QString::number(record.u16(0) + 1);
    }

    void add(const Record &record, const QString &text)
    {
        m_cells->append({record.u16(0), record.u16(2), text});
    }

    QString numberText(quint16 xf, double value) const
    {
        return numberCellText(value, m_globals.cellFormats.value(xf, NumberKind::Number),
                              m_globals.date1904);
    }
    QString number(const Record &record, double value) const
    {
        return numberText(record.u16(4), value);
    }

    const Globals &m_globals;
    QList<Cell> *m_cells;
    QString m_failure;
    bool m_formulaAwaitingText = false;
    int m_formulaRow = 0;
    int m_formulaColumn = 0;
};

WorkbookReadResult failed(const QString &fileName, const Failure &failure)
{
    const QString file = QFileInfo(fileName).fileName();
    if (failure.aboutTheWorkbook)
        return {failure.kind, u"工作簿“%1”%2。"_s.arg(file, failure.what)};
    switch (failure.kind) {
    case WorkbookFailure::Stopped:
        return {failure.kind, QString()};
    case WorkbookFailure::NoSheet:
        return {failure.kind, u"工作簿“%1”中没有工作表。"_s.arg(file)};
    case WorkbookFailure::TooLarge:
        return {failure.kind, u"工作簿“%1”无法导入：%2。"_s.arg(file, failure.what)};
    case WorkbookFailure::Unreadable:
        return {failure.kind, u"无法读取文件“%1”：%2。"_s.arg(file, failure.what)};
    default:
        return {failure.kind,
                u"“%1”不是可读的Excel工作簿，或文件已损坏：%2。"_s.arg(file, failure.what)};
    }
}

// Drops a GObject reference on every way out.
template <typename T> class GObjectPointer {
public:
    explicit GObjectPointer(T *object = nullptr) : m_object(object) {}
    ~GObjectPointer()
    {
        if (m_object)
            g_object_unref(m_object);
    }
    GObjectPointer(const GObjectPointer &) = delete;
    GObjectPointer &operator=(const GObjectPointer &) = delete;
    T *get() const { return m_object; }

private:
    T *m_object;
};

class GErrorHolder {
public:
    ~GErrorHolder()
    {
        if (m_error)
            g_error_free(m_error);
    }
    GError **place() { return &m_error; }

private:
    GError *m_error = nullptr;
};

// The workbook stream of the compound file, read whole.
bool readWorkbookStream(const QString &fileName, qint64 limit, QByteArray *stream, Failure *failure)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] {
        gsf_init();
        // A damaged compound file makes libgsf's checks complain on the standard error before
        // it gives up (some of them in GLib's unnamed domain, which nothing else in the program
        // writes to); the damage is told to the user in words instead.
        for (const char *domain : {static_cast<const char *>(nullptr), "libgsf", "libgsf:msole"}) {
            g_log_set_handler(
                domain,
                static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING |
                                            G_LOG_LEVEL_MESSAGE),
                [](const gchar *, GLogLevelFlags, const gchar *, gpointer) {}, nullptr);
        }
    });
    GErrorHolder error;
    GObjectPointer<GsfInput> file(
        gsf_input_stdio_new(QFile::encodeName(fileName).constData(), error.place()));
    if (!file.get()) {
        *failure = {WorkbookFailure::Unreadable, u"无法打开"_s};
        return false;
    }
    GErrorHolder oleError;
    GObjectPointer<GsfInfile> container(gsf_infile_msole_new(file.get(), oleError.place()));
    if (!container.get()) {
        *failure = {WorkbookFailure::NotWorkbook, u"复合文档的结构已损坏或文件被截断"_s};
        return false;
    }
    // The stream's name, in any case; Excel 5.0/95 called it "Book", and an .xlsx with a
    // password is a compound file holding the encrypted package.
    int workbookIndex = -1;
    bool olderBook = false;
    bool encrypted = false;
    const int children = gsf_infile_num_children(container.get());
    for (int i = 0; i < children; ++i) {
        const char *name = gsf_infile_name_by_index(container.get(), i);
        if (!name)
            continue;
        if (qstricmp(name, "Workbook") == 0 && workbookIndex < 0)
            workbookIndex = i;
        else if (qstricmp(name, "Book") == 0)
            olderBook = true;
        else if (qstricmp(name, "EncryptedPackage") == 0)
            encrypted = true;
    }
    if (workbookIndex < 0) {
        if (olderBook || encrypted)
            *failure = {WorkbookFailure::NotWorkbook, encrypted ? passwordProtected : olderFormat,
                        true};
        else
            *failure = {WorkbookFailure::NotWorkbook, u"复合文档中没有工作簿流"_s};
        return false;
    }
    GObjectPointer<GsfInput> workbook(gsf_infile_child_by_index(container.get(), workbookIndex));
    if (!workbook.get()) {
        *failure = {WorkbookFailure::NotWorkbook, u"工作簿流已损坏或文件被截断"_s};
        return false;
    }
    const gsf_off_t size = gsf_input_size(workbook.get());
    if (size > limit) {
        *failure = {
            WorkbookFailure::TooLarge,
            u"工作簿流有 %1 MB，超过 %2 MB"_s.arg(size / (1024 * 1024)).arg(limit / (1024 * 1024))};
        return false;
    }
    stream->resize(static_cast<qsizetype>(size));
    constexpr gsf_off_t chunk = 1024 * 1024;
    for (gsf_off_t at = 0; at < size; at += chunk) {
        const size_t here = static_cast<size_t>(qMin(chunk, size - at));
        if (!gsf_input_read(workbook.get(), here,
                            reinterpret_cast<guint8 *>(stream->data() + at))) {
            *failure = {WorkbookFailure::NotWorkbook, u"工作簿流在文件中被截断"_s};
            return false;
        }
    }
    return true;
}

} // namespace

WorkbookReadResult readXlsStream(const QByteArray &stream, const QString &fileName,
                                 QString *sheetName, const SheetRowSink &sink,
                                 const ReadProgress &progress, const ReadLimits &limits)
{
    Globals globals;
    Failure failure;
    if (!readGlobals(stream, &globals, &failure))
        return failed(fileName, failure);
    if (globals.sheetOffset < 0)
        return failed(fileName, {WorkbookFailure::NoSheet, QString()});
    QList<Cell> cells;
    SheetReader sheet(globals, &cells);
    if (!sheet.read(stream, &failure))
        return failed(fileName, failure);

    // Programs write a sheet's cells row by row, but nothing in the format says they must, and
    // a cell written twice is its last writing.
    const auto before = [](const Cell &a, const Cell &b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    if (!std::is_sorted(cells.cbegin(), cells.cend(), before))
        std::stable_sort(cells.begin(), cells.end(), before);
    *sheetName = globals.sheetName;
    SheetBuilder builder(sink, limits, progress);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const Cell &cell = cells.at(i);
        const bool rowEnds = i + 1 == cells.size() || cells.at(i + 1).row != cell.row;
        const int row = cell.row + 1;
        if (!builder.setCell(row, cell.column, cell.text) || (rowEnds && !builder.endRow(row)))
            return failed(fileName, {builder.failure(), builder.failureText()});
    }
    return {};
}

WorkbookReadResult readXlsWorkbookStream(const QString &fileName, qint64 limit, QByteArray *stream)
{
    Failure failure;
    if (!readWorkbookStream(fileName, limit, stream, &failure))
        return failed(fileName, failure);
    return {};
}

WorkbookReadResult readXls(const QString &fileName, QString *sheetName, const SheetRowSink &sink,
                           const ReadProgress &progress, const ReadLimits &limits)
{
    QByteArray stream;
    const WorkbookReadResult read = readXlsWorkbookStream(fileName, limits.xlsStreamBytes, &stream);
    if (!read.ok())
        return read;
    return readXlsStream(stream, fileName, sheetName, sink, progress, limits);
}

} // namespace cxycg::detail
