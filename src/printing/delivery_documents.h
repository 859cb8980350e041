#pragma once

#include "printing/template_report.h"

#include <QDate>
#include <QList>
#include <QString>

// The lists the program prints through the template report: the delivery note and the
// remittance list, with their texts, columns and page layout.
namespace cxycg {

class Database;
struct DeliveryHeader;

// Looks up the print header row named headerName (the configured delivery-note header) in table
// order and copies its four texts into *header; without such a row *header keeps the texts of
// the last lookup. False when the store failed (its words in lastError()).
bool lookUpDeliveryHeader(Database &database, const QString &headerName, DeliveryHeader *header);

// The print date: "2024年5月6日", no leading zeros.
QString printDateText(const QDate &date);

QString deliveryNoteHeaderText(const DeliveryHeader &header, const QString &printDate);
QString deliveryNoteFooterText();

// A delivery note of the caller's list: the caller names the title, the printed columns (seven,
// in print order) and the sum column; the rest is the note's own.
ReportRequest deliveryNoteRequest(const DeliveryHeader &header, const QString &printDate,
                                  const QString &title, const QList<int> &printedColumns,
                                  int sumColumn);

// The remittance list of the finance window's grid.
ReportRequest remittanceListRequest(const QString &deliveringUnit, const QString &printDate);

} // namespace cxycg
