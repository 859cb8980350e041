#include "data/session.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"
#include "data/text_forms.h"
#include "ledger_fixture.h"
#include "printing/report_preview.h"
#include "printing/template_report.h"
#include "today/todays_purchases.h"
#include "today/todays_purchases_window.h"
#include "widgets/date_box.h"

#include <QDir>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QtEndian>

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

namespace {

const QDate today = QDate::currentDate();

// A ledger with a run directory whose settings send the pictures into a folder of the test.
class TodayFixture : public LedgerFixture {
public:
    explicit TodayFixture(Backend backend = Backend::Sqlite) : LedgerFixture(backend)
    {
        session.runDirectory = store.directory();
        session.printTexts.statementHeader = u"明细抬头"_s;
        QDir(store.directory()).mkpath(u"sjkrd"_s);
        setPicturesFolder(store.directory() + u"/图片"_s);
    }

    void setPicturesFolder(const QString &folder)
    {
        SettingsFile settings = SettingsFile::inRunDirectory(session.runDirectory);
        QVERIFY(settings::write(settings, settings::picturesFolder(), folder));
    }

    // A line of the table with its goods name, amount, change date and approval text.
    void line(LedgerTable table, const QString &goods, const QString &amount,
              const QDateTime &changed, const QString &approval = u"未审批"_s)
    {
        insert(table,
               {u"仓库名称"_s, u"商品名称"_s, u"商品数量"_s, u"采购单价"_s, u"采购金额"_s,
                u"审批签名"_s, u"入库日期"_s, u"变更日期"_s},
               {u"一号库"_s, goods, u"1"_s, amount, amount, approval,
                storedDateText(changed.addDays(-3)), storedDateText(changed)});
    }

    QStringList pendingRows()
    {
        return rows(LedgerTable::PendingLines,
                    {u"ID"_s, u"商品名称"_s, u"采购金额"_s, u"审批签名"_s, u"变更日期"_s});
    }

    Session session;
};

QDateTime at(const QDate &day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(day, QTime(hour, minute, second));
}

// The texts of one column of the window's list, top to bottom.
QStringList column(QWidget *window, int column)
{
    auto *list = control<QTableView>(window, u"超级列表框1"_s);
    QStringList texts;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        texts << list->model()->index(row, column).data().toString();
    return texts;
}

void tick(QWidget *window, int row)
{
    auto *list = control<QTableView>(window, u"超级列表框1"_s);
    QVERIFY(list->model()->setData(list->model()->index(row, 0), Qt::Checked, Qt::CheckStateRole));
}

QString totalLabel(QWidget *window)
{
    return control<QLabel>(window, u"标签金额"_s)->text();
}

void press(QWidget *window, const QString &button)
{
    control<QPushButton>(window, button)->click();
}

} // namespace

class TodaysPurchasesTest : public QObject {
    Q_OBJECT

private slots:
    void daysLines_data();
    void daysLines();
    void emptyDayThenDrop();
    void dropTickedKeepsTheStore();
    void dropNeverTakesALineForTheTotals();
    void dateBoxChoosesTheDay();
    void readFailureIsSaid();
    void printsTheChosenDayDatedToday();
    void altSSavesTheWholeList();
    void pictureFailureIsSaid();
    void minimisedWindowGivesNoPicture();
    void numbersAreShownWhole();
    void pictureTooTallIsRefused();
};

void TodaysPurchasesTest::daysLines_data()
{
    QTest::addColumn<Backend>("backend");
    for (const auto &[name, backend] : backends())
        QTest::newRow(name.constData()) << backend;
}

// The pending lines whose change date falls on the day, whatever their time of day; never an
// approved line, in either table, nor the day before or after.
void TodaysPurchasesTest::daysLines()
{
    QFETCH(Backend, backend);
    TodayFixture ledger(backend);
    const QDate day(2024, 3, 10);
    ledger.line(LedgerTable::PendingLines, u"前一天最后一秒"_s, u"1"_s,
                at(day.addDays(-1), 23, 59, 59));
    ledger.line(LedgerTable::PendingLines, u"昨天录今天改"_s, u"2"_s, at(day, 0));
    ledger.line(LedgerTable::PendingLines, u"已审批未搬走"_s, u"3"_s, at(day, 9), u"已审批"_s);
    ledger.line(LedgerTable::ApprovedLines, u"已审批"_s, u"4"_s, at(day, 9), u"已审批"_s);
    ledger.line(LedgerTable::PendingLines, u"晚上录的"_s, u"5"_s, at(day, 23, 59, 59));
    ledger.line(LedgerTable::PendingLines, u"第二天零点"_s, u"6"_s, at(day.addDays(1), 0));

    QList<PurchaseLine> lines;
    QString error;
    QVERIFY2(readDaysPendingLines(ledger.data.shared, day, &lines, &error), qPrintable(error));
    QStringList goods;
    for (const PurchaseLine &line : std::as_const(lines))
        goods << line.goodsName;
    QCOMPARE(goods, (QStringList{u"昨天录今天改"_s, u"晚上录的"_s}));
    QCOMPARE(lines.first().changeDate, at(day, 0));
}

void TodaysPurchasesTest::emptyDayThenDrop()
{
    TodayFixture ledger;
    ledger.line(LedgerTable::PendingLines, u"昨天的"_s, u"8"_s, at(today.addDays(-1), 10));
    TodaysPurchasesWindow window(ledger.session, ledger.data, ledger.prompter);
    QCOMPARE(column(&window, 0), QStringList());
    QCOMPARE(totalLabel(&window), QString());

    press(&window, u"超级按钮2"_s);
    QCOMPARE(column(&window, 0), QStringList{u"1"_s});
    QCOMPARE(column(&window, 7), QStringList{u"合计总额："_s});
    QCOMPARE(column(&window, 8), QStringList{u"＄0.00"_s});
    QCOMPARE(totalLabel(&window), u"合计：0.00元 【零 】"_s);
}

// Ticked items leave the list, the rest is numbered and added up again, the store keeps every
// line, and a refresh brings them back. A text that is no number adds 0.
void TodaysPurchasesTest::dropTickedKeepsTheStore()
{
    TodayFixture ledger;
    ledger.line(LedgerTable::PendingLines, u"螺丝"_s, u"10.5"_s, at(today, 8));
    ledger.line(LedgerTable::PendingLines, u"水泥"_s, u"面议"_s, at(today, 9));
    ledger.line(LedgerTable::PendingLines, u"钢管"_s, u"2"_s, at(today, 10));
    ledger.line(LedgerTable::PendingLines, u"电线"_s, u"3.25"_s, at(today, 11));
    const QStringList stored = ledger.pendingRows();
    TodaysPurchasesWindow window(ledger.session, ledger.data, ledger.prompter);
    QCOMPARE(column(&window, 0), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}));
    QCOMPARE(column(&window, 3), (QStringList{u"螺丝"_s, u"水泥"_s, u"钢管"_s, u"电线"_s, {}}));
    QCOMPARE(column(&window, 7).last(), u"合计总额"_s);
    QCOMPARE(column(&window, 8).last(), u"＄15.75"_s);
    QCOMPARE(totalLabel(&window), u"合计：15.75元 【壹拾伍元柒角伍分 】"_s);

    tick(&window, 0);
    tick(&window, 2);
    press(&window, u"超级按钮2"_s);
    QCOMPARE(column(&window, 0), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    QCOMPARE(column(&window, 3), (QStringList{u"水泥"_s, u"电线"_s, {}}));
    QCOMPARE(column(&window, 7).last(), u"合计总额："_s);
    QCOMPARE(column(&window, 8).last(), u"＄3.25"_s);
    QCOMPARE(totalLabel(&window), u"合计：3.25元 【叁元贰角伍分 】"_s);
    QCOMPARE(ledger.pendingRows(), stored);

    press(&window, u"超级按钮3"_s);
    QCOMPARE(column(&window, 3).size(), 5);
    QCOMPARE(column(&window, 8).last(), u"＄15.75"_s);
}

// The totals item has no check box and is known by its role: dropping with nothing ticked,
// again and again, never removes a line in its place.
void TodaysPurchasesTest::dropNeverTakesALineForTheTotals()
{
    TodayFixture ledger;
    ledger.line(LedgerTable::PendingLines, u"螺丝"_s, u"1"_s, at(today, 8));
    ledger.line(LedgerTable::PendingLines, u"水泥"_s, u"2"_s, at(today, 9));
    TodaysPurchasesWindow window(ledger.session, ledger.data, ledger.prompter);
    auto *list = control<QTableView>(&window, u"超级列表框1"_s);
    const QModelIndex totals = list->model()->index(2, 0);
    QVERIFY(totals.data(DaysLinesModel::TotalsRole).toBool());
    QVERIFY(!(totals.flags() & Qt::ItemIsUserCheckable));
    QVERIFY(!list->model()->setData(totals, Qt::Checked, Qt::CheckStateRole));
    for (int i = 0; i < 3; ++i)
        press(&window, u"超级按钮2"_s);
    QCOMPARE(column(&window, 3), (QStringList{u"螺丝"_s, u"水泥"_s, {}}));
    QCOMPARE(column(&window, 8).last(), u"＄3.00"_s);
}

void TodaysPurchasesTest::dateBoxChoosesTheDay()
{
    TodayFixture ledger;
    ledger.line(LedgerTable::PendingLines, u"昨天的"_s, u"8"_s, at(today.addDays(-1), 10));
    ledger.line(LedgerTable::PendingLines, u"今天的"_s, u"5"_s, at(today, 10));
    TodaysPurchasesWindow window(ledger.session, ledger.data, ledger.prompter);
    QCOMPARE(column(&window, 3), (QStringList{u"今天的"_s, {}}));
    control<DateBox>(&window, u"日期框1"_s)->setValue(at(today.addDays(-1), 0));
    QCOMPARE(column(&window, 3), (QStringList{u"昨天的"_s, {}}));
    QCOMPARE(column(&window, 1).first(), dateText(at(today.addDays(-1), 10)));
}

// A store that cannot be read is said, and the list is not passed off as an empty day's.
void TodaysPurchasesTest::readFailureIsSaid()
{
    TodayFixture ledger;
    ledger.line(LedgerTable::PendingLines, u"螺丝"_s, u"1"_s, at(today, 8));
    TodaysPurchasesWindow window(ledger.session, ledger.data, ledger.prompter);
    QVERIFY(ledger.prompter.texts(PromptKind::Message).isEmpty());
    QVERIFY(ledger.data.shared.execute(u"DROP TABLE \"采购出入库\""_s));
    press(&window, u"超级按钮3"_s);
    const QStringList messages = ledger.prompter.texts(PromptKind::Message);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith(u"读取数据失败"_s), qPrintable(messages.first()));
}

// The delivery note holds the chosen day's lines (not the totals item) and is dated the day it
// is printed, titled with the delivering unit of the configured header.
void TodaysPurchasesTest::printsTheChosenDayDatedToday()
{
    TodayFixture ledger;
    const QDate day = today.addDays(-2);
    ledger.insert(LedgerTable::PrintHeaders, {u"抬头选项"_s, u"送货单位"_s, u"收货单位"_s},
                  {u"明细抬头"_s, u"城西五金"_s, u"澄溪苑工地"_s});
    ledger.line(LedgerTable::PendingLines, u"螺丝"_s, u"10.5"_s, at(day, 8));
    ledger.line(LedgerTable::PendingLines, u"水泥"_s, u"2"_s, at(day, 9));
    TodaysPurchasesWindow window(ledger.session, ledger.data, ledger.prompter);
    control<DateBox>(&window, u"日期框1"_s)->setValue(at(day, 0));
    press(&window, u"超级按钮1"_s);
    auto *preview = window.findChild<ReportPreview *>();
    QVERIFY(preview);
    const auto *report = dynamic_cast<const TemplateReport *>(&preview->document());
    QVERIFY(report);
    QCOMPARE(report->rowCount(), 2);
    QCOMPARE(report->grandTotal(), 12.5);
    const ReportTable page = report->page(0);
    QStringList texts;
    for (int row = 0; row < page.rowCount(); ++row) {
        for (int col = 0; col < page.columnCount(); ++col)
            texts << page.text(row, col);
    }
    const QString all = texts.join(u'|');
    QVERIFY2(all.contains(u"城西五金（当天采购预览）"_s), qPrintable(all));
    QVERIFY2(all.contains(
                 u"送货日期：%1年%2月%3日"_s.arg(today.year()).arg(today.month()).arg(today.day())),
             qPrintable(all));
    QVERIFY2(!all.contains(u"%1年%2月%3日"_s.arg(day.year()).arg(day.month()).arg(day.day())),
             qPrintable(all));
    QVERIFY(!all.contains(u"合计总额"_s));
    delete preview;
}

// Alt+S writes the whole list (more lines than the window shows, with the captions, every text
// whole) as a 16-bit BMP into the configured folder; the window keeps its size.
void TodaysPurchasesTest::altSSavesTheWholeList()
{
    TodayFixture ledger;
    for (int i = 0; i < 40; ++i)
        ledger.line(LedgerTable::PendingLines, u"货%1"_s.arg(i), u"1"_s, at(today, 8));
    const QString longName = u"加长型"_s.repeated(20);
    ledger.line(LedgerTable::PendingLines, longName, u"1"_s, at(today, 8));
    TodaysPurchasesWindow window(ledger.session, ledger.data, ledger.prompter);
    showWindow(&window);
    const QSize size = window.size();
    auto *list = control<QTableView>(&window, u"超级列表框1"_s);
    QVERIFY(list->viewport()->height() < 42 * list->rowHeight(0));

    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    const QString file = window.pictureFile();
    QCOMPARE(QFileInfo(file).absolutePath(), QDir(ledger.store.directory()).filePath(u"图片"_s));
    QTRY_VERIFY2(QFile::exists(file),
                 qPrintable(ledger.prompter.texts(PromptKind::Balloon).join(u'\n')));
    QFile read(file);
    QVERIFY(read.open(QIODevice::ReadOnly));
    const QByteArray bytes = read.readAll();
    QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 28), quint16(16));
    const QImage picture = QImage::fromData(bytes, "BMP");
    const int expectedHeight = list->frameWidth() * 2 +
                               list->horizontalHeader()->sizeHint().height() +
                               42 * list->rowHeight(0);
    QCOMPARE(picture.height(), expectedHeight);
    // The long name is shown whole: its column is widened past the list's.
    const int nameWidth = list->fontMetrics().horizontalAdvance(longName);
    QVERIFY(list->columnWidth(3) < nameWidth);
    QVERIFY2(picture.width() >= list->frameWidth() * 2 + list->horizontalHeader()->length() -
                                    list->columnWidth(3) + nameWidth,
             qPrintable(QString::number(picture.width())));
    QCOMPARE(window.size(), size);
    QVERIFY(!(window.windowFlags() & Qt::WindowStaysOnTopHint));
    QCOMPARE(ledger.prompter.texts(PromptKind::Balloon),
             QStringList{u"截图已保存：%1"_s.arg(QDir::toNativeSeparators(file))});
}

// A folder that cannot be made (a file stands in its way) is said in a balloon; nothing passes
// for saved.
void TodaysPurchasesTest::pictureFailureIsSaid()
{
    TodayFixture ledger;
    ledger.line(LedgerTable::PendingLines, u"螺丝"_s, u"1"_s, at(today, 8));
    const QString blocker = ledger.store.directory() + u"/占位文件"_s;
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    ledger.setPicturesFolder(blocker + u"/图片"_s);
    TodaysPurchasesWindow window(ledger.session, ledger.data, ledger.prompter);
    showWindow(&window);
    press(&window, u"超级按钮4"_s);
    QVERIFY(!QFile::exists(window.pictureFile()));
    const QStringList balloons = ledger.prompter.texts(PromptKind::Balloon);
    QCOMPARE(balloons.size(), 1);
    QVERIFY2(balloons.first().startsWith(u"截图未能保存到"_s), qPrintable(balloons.first()));
}

// A minimised window gives no picture and writes no file: the picture saved before stays.
void TodaysPurchasesTest::minimisedWindowGivesNoPicture()
{
    TodayFixture ledger;
    ledger.line(LedgerTable::PendingLines, u"螺丝"_s, u"1"_s, at(today, 8));
    TodaysPurchasesWindow window(ledger.session, ledger.data, ledger.prompter);
    QVERIFY(window.listPicture().isNull()); // not shown yet
    showWindow(&window);
    QVERIFY(!window.listPicture().isNull());
    const QString file = window.pictureFile();
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile earlier(file);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();

    window.showMinimized();
    QTRY_VERIFY(window.isMinimized());
    QVERIFY(window.listPicture().isNull());
    press(&window, u"超级按钮4"_s);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier"));
    QCOMPARE(ledger.prompter.texts(PromptKind::Balloon),
             QStringList{u"窗口已最小化或隐藏，未截图"_s});
}

// Five-digit item numbers are shown whole beside their check boxes, the totals item's too.
void TodaysPurchasesTest::numbersAreShownWhole()
{
    TodayFixture ledger;
    {
        Transaction work(ledger.data.shared);
        for (int i = 0; i < 10000; ++i)
            ledger.line(LedgerTable::PendingLines, u"货"_s, u"1"_s, at(today, 8));
        QVERIFY(work.commit());
    }
    TodaysPurchasesWindow window(ledger.session, ledger.data, ledger.prompter);
    showWindow(&window);
    auto *list = control<QTableView>(&window, u"超级列表框1"_s);
    list->scrollToBottom();
    QCOMPARE(list->model()->index(10000, 0).data().toString(), u"10001"_s);
    // What the cells on show ask for, as the view's own delegate measures them.
    const int wanted = static_cast<QAbstractItemView *>(list)->sizeHintForColumn(0);
    QVERIFY2(list->columnWidth(0) >= wanted,
             qPrintable(u"%1 < %2"_s.arg(list->columnWidth(0)).arg(wanted)));
}

// A list taller than a BMP reader accepts is refused with a message and no file.
void TodaysPurchasesTest::pictureTooTallIsRefused()
{
    TodayFixture ledger;
    {
        Transaction work(ledger.data.shared);
        for (int i = 0; i < 1500; ++i)
            ledger.line(LedgerTable::PendingLines, u"货"_s, u"1"_s, at(today, 8));
        QVERIFY(work.commit());
    }
    TodaysPurchasesWindow window(ledger.session, ledger.data, ledger.prompter);
    showWindow(&window);
    QVERIFY(window.listPicture().isNull());
    press(&window, u"超级按钮4"_s);
    QVERIFY(!QFile::exists(window.pictureFile()));
    const QStringList messages = ledger.prompter.texts(PromptKind::Message);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains(u"32767"_s), qPrintable(messages.first()));
}

QTEST_MAIN(TodaysPurchasesTest)
#include "tst_todays_purchases.moc"
