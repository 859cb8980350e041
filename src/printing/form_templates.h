#pragma once

#include <QString>
#include <QStringList>

// The form templates the program ships: report-table files in the run directory's daymb/, from
// which the profit statement and the invoice detail are printed. The program reads them there,
// so an installation may change a form; a run directory that lacks one gets the shipped one.
namespace cxycg {

// The file names of the forms, in daymb/.
QString profitStatementTemplateName();
QString invoiceDetailTemplateName();

// daymb/ under the run directory.
QString formTemplateDirectory(const QString &runDirectory);
// The form's file in the run directory.
QString formTemplatePath(const QString &runDirectory, const QString &name);
// The form as the program ships it (a resource path).
QString shippedFormTemplatePath(const QString &name);

// Writes each shipped form the run directory's daymb/ lacks, creating daymb/ when needed; forms
// already there, changed or not, stay as they are. *installed lists the names written. False,
// with the reason, when a form could not be written.
bool installFormTemplates(const QString &runDirectory, QStringList *installed, QString *error);

} // namespace cxycg
