#pragma once

#include "lists/ledger_list_model.h"
#include "preview/preview_query.h"
#include "preview/preview_templates.h"

namespace cxycg {

// The lazy ledger list in one of the preview's templates: the template's columns, its amounts
// added up by the store, the payment and asset cells written and tinted from the line's states.
// As a row source it gives printing and export the cells exactly as shown.
class PreviewListModel : public LedgerListModel {
    Q_OBJECT

public:
    PreviewListModel(Database &database, PreviewTemplate chosen, QObject *parent = nullptr);

    PreviewTemplate chosenTemplate() const { return m_template; }

    // Lists the lines of the conditions; false with the store's words when it failed.
    bool load(const PreviewConditions &conditions, QString *error);
    // The totals of the last load; the side the template does not add up is 0.
    PreviewTotals totals() const;
    // The IDs of every listed line, in list order.
    QList<qint64> listedIds() const;

    QString text(int row, int column) const override;

private:
    PreviewTemplate m_template;
    QList<PreviewColumn> m_shown;
};

// The query the lazy list runs for the conditions.
LedgerQuery ledgerQuery(const PreviewConditions &conditions);

} // namespace cxycg
