/*
 * Generates a reproducible demo ledger from a seed. One Random drives every draw in a fixed order,
 * so the same options give the same rows. DemoWriter writes sites, then purchase lines with their
 * issue records, then remitters and remittances, expenses and a single print header, all inside
 * one Transaction. writeSites must run first because writeLines picks each order's site from
 * m_sites. Each step stops at its first failure and keeps its error in m_error through fail().
 */
#include "admin/demo_data.h"

#include "data/bulk_insert.h"
#include "data/database.h"
#include "data/ledger_records.h"
#include "data/purchase_line.h"
#include "data/running_number.h"
#include "data/schema.h"
#include "data/sql_dialect.h"
#include "data/text_forms.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

namespace cxycg {
namespace {

// SplitMix64: small, fast and the same on every platform and library, unlike the standard
// distributions, so a seed always gives the same data.
class Random {
public:
    explicit Random(quint64 seed) : m_state(seed) {}

    quint64 next()
    {
        // The state moves forward by a fixed step on each call, and the shifts and multiplies
        // below scramble that value into the output, so each seed yields one fixed sequence.
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Returns 0 to bound-1 by remainder, for example below(21) gives 0..20; bound must be at least
    // 1, since 0 would divide by zero.
    int below(int bound) { return static_cast<int>(next() % static_cast<quint64>(bound)); }
    // True for draws 0..percent-1 out of 0..99, so chance(20) succeeds for 20 of the 100 possible
    // values.
    bool chance(int percent) { return below(100) < percent; }
    // N comes from the array's type, so only true arrays can be passed here, not pointers.
    template <typename T, std::size_t N> const T &pick(const T (&items)[N])
    {
        return items[below(static_cast<int>(N))];
    }

private:
    quint64 m_state;
};

struct Goods {
    const char16_t *name;
    const char16_t *specification;
    const char16_t *unit;
    // Held in hundredths and turned into text by money(): 4850 becomes twoDecimalText(48.5).
    int priceFen; // typical purchase price
};

constexpr Goods goodsCatalogue[] = {
    {u"镀锌钢管", u"DN20", u"根", 4850},
    {u"镀锌钢管", u"DN25", u"根", 6320},
    {u"PVC线管", u"Φ20", u"根", 620},
    {u"PPR水管", u"Φ25", u"米", 780},
    {u"普通硅酸盐水泥", u"P.O 42.5", u"袋", 2650},
    {u"膨胀螺丝", u"M8×80", u"盒", 1800},
    {u"自攻螺丝", u"4×25", u"盒", 950},
    {u"铜芯电线", u"BV2.5", u"卷", 21500},
    {u"铜芯电线", u"BV4", u"卷", 34500},
    {u"开关插座", u"五孔86型", u"个", 1250},
    {u"角磨机切割片", u"105×1.2", u"片", 180},
    {u"防水涂料", u"JS复合 20kg", u"桶", 16800},
    {u"石膏板", u"1200×2400×9.5", u"张", 2950},
    {u"轻钢龙骨", u"50主龙骨", u"根", 1150},
    {u"玻璃胶", u"中性透明", u"支", 850},
    {u"安全帽", u"ABS 国标", u"顶", 2200},
    {u"劳保手套", u"棉纱", u"打", 1500},
    {u"扎丝", u"22号", u"公斤", 760},
    {u"铁钉", u"2.5寸", u"公斤", 820},
    {u"木工板", u"1220×2440×18", u"张", 11800},
};

constexpr const char16_t *siteParts[] = {u"澄溪苑",   u"滨湖花园", u"翡翠湾", u"锦绣华庭",
                                         u"书香门第", u"金色阳光", u"紫荆苑", u"东方明珠"};
constexpr const char16_t *siteAreas[] = {u"一期", u"二期", u"三期", u"A区", u"B区", u"商业街"};
constexpr const char16_t *remitterNames[] = {u"王建国", u"李秀英", u"张伟",
                                             u"刘洋",   u"陈静",   u"O'Hara"};
constexpr const char16_t *expenseItems[] = {u"伙食费",     u"车辆加油", u"过路费",
                                            u"工地饮用水", u"办公用品", u"电话费"};
constexpr const char16_t *remarks[] = {
    u"", u"", u"", u"", u"急用", u"欠款", u"退货换新", u"含运费", u"李's 工地自提"};

QString text(const char16_t *value)
{
    return QString::fromUtf16(value);
}

// The catalogue's and the remarks' texts, made once rather than for each line.
struct CatalogueTexts {
    struct GoodsTexts {
        QString name;
        QString specification;
        QString unit;
    };
    CatalogueTexts()
    {
        for (const Goods &goods : goodsCatalogue)
            goodsTexts << GoodsTexts{text(goods.name), text(goods.specification), text(goods.unit)};
        for (const char16_t *remark : remarks)
            remarkTexts << text(remark);
    }
    QList<GoodsTexts> goodsTexts;
    QStringList remarkTexts;
};

QString money(qint64 fen)
{
    return twoDecimalText(static_cast<double>(fen) / 100.0);
}

// Delivery notes are numbered as the suppliers print them: "CD", the day as yyMMdd and a
// four-digit running number of the delivery order, twelve characters in all.
QString deliveryNumber(const QDateTime &day, int order)
{
    return QStringLiteral("CD") + day.toString(QStringLiteral("yyMMdd")) +
           QStringLiteral("%1").arg(order % 10000, 4, 10, QLatin1Char('0'));
}

QStringList siteNames(Random &random, int count)
{
    QStringList names;
    // There are only 8×6 base names, so from the 40th try on the try number is appended, giving
    // names that can still be new once the combinations run out.
    for (int i = 0; names.size() < count; ++i) {
        QString name = text(random.pick(siteParts)) + text(random.pick(siteAreas));
        if (i >= 40)
            name += QString::number(i);
        if (!names.contains(name))
            names << name;
    }
    return names;
}

class DemoWriter {
public:
    // The end date is fixed rather than taken from the clock, so a seed gives the same dates on
    // any day.
    DemoWriter(Database &database, const DemoOptions &options)
        : m_database(database), m_options(options), m_random(options.seed),
          m_end(QDate(2026, 12, 1).startOfDay())
    {}

    bool write(QString *error, const std::function<void(int)> &progress);

private:
    bool writeSites();
    bool writeLines(const std::function<void(int)> &progress);
    bool writeRemittances();
    bool writeExpenses();
    bool writeHeaders();
    // What the lines of one delivery order share.
    struct Order {
        QString site;
        QDateTime day;
        QString deliveryNumber;
        QString issueNumber;
        QString paymentRemark;
    };
    PurchaseLine line(const Order &order, bool approved);
    // Returns false so callers can write "return fail(...)" or "ok || fail(...)".
    bool fail(const QString &error)
    {
        m_error = error;
        return false;
    }

    Database &m_database;
    DemoOptions m_options;
    Random m_random;
    QDateTime m_end;
    CatalogueTexts m_texts;
    QStringList m_sites;
    // The last issue number handed out; each approved order derives the next one from it.
    QString m_issueNumber;
    // The payment-out batch the approved lines being written belong to, and whether it is paid.
    struct SiteBatch {
        int orders = 0; // the site's approved delivery orders so far
        bool paid = false;
    };
    QHash<QString, SiteBatch> m_siteBatches;
    // Set by writeLines for the current approved order and read by line() when it decides whether
    // to sign a line paid.
    int m_batch = 0;
    bool m_batchPaid = false;
    QString m_error;
};

bool DemoWriter::write(QString *error, const std::function<void(int)> &progress)
{
    Transaction transaction(m_database);
    // The && chain stops at the first false step, so commit is reached only when every step has
    // succeeded.
    const bool written = transaction.isActive() && writeSites() && writeLines(progress) &&
                         writeRemittances() && writeExpenses() && writeHeaders() &&
                         transaction.commit();
    if (!written)
        *error = m_error.isEmpty() ? m_database.lastError() : m_error;
    return written;
}

bool DemoWriter::writeSites()
{
    m_sites = siteNames(m_random, m_options.sites);
    BulkRecords<Site> sites(m_database, siteTable());
    QString number;
    for (const QString &site : std::as_const(m_sites)) {
        // Each number is derived from the previous one, starting from an empty string.
        number = nextRunningNumber(number, 2, 6, QStringLiteral("RD000001"));
        if (!sites.add({0, site, number}))
            return fail(sites.lastError());
    }
    return sites.flush() || fail(sites.lastError());
}

PurchaseLine DemoWriter::line(const Order &order, bool approved)
{
    // The random draws come in a fixed order, so a seed always gives the same ledger.
    const int goodsIndex = m_random.below(static_cast<int>(std::size(goodsCatalogue)));
    const Goods &goods = goodsCatalogue[goodsIndex];
    const CatalogueTexts::GoodsTexts &goodsTexts = m_texts.goodsTexts.at(goodsIndex);
    // One order line in five gets 1..200 units; the rest get 1..20.
    const int quantity = 1 + m_random.below(m_random.chance(20) ? 200 : 20);
    // Purchase price is 90%..110% of the catalogue price and sale price 110%..140% of that.
    // Example: 4850 × 100/100 = 4850, then 4850 × 120/100 = 5820.
    const qint64 purchaseFen = goods.priceFen * (90 + m_random.below(21)) / 100;
    const qint64 saleFen = purchaseFen * (110 + m_random.below(31)) / 100;
    const QDateTime &day = order.day;
    // The issue and payment dates are drawn for pending lines too. Issue falls 0..9 days after
    // delivery, and payment 30..89 days after issue.
    const QDateTime issued = day.addDays(m_random.below(10));
    const QDateTime paid = issued.addDays(30 + m_random.below(60));
    PurchaseLine line;
    line.site = order.site;
    line.stockInDate = day;
    line.deliveryNumber = order.deliveryNumber;
    line.goodsName = goodsTexts.name;
    line.specification = goodsTexts.specification;
    line.unit = goodsTexts.unit;
    line.quantity = QString::number(quantity);
    line.purchasePrice = money(purchaseFen);
    line.salePrice = money(saleFen);
    // Amounts are multiplied in hundredths before formatting, so 5820 × 3 gives exactly 17460,
    // which money() formats from 174.6.
    line.purchaseAmount = money(purchaseFen * quantity);
    line.saleAmount = money(saleFen * quantity);
    line.remark = m_texts.remarkTexts.at(m_random.below(static_cast<int>(std::size(remarks))));
    if (approved) {
        line.issueDate = issued;
        line.issueNumber = order.issueNumber;
        line.paymentRemark = order.paymentRemark;
        line.paymentDate = paid;
    }
    // The change time lands between 08:00 and 17:59:59 of the delivery day.
    line.changeDate = day.addSecs(8 * 3600 + m_random.below(10 * 3600));
    if (approved) {
        line.state =
            *stateAfter(LineState{}, m_random.chance(15) ? LineCommand::ApproveAsFixedAsset
                                                         : LineCommand::ApproveAsConsumable);
        // A batch is paid as a whole; of one still open some lines are paid already.
        if (m_batchPaid || m_random.chance(30))
            line.state = *stateAfter(line.state, LineCommand::SignPaid);
    }
    return line;
}

// Lines come in delivery orders of a few lines for one site on one day. The older two thirds
// are approved, an approval run at a time (one issue number per run); the newest stay pending.
bool DemoWriter::writeLines(const std::function<void(int)> &progress)
{
    BulkRecords<PurchaseLine> pending(m_database, lineRecordTable(LedgerTable::PendingLines));
    BulkRecords<PurchaseLine> approved(m_database, lineRecordTable(LedgerTable::ApprovedLines));
    BulkRecords<IssueRecord> issues(m_database, issueRecordTable());
    // Example: 5000 lines gives 3333 approved lines, written first and so the oldest.
    const int approvedLines = m_options.lines * 2 / 3;
    const int spanDays = 730;
    const int ordersPerBatch = 28;
    // 730/3 is 243, so the last approval day is 243 days before m_end.
    const QDateTime lastApproval = m_end.addDays(-spanDays / 3);
    int written = 0;
    Order order;
    // isApproved is decided by the order's first line. An order that crosses the boundary gets an
    // issue number, but its later lines are checked again and go to pending.
    for (int orderNumber = 0; written < m_options.lines; ++orderNumber) {
        const QString &site = m_sites.at(m_random.below(static_cast<int>(m_sites.size())));
        const QDateTime day =
            m_end.addDays(-spanDays + static_cast<qint64>(written) * spanDays / m_options.lines);
        const bool isApproved = written < approvedLines;
        if (isApproved) {
            m_issueNumber = nextRunningNumber(m_issueNumber, 2, 6, QStringLiteral("CD000001"));
            if (!issues.add({0, m_issueNumber}))
                return fail(issues.lastError());
            // Each site is paid a batch of 28 delivery orders at a time (about 5,000 batches in
            // a million lines); batches older than three months before the last approval are
            // paid, but for a few.
            SiteBatch &batch = m_siteBatches[site];
            // A site's batch starts every 28 of its orders, and whether it is paid is drawn only
            // then and kept for the whole batch. Batches older than 90 days before the last
            // approval are paid, except with an 8% chance.
            if (batch.orders % ordersPerBatch == 0)
                batch.paid = day < lastApproval.addDays(-90) && !m_random.chance(8);
            // Orders 0..27 of a site are batch 1, order 28 starts batch 2.
            m_batch = batch.orders / ordersPerBatch + 1;
            m_batchPaid = batch.paid;
            ++batch.orders;
            order.issueNumber = m_issueNumber;
            order.paymentRemark = QStringLiteral("第%1批付款").arg(m_batch);
        }
        order.site = site;
        order.day = day;
        order.deliveryNumber = deliveryNumber(day, orderNumber);
        const int orderLines = 1 + m_random.below(8);
        for (int i = 0; i < orderLines && written < m_options.lines; ++i, ++written) {
            const bool approvedLine = written < approvedLines;
            BulkRecords<PurchaseLine> &target = approvedLine ? approved : pending;
            if (!target.add(line(order, approvedLine)))
                return fail(target.lastError());
            // Reports at 0, 10000, 20000 and so on; the call after the loop reports the final
            // count.
            if (progress && written % 10000 == 0)
                progress(written);
        }
    }
    if (progress)
        progress(written);
    // The buffered rows go out pending first, then approved, then issues; any flush failure stops
    // the rest.
    return (pending.flush() && approved.flush() && issues.flush()) || fail(m_database.lastError());
}

bool DemoWriter::writeRemittances()
{
    BulkRecords<Remitter> remitters(m_database, remitterTable());
    QString number;
    for (const char16_t *name : remitterNames) {
        number = nextRunningNumber(number, 1, 3, QStringLiteral("D001"));
        if (!remitters.add({0, number, text(name)}))
            return fail(remitters.lastError());
    }
    BulkRecords<Remittance> remittances(m_database, remittanceTable());
    number.clear();
    // At least three remittances, otherwise one per 200 lines: 5000 lines give 25, spread over the
    // same 730 days.
    const int count = qMax(3, m_options.lines / 200);
    for (int i = 0; i < count; ++i) {
        number = nextRunningNumber(number, 3, 5, QStringLiteral("RMB00001"));
        const QDateTime day = m_end.addDays(-730 + static_cast<qint64>(i) * 730 / count);
        // Draws 50..999 and multiplies by 10000 hundredths, so amounts run from 5000.00 to
        // 99900.00.
        const qint64 fen = (50 + m_random.below(950)) * 10000LL;
        // The remitter's name is drawn on its own from the same list, not taken from the record
        // just numbered.
        if (!remittances.add({0, number, day, text(m_random.pick(remitterNames)), money(fen),
                              QStringLiteral("工程备用金")})) {
            return fail(remittances.lastError());
        }
    }
    return (remitters.flush() && remittances.flush()) || fail(m_database.lastError());
}

bool DemoWriter::writeExpenses()
{
    BulkRecords<Expense> expenses(m_database, expenseTable());
    // At least three expenses, otherwise one per 100 lines: 5000 lines give 50.
    const int count = qMax(3, m_options.lines / 100);
    for (int i = 0; i < count; ++i) {
        const QDateTime day = m_end.addDays(-730 + static_cast<qint64>(i) * 730 / count);
        if (!expenses.add({0, day, text(m_random.pick(expenseItems)),
                           money(1000 + m_random.below(50000)), QString()})) {
            return fail(expenses.lastError());
        }
    }
    return expenses.flush() || fail(expenses.lastError());
}

bool DemoWriter::writeHeaders()
{
    const PrintHeaderRow header{0,
                                QStringLiteral("澄溪苑送货单"),
                                QStringLiteral("澄溪苑置业有限公司"),
                                QStringLiteral("合肥五金建材经营部"),
                                QStringLiteral("王建国"),
                                QStringLiteral("0551-65550000"),
                                QStringLiteral("澄溪苑置业有限公司"),
                                QStringLiteral("合肥五金建材经营部"),
                                QStringLiteral("034001900111"),
                                QStringLiteral("工程材料"),
                                QStringLiteral("00123456"),
                                QStringLiteral("澄溪苑发票")};
    qint64 id = 0;
    // insert writes any error straight into m_error, which fail() then keeps; the new id is not
    // used.
    return printHeaderTable().insert(m_database, header, &id, &m_error) || fail(m_error);
}

} // namespace

bool generateDemoData(Database &database, const DemoOptions &options, QString *error,
                      const std::function<void(int)> &progress)
{
    // At least one site is required because writeLines draws below(m_sites.size()). Zero lines is
    // allowed: the line loop then does not run.
    if (options.sites < 1 || options.lines < 0) {
        *error = QStringLiteral("工地数至少为 1，行数不能为负");
        return false;
    }
    return DemoWriter(database, options).write(error, progress);
}

} // namespace cxycg
