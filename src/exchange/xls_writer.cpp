#include "exchange/xls_writer.h"

#include "exchange/biff8_records.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace cxycg {
namespace {

// Little-endian building blocks.
void put16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void putUtf16(QByteArray &out, QStringView text)
{
    const qsizetype at = out.size();
    out.resize(at + text.size() * 2);
    qToLittleEndian<quint16>(text.utf16(), text.size(), out.data() + at);
}

void appendRecord(QByteArray &out, quint16 type, const QByteArray &data)
{
    put16(out, type);
    put16(out, static_cast<quint16>(data.size()));
    out += data;
}

QByteArray record(quint16 type, const QByteArray &data)
{
    QByteArray out;
    appendRecord(out, type, data);
    return out;
}

using namespace biff8;

// The most data a record holds; longer data goes on in CONTINUE records.
constexpr int maxRecordData = 8224;
// The first cell format: 15 style formats come before it.
constexpr quint16 cellFormat = 15;

QByteArray bof(quint16 kind)
{
    QByteArray data;
    put16(data, biff8Version);
    put16(data, kind);
    put16(data, 0x0DBB); // build
    put16(data, 0x07CC); // year
    put32(data, 0);
    put32(data, 0x00000006);
    return record(BofRecord, data);
}

QByteArray font()
{
    QByteArray data;
    put16(data, 200);     // 10 points, in twentieths
    put16(data, 0);       // no style
    put16(data, 0x7FFF);  // automatic colour
    put16(data, 400);     // normal weight
    put16(data, 0);       // no super- or subscript
    data.append(4, '\0'); // underline, family, character set, reserved
    const QString name = QStringLiteral("Arial");
    data.append(char(name.size()));
    data.append('\x01'); // UTF-16 characters
    putUtf16(data, name);
    return record(FontRecord, data);
}

QByteArray xf(bool style)
{
    QByteArray data;
    put16(data, 0);                       // font 0
    put16(data, 0);                       // General
    put16(data, style ? 0xFFF5 : 0x0001); // style format; cell format locked, parent 0
    put16(data, 0x0020);                  // bottom aligned
    put16(data, style ? 0xF400 : 0x0000); // a style format's attributes all stand
    put32(data, 0);                       // no borders
    put32(data, 0);
    put16(data, 0x20C0); // default pattern colours
    return record(XfRecord, data);
}

// The shared string table over as many CONTINUE records as it needs. A string's length and flag
// never split; its characters may, and the record that goes on with them starts with the flag.
void appendSharedStringTable(QByteArray &out, const QStringList &strings, quint32 references)
{
    // The table's size before it is written: a length and a flag a text, its characters, a
    // record header and a flag or so for each record it fills; the bytes go in without moving.
    qsizetype characters = 0;
    for (const QString &text : strings)
        characters += text.size();
    const qsizetype size = 8 + strings.size() * 3 + characters * 2;
    out.reserve(out.size() + size + (size / (maxRecordData - 4) + 1) * 5 + 64);
    QByteArray current;
    current.reserve(maxRecordData);
    put32(current, references);
    put32(current, static_cast<quint32>(strings.size()));
    quint16 type = SstRecord;
    const auto flush = [&] {
        appendRecord(out, type, current);
        current.resize(0); // its room kept for the next record
        type = ContinueRecord;
    };
    for (const QString &text : strings) {
        if (current.size() + 3 + (text.isEmpty() ? 0 : 2) > maxRecordData)
            flush();
        put16(current, static_cast<quint16>(text.size()));
        current.append('\x01');
        int written = 0;
        while (written < text.size()) {
            int room = (maxRecordData - current.size()) / 2;
            if (room <= 0) {
                flush();
                current.append('\x01'); // the characters go on in UTF-16
                room = (maxRecordData - 1) / 2;
            }
            const int count = std::min(room, int(text.size()) - written);
            putUtf16(current, QStringView(text).mid(written, count));
            written += count;
        }
    }
    flush();
}

// The compound file's constants.
constexpr int sectorSize = 512;
constexpr quint32 freeSector = 0xFFFFFFFF;
constexpr quint32 endOfChain = 0xFFFFFFFE;
constexpr quint32 fatSector = 0xFFFFFFFD;
constexpr quint32 difatSector = 0xFFFFFFFC;
constexpr quint32 noStream = 0xFFFFFFFF;
constexpr int headerDifatEntries = 109;
constexpr int entriesPerSector = sectorSize / 4;
// The smallest stream kept in ordinary sectors.
constexpr qint64 miniStreamCutoff = 4096;

QByteArray directoryEntry(const QString &name, quint8 type, quint32 child, quint32 start,
                          quint32 size)
{
    QByteArray entry;
    putUtf16(entry, name);
    entry.append(64 - entry.size(), '\0');
    put16(entry, name.isEmpty() ? 0 : static_cast<quint16>((name.size() + 1) * 2));
    entry.append(char(type));
    entry.append(char(1));  // black
    put32(entry, noStream); // left sibling
    put32(entry, noStream); // right sibling
    put32(entry, child);
    entry.append(16 + 4 + 8 + 8, '\0'); // class, state, creation and change times
    put32(entry, start);
    put32(entry, size);
    put32(entry, 0);
    return entry;
}

// Where each part of the compound file goes, in sectors after the header: the FAT, the DIFAT,
// the directory, then the workbook stream.
struct Layout {
    quint32 fatSectors = 0;
    quint32 difatSectors = 0;
    quint32 directorySector = 0;
    quint32 streamSectors = 0;
    quint32 firstStreamSector = 0;
};

Layout layoutFor(qint64 streamSize)
{
    Layout layout;
    layout.streamSectors = static_cast<quint32>((streamSize + sectorSize - 1) / sectorSize);
    // Every sector needs a FAT entry, the FAT's own and the DIFAT's included.
    for (;;) {
        const quint32 sectors = layout.streamSectors + 1 + layout.fatSectors + layout.difatSectors;
        const quint32 fat = (sectors + entriesPerSector - 1) / entriesPerSector;
        const quint32 difat =
            fat > headerDifatEntries
                ? (fat - headerDifatEntries + entriesPerSector - 2) / (entriesPerSector - 1)
                : 0;
        if (fat == layout.fatSectors && difat == layout.difatSectors)
            break;
        layout.fatSectors = fat;
        layout.difatSectors = difat;
    }
    layout.directorySector = layout.fatSectors + layout.difatSectors;
    layout.firstStreamSector = layout.directorySector + 1;
    return layout;
}

QByteArray compoundHeader(const Layout &layout)
{
    QByteArray header;
    header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(16, '\0');
    put16(header, 0x003E);
    put16(header, 0x0003); // version 3: 512-byte sectors
    put16(header, 0xFFFE);
    put16(header, 9); // sector shift
    put16(header, 6); // mini sector shift
    header.append(6, '\0');
    put32(header, 0); // directory sectors (version 3)
    put32(header, layout.fatSectors);
    put32(header, layout.directorySector);
    put32(header, 0);
    put32(header, static_cast<quint32>(miniStreamCutoff));
    put32(header, endOfChain); // no mini FAT
    put32(header, 0);
    put32(header, layout.difatSectors > 0 ? layout.fatSectors : endOfChain);
    put32(header, layout.difatSectors);
    for (quint32 i = 0; i < headerDifatEntries; ++i)
        put32(header, i < layout.fatSectors ? i : freeSector);
    return header;
}

QByteArray fatAndDifat(const Layout &layout)
{
    QByteArray fat;
    const quint32 entries = layout.fatSectors * entriesPerSector;
    for (quint32 sector = 0; sector < entries; ++sector) {
        quint32 next = freeSector;
        if (sector < layout.fatSectors)
            next = fatSector;
        else if (sector < layout.directorySector)
            next = difatSector;
        else if (sector == layout.directorySector)
            next = endOfChain;
        else if (sector < layout.firstStreamSector + layout.streamSectors)
            next = sector + 1 == layout.firstStreamSector + layout.streamSectors ? endOfChain
                                                                                 : sector + 1;
        put32(fat, next);
    }
    // The DIFAT sectors list the FAT sectors past the header's 109, and chain to each other.
    QByteArray difat;
    quint32 listed = headerDifatEntries;
    for (quint32 d = 0; d < layout.difatSectors; ++d) {
        for (int i = 0; i < entriesPerSector - 1; ++i, ++listed)
            put32(difat, listed < layout.fatSectors ? listed : freeSector);
        put32(difat, d + 1 < layout.difatSectors ? layout.fatSectors + d + 1 : endOfChain);
    }
    return fat + difat;
}

// Whether two texts are the same, told by their bytes alone (QString's comparison orders them as
// well, which costs more and is not needed here).
bool sameText(const QString &a, const QString &b)
{
    // A list hands the same text over again as often as not: then the characters are the same.
    return a.size() == b.size() &&
           (a.constData() == b.constData() ||
            std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0);
}

// The cell records are written to the scratch file a piece of about this size at a time.
constexpr qsizetype cellRecordsPiece = 1 << 20;

} // namespace

XlsWriter::XlsWriter()
{
    m_failed = !m_cells.open();
}

quint32 XlsWriter::sharedString(const QString &text)
{
    ++m_stringReferences;
    if (m_strings.size() * 2 >= static_cast<qsizetype>(m_stringSlots.size()))
        growStringIndex();
    const auto hash = static_cast<quint32>(qHash(text));
    const size_t mask = m_stringSlots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        StringSlot &slot = m_stringSlots[at];
        if (slot.index == 0) {
            slot = {hash, static_cast<quint32>(m_strings.size()) + 1};
            m_strings.append(text);
            return slot.index - 1;
        }
        if (slot.hash == hash && sameText(m_strings.at(slot.index - 1), text))
            return slot.index - 1;
    }
}

// A column's text is often the one above it (a site, a unit, a date): that is told without a look
// in the table.
quint32 XlsWriter::cellString(int column, const QString &text)
{
    if (m_lastInColumn.size() <= static_cast<size_t>(column))
        m_lastInColumn.resize(static_cast<size_t>(column) + 1, {QString(), 0});
    auto &[last, index] = m_lastInColumn[static_cast<size_t>(column)];
    if (!last.isNull() && sameText(text, last)) {
        ++m_stringReferences;
        return index;
    }
    last = text;
    // The longest text a cell holds; a longer one is cut (rarely: the copy is made only then).
    constexpr qsizetype longestText = 32767;
    index = sharedString(text.size() > longestText ? text.left(longestText) : text);
    return index;
}

// Twice the slots (a power of two), the texts placed again by their hashes.
void XlsWriter::growStringIndex()
{
    std::vector<StringSlot> grown(std::max<size_t>(1024, m_stringSlots.size() * 2));
    const size_t mask = grown.size() - 1;
    for (const StringSlot &slot : m_stringSlots) {
        if (slot.index == 0)
            continue;
        size_t at = slot.hash & mask;
        while (grown[at].index != 0)
            at = (at + 1) & mask;
        grown[at] = slot;
    }
    m_stringSlots = std::move(grown);
}

bool XlsWriter::addRow(const QStringList &cells)
{
    if (m_failed || m_rows >= maxRows || cells.size() > maxColumns)
        return false;
    // One LABELSST record a non-empty cell: type, length 10, row, column, format, string index.
    constexpr int cellRecordSize = 14;
    const qsizetype room = m_cellRecordsSize + cells.size() * cellRecordSize;
    if (m_cellRecords.size() < room)
        m_cellRecords.resize(std::max(room, cellRecordsPiece + maxColumns * cellRecordSize));
    char *cell = m_cellRecords.data() + m_cellRecordsSize;
    for (int column = 0; column < cells.size(); ++column) {
        // An empty text is an empty cell.
        if (cells.at(column).isEmpty())
            continue;
        qToLittleEndian<quint16>(LabelSstRecord, cell);
        qToLittleEndian<quint16>(cellRecordSize - 4, cell + 2);
        qToLittleEndian<quint16>(static_cast<quint16>(m_rows), cell + 4);
        qToLittleEndian<quint16>(static_cast<quint16>(column), cell + 6);
        qToLittleEndian<quint16>(cellFormat, cell + 8);
        qToLittleEndian<quint32>(cellString(column, cells.at(column)), cell + 10);
        cell += cellRecordSize;
    }
    m_cellRecordsSize = cell - m_cellRecords.constData();
    m_columns = std::max(m_columns, int(cells.size()));
    ++m_rows;
    return m_cellRecordsSize < cellRecordsPiece || flushCellRecords();
}

bool XlsWriter::flushCellRecords()
{
    m_failed = m_failed ||
               m_cells.write(m_cellRecords.constData(), m_cellRecordsSize) != m_cellRecordsSize;
    m_cellRecordsSize = 0;
    return !m_failed;
}

// The globals with the sheet's offset in the stream, which is their own size: written once, the
// offset filled in at the end.
QByteArray XlsWriter::globals(const QString &sheetName) const
{
    QByteArray out = bof(globalsSubstream);
    QByteArray codepage;
    put16(codepage, 1200);
    out += record(CodepageRecord, codepage);
    QByteArray window;
    for (quint16 value : {0, 0, 0x3A5C, 0x23BE, 0x0038, 0, 0, 1, 0x0258})
        put16(window, value);
    out += record(Window1Record, window);
    for (int i = 0; i < 4; ++i) // font 4 does not exist in BIFF; 0 to 3 and 5 are read
        out += font();
    out += font();
    for (int i = 0; i < cellFormat; ++i)
        out += xf(true);
    out += xf(false);
    out += record(StyleRecord, QByteArray("\x00\x80\x00\xFF", 4));
    QByteArray sheet;
    put32(sheet, 0); // the offset, filled in below
    put16(sheet, 0); // a visible worksheet
    sheet.append(char(sheetName.size()));
    sheet.append('\x01');
    putUtf16(sheet, sheetName);
    const qsizetype sheetOffsetAt = out.size() + 4; // after the record's type and length
    out += record(BoundSheetRecord, sheet);
    appendSharedStringTable(out, m_strings, m_stringReferences);
    out += record(EofRecord, {});
    qToLittleEndian<quint32>(static_cast<quint32>(out.size()), out.data() + sheetOffsetAt);
    return out;
}

QByteArray XlsWriter::sheetStart() const
{
    QByteArray out = bof(worksheetSubstream);
    QByteArray dimensions;
    put32(dimensions, 0);
    put32(dimensions, static_cast<quint32>(m_rows));
    put16(dimensions, 0);
    put16(dimensions, static_cast<quint16>(m_columns));
    put16(dimensions, 0);
    out += record(DimensionsRecord, dimensions);
    QByteArray window;
    put16(window, 0x06B6); // grid lines, headers, selected, shown
    put16(window, 0);
    put16(window, 0);
    put32(window, 0x40);
    put16(window, 0);
    put16(window, 0);
    put32(window, 0);
    out += record(Window2Record, window);
    return out;
}

bool XlsWriter::write(const QString &sheetName, const QString &fileName, QString *error)
{
    if (!flushCellRecords() || !m_cells.flush()) {
        *error = QStringLiteral("无法写入临时文件：%1").arg(m_cells.errorString());
        return false;
    }
    const QByteArray globalsBytes = globals(sheetName);
    const QByteArray start = sheetStart();
    const QByteArray end = record(EofRecord, {});
    const qint64 cellsSize = m_cells.size();
    const qint64 streamSize =
        std::max(miniStreamCutoff, globalsBytes.size() + start.size() + cellsSize + end.size());
    const Layout layout = layoutFor(streamSize);

    QFile out(fileName);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = out.errorString();
        return false;
    }
    QByteArray head = compoundHeader(layout) + fatAndDifat(layout);
    QByteArray directory =
        directoryEntry(QStringLiteral("Root Entry"), 5, 1, endOfChain, 0) +
        directoryEntry(QStringLiteral("Workbook"), 2, noStream, layout.firstStreamSector,
                       static_cast<quint32>(streamSize));
    while (directory.size() < sectorSize)
        directory += directoryEntry(QString(), 0, noStream, 0, 0);
    bool written = out.write(head) == head.size() && out.write(directory) == directory.size() &&
                   out.write(globalsBytes) == globalsBytes.size() &&
                   out.write(start) == start.size();
    // The cell records come back through the buffer they went out through.
    if (m_cellRecords.isEmpty())
        m_cellRecords.resize(cellRecordsPiece);
    m_cells.seek(0);
    while (written && !m_cells.atEnd()) {
        const qint64 read = m_cells.read(m_cellRecords.data(), m_cellRecords.size());
        written = read > 0 && out.write(m_cellRecords.constData(), read) == read;
    }
    const qint64 used = globalsBytes.size() + start.size() + cellsSize + end.size();
    // The stream fills whole sectors; past its end (and past 4096 bytes) only zeros follow.
    const QByteArray padding(layout.streamSectors * qint64(sectorSize) - used, '\0');
    written = written && out.write(end) == end.size() && out.write(padding) == padding.size() &&
              out.flush();
    if (!written) {
        *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace cxycg
