#pragma once

#include <QtGlobal>

// The record types and substream kinds of an Excel 97 (BIFF8) workbook stream, as our writer
// writes them and our reader reads them.
namespace cxycg::biff8 {

enum RecordType : quint16 {
    BofRecord = 0x0809,
    EofRecord = 0x000A,
    ContinueRecord = 0x003C,
    FilePassRecord = 0x002F,
    CodepageRecord = 0x0042,
    DateModeRecord = 0x0022,
    Window1Record = 0x003D,
    FontRecord = 0x0031,
    FormatRecord = 0x041E,
    XfRecord = 0x00E0,
    StyleRecord = 0x0293,
    SstRecord = 0x00FC,
    BoundSheetRecord = 0x0085,
    DimensionsRecord = 0x0200,
    Window2Record = 0x023E,
    LabelSstRecord = 0x00FD,
    LabelRecord = 0x0204,
    RichStringRecord = 0x00D6,
    NumberRecord = 0x0203,
    RkRecord = 0x027E,
    MulRkRecord = 0x00BD,
    FormulaRecord = 0x0006,
    StringRecord = 0x0207,
    BoolErrRecord = 0x0205,
};

// The version a BOF record names, and the kinds of substream it opens.
constexpr quint16 biff8Version = 0x0600;
constexpr quint16 biff5Version = 0x0500;
constexpr quint16 globalsSubstream = 0x0005;
constexpr quint16 worksheetSubstream = 0x0010;

} // namespace cxycg::biff8
