#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the approval preview lists: the filters the user set, turned into the conditions of the
// query, and the values its drop-down lists offer. No widgets; every value is bound by the list
// that runs the conditions.
namespace cxycg {

class Database;

// The texts and ticks of the window's filter controls.
struct PreviewFilters {
    QString site;
    QString paymentRemark;  // 出款编号, equals
    QString goods;          // 商品名称, contains
    QString deliveryNumber; // CD单号, equals
    bool fixedAssetsOnly = false;
    bool consumablesOnly = false;
};

// The conditions of one query: always the site's approved lines, and each filter that is set.
struct PreviewConditions {
    QString site;
    QString approval; // 审批签名 equals it
    std::optional<QString> paymentRemark;
    std::optional<QString> asset; // 变更资产 equals it
    std::optional<QString> deliveryNumber;
    std::optional<QString> goodsContains;
};

// The query of the chosen template with every filter; with siteOnly ("读取全部") the site's
// approved lines whatever the filters hold. An empty box filters nothing.
PreviewConditions previewConditions(const PreviewFilters &filters, bool siteOnly);

// The sites that have approved lines, in table order of their first line. False when the store
// failed; *error holds its words.
bool readPreviewSites(Database &database, QStringList *sites, QString *error);

// The values the three filter lists offer: the distinct non-empty CD numbers, goods names and
// payment-out numbers of the site's approved lines, each in table order of first appearance.
struct PreviewFilterLists {
    QStringList deliveryNumbers;
    QStringList goodsNames;
    QStringList paymentRemarks;
};
bool readPreviewFilterLists(Database &database, const QString &site, PreviewFilterLists *lists,
                            QString *error);

} // namespace cxycg
