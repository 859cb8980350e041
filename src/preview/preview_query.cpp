/*
 * Turns the window's filter texts into the conditions of one query, and reads the values the site
 * list and the three filter drop-downs offer. Every query is tied to the chosen site and to the
 * approved state; with siteOnly the other filters are skipped entirely. The drop-down values are
 * read under the same site-and-approved condition, so they offer only values the list itself could
 * contain.
 */
#include "preview/preview_query.h"

#include "approval/approval_queries.h"
#include "data/database.h"
#include "data/purchase_line.h"
#include "data/table_access.h"

namespace cxycg {

PreviewConditions previewConditions(const PreviewFilters &filters, bool siteOnly)
{
    PreviewConditions conditions;
    conditions.site = filters.site;
    conditions.approval = stateText(ApprovalState::Approved);
    if (siteOnly)
        return conditions;
    // An empty box becomes nullopt, so it adds no condition instead of matching an empty value.
    const auto given = [](const QString &text) {
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    conditions.paymentRemark = given(filters.paymentRemark);
    conditions.deliveryNumber = given(filters.deliveryNumber);
    conditions.goodsContains = given(filters.goods);
    // Both ticked cannot come from the window, whose boxes untick each other; the consumable
    // tick is the later condition and wins, as it always did.
    if (filters.fixedAssetsOnly)
        conditions.asset = stateText(AssetClass::FixedAsset);
    if (filters.consumablesOnly)
        conditions.asset = stateText(AssetClass::Consumable);
    return conditions;
}

bool readPreviewSites(Database &database, QStringList *sites, QString *error)
{
    return readSitesWithLines(database, LedgerTable::ApprovedLines, sites, error);
}

bool readPreviewFilterLists(Database &database, const QString &site, PreviewFilterLists *lists,
                            QString *error)
{
    *lists = {};
    // The same two conditions previewConditions always sets: the given site, and approval equal to
    // the approved text.
    const QList<ColumnText> approvedOfSite = {
        {lineColumnName(LineColumn::Site), site},
        {lineColumnName(LineColumn::Approval), stateText(ApprovalState::Approved)}};
    const auto read = [&](LineColumn column, QStringList *values) {
        if (distinctValues(database, LedgerTable::ApprovedLines, lineColumnName(column),
                           approvedOfSite, values)) {
            return true;
        }
        *error = database.lastError();
        return false;
    };
    // The reads run in this order and stop at the first failure. *error then holds that read's
    // words, and the lists not yet read stay empty because *lists was cleared first.
    return read(LineColumn::DeliveryNumber, &lists->deliveryNumbers) &&
           read(LineColumn::GoodsName, &lists->goodsNames) &&
           read(LineColumn::PaymentRemark, &lists->paymentRemarks);
}

} // namespace cxycg
