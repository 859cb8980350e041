/*
 * Builds the texts and report requests of the delivery note and the remittance list, which the
 * template report prints. lookUpDeliveryHeader fills the DeliveryHeader that
 * deliveryNoteHeaderText lays into the note's header, and printDateText gives the date that both
 * requests print. The request functions fix the column widths, fonts and page lengths of each
 * list.
 */
#include "printing/delivery_documents.h"

#include "data/database.h"
#include "data/session.h"
#include "data/text_forms.h"
#include "masterdata/print_header_store.h"

namespace cxycg {

using namespace Qt::StringLiterals;

bool lookUpDeliveryHeader(Database &database, const QString &headerName, DeliveryHeader *header)
{
    QList<PrintHeader> headers;
    if (!listPrintHeaders(database, HeaderKind::Statement, &headers))
        return false;
    // The break keeps the first row of that name even when later rows share it, and no match still
    // answers true.
    for (const PrintHeader &row : std::as_const(headers)) {
        if (row.name != headerName)
            continue;
        // The fields in the order of headerFieldColumns(): 收货单位, 送货单位, 联系人, 电话.
        *header = {row.fields.value(0), row.fields.value(1), row.fields.value(2),
                   row.fields.value(3)};
        break;
    }
    return true;
}

QString printDateText(const QDate &date)
{
    // Midnight makes a whole datetime for dateText; only the date comes from the caller.
    return dateText(QDateTime(date, QTime(0, 0)));
}

QString deliveryNoteHeaderText(const DeliveryHeader &header, const QString &printDate)
{
    // The runs of blanks lay the texts out in two lines of three and two columns.
    return u"收货单位："_s + header.receivingUnit + u"           联 系 人："_s + header.contact +
           u"                        送货日期："_s + printDate + u"\r\n\r\n送货单位："_s +
           header.deliveringUnit + u"                 联系电话："_s + header.telephone;
}

QString deliveryNoteFooterText()
{
    return u"\r\n\r\n送货单位签字（盖章）：_________________"_s;
}

ReportRequest deliveryNoteRequest(const DeliveryHeader &header, const QString &printDate,
                                  const QString &title, const QList<int> &printedColumns,
                                  int sumColumn)
{
    ReportRequest request;
    request.title = title;
    request.printedColumns = printedColumns;
    // Seven widths, one for each of the seven printed columns the caller passes in print order.
    request.columnWidths = {100, 220, 220, 120, 120, 160, 160};
    request.rowFontSize = 24;
    request.landscape = false;
    request.headerText = deliveryNoteHeaderText(header, printDate);
    request.footerText = deliveryNoteFooterText();
    request.headerFontSize = 22;
    request.footerFontSize = 22;
    request.headerRowHeight = 85;
    // 23 rows a page in portrait; the caller's sumColumn picks the column whose total is printed.
    request.rowsPerPage = 23;
    request.sumColumn = sumColumn;
    return request;
}

ReportRequest remittanceListRequest(const QString &deliveringUnit, const QString &printDate)
{
    ReportRequest request;
    request.title = deliveringUnit + u" -（汇款）"_s;
    // Six columns, 0 to 5, matched by the six widths below; column 3 is the one summed.
    request.printedColumns = {0, 1, 2, 3, 4, 5};
    request.columnWidths = {100, 300, 100, 300, 500, 100};
    request.rowFontSize = 32;
    request.landscape = false;
    // Unlike the note, the list has no header text, so the date sits in the footer beside the
    // remittance signature line.
    request.footerText = u"\r\n\r\n汇款单位签字（盖章）：_________________"
                         u"                                         制单日期："_s +
                         printDate;
    request.footerFontSize = 30;
    request.rowsPerPage = 25;
    request.sumColumn = 3;
    return request;
}

} // namespace cxycg
