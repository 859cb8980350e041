/*
 * Drives the print header window through its controls and checks the stored rows, both lists and
 * the prompts after each action. HeaderDriver seeds three rows into the header table, builds the
 * window with the fixture's prompter and a callback that counts opens of the defaults, then shows
 * it. Its helpers find controls by object name. They read the lists, the ten edit boxes and the
 * stored rows back as pipe-joined strings. Most tests first choose a kind with its radio button,
 * which decides the enabled boxes and the visible list, then pick a row, type and click a button.
 */
#include "ledger_fixture.h"
#include "masterdata/print_header_window.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <memory>

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

// Lets HeaderKind be a QTest data column and a QFETCH value.
Q_DECLARE_METATYPE(cxycg::HeaderKind)

namespace {

// The header table's columns after ID, in stored order.
const QStringList headerColumns{u"抬头选项"_s, u"收货单位"_s,   u"送货单位"_s,   u"联系人"_s,
                                u"电话"_s,     u"购买方名称"_s, u"销售方名称"_s, u"发票代码"_s,
                                u"税备注"_s,   u"号码"_s,       u"抬头选项B"_s};

// A statement header, an invoice header, and a row that carries one of each.
const QStringList headerRows{
    u"总公司|澄溪苑项目部|城西五金|王建国|13800000000||||||"_s,
    u"|||||澄溪苑置业|城西五金|3300|税率3%|0001|开票一"_s,
    u"李's 分部|翡翠湾项目部|城西五金|O'Hara|13900000000|翡翠湾置业|城东五金|3301|免税|0002|开票二"_s,
};

// Owns the fixture and the window. The fixture is declared first, so it is destroyed last and
// outlives the window built on its data and prompter.
class HeaderDriver {
public:
    // Each seed row is split on '|' into eleven values, empty strings included, so the other
    // kind's columns are stored empty. The window is built after the rows are in, so its lists
    // start with them.
    explicit HeaderDriver(Backend backend) : fixture(backend)
    {
        for (const QString &row : headerRows)
            fixture.insert(LedgerTable::PrintHeaders, headerColumns, row.split(u'|'));
        window = std::make_unique<PrintHeaderWindow>(fixture.data, fixture.prompter,
                                                     [this] { ++defaultsOpened; });
        showWindow(window.get());
    }

    // Edit boxes are found by the object names 编辑框1 to 编辑框10.
    QLineEdit *box(int number)
    {
        return control<QLineEdit>(window.get(), u"编辑框%1"_s.arg(number));
    }
    QPushButton *button(const QString &name) { return control<QPushButton>(window.get(), name); }
    // 超级列表框1 lists statement headers and 超级列表框2 lists invoice headers.
    QTableView *list(HeaderKind kind)
    {
        return control<QTableView>(window.get(), kind == HeaderKind::Statement ? u"超级列表框1"_s
                                                                               : u"超级列表框2"_s);
    }

    // Clicks the kind's radio button, 单选框1 or 单选框2, so the window's own handling of the choice
    // runs.
    void choose(HeaderKind kind)
    {
        QTest::mouseClick(control<QRadioButton>(window.get(), kind == HeaderKind::Statement
                                                                  ? u"单选框1"_s
                                                                  : u"单选框2"_s),
                          Qt::LeftButton);
    }

    void click(const QString &buttonName) { QTest::mouseClick(button(buttonName), Qt::LeftButton); }

    // Types the texts into 编辑框1 and the kind's boxes, in the order the window lists them.
    void type(HeaderKind kind, const QStringList &texts)
    {
        // Box 1 always takes the name. A statement then fills boxes 2 to 5 and an invoice fills
        // boxes 6 to 10, giving {1,2,3,4,5} or {1,6,7,8,9,10}.
        QList<int> boxes{1};
        for (int i = 0; i < (kind == HeaderKind::Statement ? 4 : 5); ++i)
            boxes << (kind == HeaderKind::Statement ? 2 : 6) + i;
        // A shorter list of texts clears the remaining boxes, since QStringList::value gives an
        // empty string past the end.
        for (int i = 0; i < boxes.size(); ++i)
            typeText(box(boxes.at(i)), texts.value(i));
    }

    QStringList listed(HeaderKind kind)
    {
        QStringList rows;
        // Reads every row and column of the view's model, the leading row-number column included.
        const QAbstractItemModel *model = list(kind)->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList texts;
            for (int column = 0; column < model->columnCount(); ++column)
                texts << model->index(row, column).data().toString();
            rows << texts.join(u'|');
        }
        return rows;
    }

    QStringList boxTexts()
    {
        QStringList texts;
        // Reads all ten boxes, enabled or not, so a check also sees that the other kind's boxes
        // stay empty.
        for (int i = 1; i <= 10; ++i)
            texts << box(i)->text();
        return texts;
    }

    // Rows in stored order, each as eleven columns joined with '|', directly comparable with
    // headerRows.
    QStringList stored() { return fixture.rows(LedgerTable::PrintHeaders, headerColumns); }
    // Only message-box prompts; questions are left out.
    QStringList messages() const { return fixture.prompter.texts(PromptKind::Message); }

    LedgerFixture fixture;
    // Incremented by the callback given to the window.
    int defaultsOpened = 0;
    std::unique_ptr<PrintHeaderWindow> window;
};

// A stored row from a header of the kind: its name, its fields, and the other kind's columns
// empty.
QString storedRow(HeaderKind kind, const QStringList &texts)
{
    // A statement fills the first five columns and leaves six empty, hence the six separators
    // after the join.
    if (kind == HeaderKind::Statement)
        return texts.join(u'|') + u"||||||"_s;
    // An invoice leaves the first five columns empty and stores its name last, in 抬头选项B. For
    // example, {开票三, 紫荆置业, 城西五金, 3302, 含税, 0003} becomes "|||||紫荆置业|城西五金|3302|含税|0003|开票三".
    return u"|||||"_s + texts.mid(1).join(u'|') + u'|' + texts.first();
}

// Columns shared by the data functions that vary both backend and kind.
void addKindAndBackendColumns()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<HeaderKind>("kind");
}

} // namespace

class TestPrintHeaderWindow : public QObject {
    Q_OBJECT

private slots:
    void choosingAKindShowsItsBoxesAndList_data();
    void choosingAKindShowsItsBoxesAndList();
    void add_data();
    void add();
    void doubleClickOpensTheHeaderUntilReturn();
    void change_data();
    void change();
    void remove_data();
    void remove();
    void storeFailures_data();
    void addThatTheStoreRefusesIsAMessageBox_data() { storeFailures_data(); }
    void addThatTheStoreRefusesIsAMessageBox();
    void removeOfAHeaderGoneElsewhereFails_data() { storeFailures_data(); }
    void removeOfAHeaderGoneElsewhereFails();
    void defaultsButtonOpensTheSystemDefaults();
};

void TestPrintHeaderWindow::choosingAKindShowsItsBoxesAndList_data()
{
    addKindAndBackendColumns();
    QTest::addColumn<QList<int>>("enabledBoxes");
    QTest::addColumn<QStringList>("listed");

    // The statement list shows seed rows 1 and 3, and the invoice list shows seed rows 2 and 3.
    // Each list numbers its rows from 1 by position rather than by stored ID.
    for (const auto &[label, backend] : backends()) {
        QTest::addRow("%s: statement", label.constData())
            << backend << HeaderKind::Statement << QList<int>{1, 2, 3, 4, 5}
            << QStringList{u"1|总公司|澄溪苑项目部|城西五金|王建国|13800000000"_s,
                           u"2|李's 分部|翡翠湾项目部|城西五金|O'Hara|13900000000"_s};
        // Seller before buyer, number before the tax remark.
        QTest::addRow("%s: invoice", label.constData())
            << backend << HeaderKind::Invoice << QList<int>{1, 6, 7, 8, 9, 10}
            << QStringList{u"1|开票一|城西五金|澄溪苑置业|3300|0001|税率3%"_s,
                           u"2|开票二|城东五金|翡翠湾置业|3301|0002|免税"_s};
    }
}

void TestPrintHeaderWindow::choosingAKindShowsItsBoxesAndList()
{
    QFETCH(Backend, backend);
    QFETCH(HeaderKind, kind);
    QFETCH(QList<int>, enabledBoxes);
    QFETCH(QStringList, listed);
    HeaderDriver driver(backend);
    const HeaderKind other =
        kind == HeaderKind::Statement ? HeaderKind::Invoice : HeaderKind::Statement;
    // Before any kind is chosen the window is 300 high, with adding and deleting enabled.
    QCOMPARE(driver.window->size(), QSize(673, 300));
    QVERIFY(driver.button(u"按钮_添加"_s)->isEnabled());
    QVERIFY(driver.button(u"按钮_删除"_s)->isEnabled());

    // Coming from the other kind with a row chosen and its texts in the boxes.
    driver.choose(other);
    // Double-clicks the other kind's first row, filling the boxes and choosing a row, which
    // choosing the kind must then clear.
    clickRow(driver.list(other), 0, true);
    QVERIFY(!driver.box(1)->text().isEmpty());
    // Low on the screen, where growing downward would take the window past its bottom edge.
    const QRect available = driver.window->screen()->availableGeometry();
    // The window's top sits 320 above the available bottom. At 661 high it would overrun by 341,
    // so it has to move up.
    driver.window->move(available.left(), available.bottom() - 320);
    driver.choose(kind);

    QCOMPARE(driver.window->size(), QSize(673, 661));
    const QRect frame = driver.window->frameGeometry();
    QVERIFY(frame.top() >= available.top());
    // Either the whole frame fits on the screen, or its top sits at the available top.
    QVERIFY(frame.bottom() <= available.bottom() || frame.top() == available.top());
    // Only box 1 and the chosen kind's boxes are enabled.
    for (int i = 1; i <= 10; ++i)
        QCOMPARE(driver.box(i)->isEnabled(), enabledBoxes.contains(i));
    QCOMPARE(driver.boxTexts(), QStringList(10, QString()));
    QVERIFY(driver.list(kind)->isVisible());
    QVERIFY(driver.list(other)->isHidden());
    QCOMPARE(driver.listed(kind), listed);

    // The choice forgot the other kind's row: there is nothing to change.
    driver.type(kind, {u"新名称"_s});
    // With no row chosen, 按钮_修改 must give the message 修改错误！！ and leave every stored row as seeded.
    driver.click(u"按钮_修改"_s);
    QCOMPARE(driver.messages(), QStringList{u"修改错误！！"_s});
    QCOMPARE(driver.stored(), headerRows);
}

void TestPrintHeaderWindow::add_data()
{
    addKindAndBackendColumns();
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("message"); // empty when the header is stored

    const QString exists = u"已存在名称无需重复添加！！"_s;
    const QString fillIn = u"请仔细填写内容"_s;
    for (const auto &[label, backend] : backends()) {
        const char *l = label.constData();
        QTest::addRow("%s: statement", l)
            << backend << HeaderKind::Statement
            << QStringList{u"三分部"_s, u"锦绣华庭"_s, u"城西五金"_s, QString(), u"0571-1"_s}
            << QString();
        QTest::addRow("%s: invoice", l) << backend << HeaderKind::Invoice
                                        << QStringList{u"开票三"_s, u"紫荆置业"_s, u"城西五金"_s,
                                                       u"3302"_s,   u"含税"_s,     u"0003"_s}
                                        << QString();
        // Names are compared within one kind: a name already stored for that kind gets the exists
        // message.
        QTest::addRow("%s: statement name taken", l)
            << backend << HeaderKind::Statement << QStringList{u"总公司"_s} << exists;
        // A name containing a single quote must still be found as taken.
        QTest::addRow("%s: quoted statement name taken", l)
            << backend << HeaderKind::Statement << QStringList{u"李's 分部"_s} << exists;
        QTest::addRow("%s: invoice name taken", l)
            << backend << HeaderKind::Invoice << QStringList{u"开票一"_s} << exists;
        // 总公司 is only a statement name, so an invoice may take it.
        QTest::addRow("%s: invoice with a statement's name", l)
            << backend << HeaderKind::Invoice
            << QStringList{u"总公司"_s, u"澄溪苑置业"_s, QString(), QString(), QString(), QString()}
            << QString();
        // A name made only of blanks is not refused, and it is stored as typed, blanks included.
        QTest::addRow("%s: only blanks, as typed", l)
            << backend << HeaderKind::Statement
            << QStringList{u"  "_s, QString(), QString(), QString(), QString()} << QString();
        // An empty name is refused with the message asking for the contents to be filled in.
        QTest::addRow("%s: empty name", l)
            << backend << HeaderKind::Invoice << QStringList{QString(), u"澄溪苑置业"_s} << fillIn;
    }
}

void TestPrintHeaderWindow::add()
{
    QFETCH(Backend, backend);
    QFETCH(HeaderKind, kind);
    QFETCH(QStringList, typed);
    QFETCH(QString, message);
    HeaderDriver driver(backend);
    // The kind is chosen before listedBefore is read, since the list shown depends on it.
    driver.choose(kind);
    const QStringList listedBefore = driver.listed(kind);

    driver.type(kind, typed);
    driver.click(u"按钮_添加"_s);

    // A refusal shows one message box captioned 信息：, leaves the stored rows as seeded and keeps
    // the typed name in box 1.
    if (!message.isEmpty()) {
        QCOMPARE(driver.messages(), QStringList{message});
        QCOMPARE(driver.fixture.prompter.prompts().first().caption, u"信息："_s);
        QCOMPARE(driver.stored(), headerRows);
        QCOMPARE(driver.box(1)->text(), typed.first());
        return;
    }
    QVERIFY(driver.fixture.prompter.prompts().isEmpty());
    // The new header is appended as the last stored row, with the other kind's columns empty, as
    // storedRow builds it.
    QCOMPARE(driver.stored(), headerRows + QStringList{storedRow(kind, typed)});
    QCOMPARE(driver.listed(kind).size(), listedBefore.size() + 1);
    // The list gains one row, numbered one past the old count, with the typed name in its second
    // cell.
    QVERIFY(driver.listed(kind).last().startsWith(
        u"%1|%2|"_s.arg(listedBefore.size() + 1).arg(typed.first())));
    // Every box is cleared after a successful add.
    QCOMPARE(driver.boxTexts(), QStringList(10, QString()));
}

void TestPrintHeaderWindow::doubleClickOpensTheHeaderUntilReturn()
{
    HeaderDriver driver(Backend::Sqlite);
    driver.choose(HeaderKind::Invoice);
    // Before a row is opened, 按钮_修改 is disabled and 按钮_取消 is hidden.
    QVERIFY(!driver.button(u"按钮_修改"_s)->isEnabled());
    QVERIFY(driver.button(u"按钮_取消"_s)->isHidden());

    // Double-clicks the second invoice row, which is seed row 3 and also carries a statement
    // header.
    clickRow(driver.list(HeaderKind::Invoice), 1, true);

    // Only box 1 and invoice boxes 6 to 10 are filled; the row's statement fields stay out of
    // boxes 2 to 5.
    QCOMPARE(driver.boxTexts(),
             (QStringList{u"开票二"_s, QString(), QString(), QString(), QString(), u"翡翠湾置业"_s,
                          u"城东五金"_s, u"3301"_s, u"免税"_s, u"0002"_s}));
    // While a header is open, adding and deleting are disabled and only changing or returning is
    // possible.
    QVERIFY(!driver.button(u"按钮_添加"_s)->isEnabled());
    QVERIFY(!driver.button(u"按钮_删除"_s)->isEnabled());
    QVERIFY(driver.button(u"按钮_修改"_s)->isEnabled());
    QVERIFY(driver.button(u"按钮_取消"_s)->isVisible());

    // 按钮_取消 puts the buttons back as they were before the double click, without any prompt.
    driver.click(u"按钮_取消"_s);

    QVERIFY(driver.button(u"按钮_添加"_s)->isEnabled());
    QVERIFY(driver.button(u"按钮_删除"_s)->isEnabled());
    QVERIFY(!driver.button(u"按钮_修改"_s)->isEnabled());
    QVERIFY(driver.button(u"按钮_取消"_s)->isHidden());
    QVERIFY(driver.fixture.prompter.prompts().isEmpty());
}

void TestPrintHeaderWindow::change_data()
{
    addKindAndBackendColumns();
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("message"); // empty when the header is changed
    // storedRow indexes the headerRows entry the change must rewrite, and storedAfter is that
    // whole row as expected afterwards.
    QTest::addColumn<int>("storedRow");
    QTest::addColumn<QString>("storedAfter");

    // Statement list row 1 and invoice list row 1 both open headerRows index 2, the row carrying
    // both kinds. In the first case, the empty 电话 typed here clears 13900000000.
    for (const auto &[label, backend] : backends()) {
        const char *l = label.constData();
        // The row's invoice header stays as it was.
        QTest::addRow("%s: statement of a row with both", l)
            << backend << HeaderKind::Statement << 1
            << QStringList{u"李's 分部（新）"_s, u"翡翠湾项目部"_s, u"城西五金"_s, u"李工"_s,
                           QString()}
            << QString() << 2
            << u"李's 分部（新）|翡翠湾项目部|城西五金|李工||翡翠湾置业|城东五金|3301|免税|0002|开票二"_s;
        // Invoice list row 0 is headerRows index 1; only the tax remark and the number change.
        QTest::addRow("%s: invoice", l)
            << backend << HeaderKind::Invoice << 0
            << QStringList{u"开票一"_s, u"澄溪苑置业"_s, u"城西五金"_s,
                           u"3300"_s,   u"税率1%"_s,     u"0009"_s}
            << QString() << 1 << u"|||||澄溪苑置业|城西五金|3300|税率1%|0009|开票一"_s;
        // Names are not tested against the others' on a change.
        QTest::addRow("%s: another header's name", l)
            << backend << HeaderKind::Statement << 1
            << QStringList{u"总公司"_s, u"翡翠湾项目部"_s, u"城西五金"_s, u"O'Hara"_s,
                           u"13900000000"_s}
            << QString() << 2
            << u"总公司|翡翠湾项目部|城西五金|O'Hara|13900000000|翡翠湾置业|城东五金|3301|免税|0002|开票二"_s;
        // An empty name gives the fill-in message, and headerRows index 2 must stay as seeded.
        QTest::addRow("%s: empty name", l)
            << backend << HeaderKind::Invoice << 1 << QStringList{QString(), u"翡翠湾置业"_s}
            << u"请仔细填写内容"_s << 2 << headerRows.at(2);
    }
}

void TestPrintHeaderWindow::change()
{
    QFETCH(Backend, backend);
    QFETCH(HeaderKind, kind);
    QFETCH(int, row);
    QFETCH(QStringList, typed);
    QFETCH(QString, message);
    QFETCH(int, storedRow);
    QFETCH(QString, storedAfter);
    HeaderDriver driver(backend);
    driver.choose(kind);
    // The row is opened by double click, and the change writes it back.
    clickRow(driver.list(kind), row, true);

    driver.type(kind, typed);
    driver.click(u"按钮_修改"_s);

    // The expected rows are the seed with only that one row replaced, so a change to any other row
    // fails the comparison.
    QStringList stored = headerRows;
    stored[storedRow] = storedAfter;
    QCOMPARE(driver.stored(), stored);
    QCOMPARE(driver.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    if (message.isEmpty()) {
        QCOMPARE(driver.boxTexts(), QStringList(10, QString()));
        // The same list row shows the new name in its second cell; the row keeps its place.
        QCOMPARE(driver.listed(kind).at(row).section(u'|', 1, 1), typed.first());
    }
    // The buttons stay as the double click left them until "返回".
    QVERIFY(driver.button(u"按钮_修改"_s)->isEnabled());
    QVERIFY(!driver.button(u"按钮_添加"_s)->isEnabled());
}

void TestPrintHeaderWindow::remove_data()
{
    addKindAndBackendColumns();
    QTest::addColumn<int>("row"); // -1: no row chosen
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("deletedRow"); // -1: none

    for (const auto &[label, backend] : backends()) {
        const char *l = label.constData();
        // The row's invoice header goes with it.
        QTest::addRow("%s: statement of a row with both, OK", l)
            << backend << HeaderKind::Statement << 1 << true << 2;
        // Invoice list row 0 is headerRows index 1.
        QTest::addRow("%s: invoice, OK", l) << backend << HeaderKind::Invoice << 0 << true << 1;
        // Answering the question with Cancel deletes nothing.
        QTest::addRow("%s: Cancel", l) << backend << HeaderKind::Invoice << 1 << false << -1;
        // With no chosen row, the window refuses with a message instead of asking.
        QTest::addRow("%s: no row chosen", l)
            << backend << HeaderKind::Statement << -1 << true << -1;
    }
}

void TestPrintHeaderWindow::remove()
{
    QFETCH(Backend, backend);
    QFETCH(HeaderKind, kind);
    QFETCH(int, row);
    QFETCH(bool, answer);
    QFETCH(int, deletedRow);
    HeaderDriver driver(backend);
    driver.choose(kind);
    // The answer is scripted before the click, so it is ready when the question prompt comes.
    driver.fixture.prompter.answerQuestion(answer);
    if (row >= 0)
        clickRow(driver.list(kind), row);

    driver.click(u"按钮_删除"_s);

    QStringList stored = headerRows;
    if (deletedRow >= 0)
        stored.removeAt(deletedRow);
    QCOMPARE(driver.stored(), stored);
    if (row < 0) {
        QCOMPARE(driver.messages(), QStringList{u"该表未选择!请选择有内容的删除项!"_s});
        // The scripted answer is left over, showing that no question was asked.
        QVERIFY(!driver.fixture.prompter.scriptUsedUp());
        return;
    }
    const QList<Prompt> &prompts = driver.fixture.prompter.prompts();
    QCOMPARE(prompts.size(), 1);
    QCOMPARE(prompts.first().kind, PromptKind::Question);
    QCOMPARE(prompts.first().text, u"是否删除"_s);
    QCOMPARE(prompts.first().caption, u"信息"_s);
    // Each list starts with two rows; a deletion leaves one.
    QCOMPARE(driver.listed(kind).size(), deletedRow >= 0 ? 1 : 2);
}

// One row per backend, shared as the data function of the two store-failure tests.
void TestPrintHeaderWindow::storeFailures_data()
{
    QTest::addColumn<Backend>("backend");
    for (const auto &[label, backend] : backends())
        QTest::newRow(label.constData()) << backend;
}

// A name longer than a text column holds.
void TestPrintHeaderWindow::addThatTheStoreRefusesIsAMessageBox()
{
    QFETCH(Backend, backend);
    HeaderDriver driver(backend);
    driver.choose(HeaderKind::Invoice);

    // A 256-character name, longer than a text column holds, so the store itself refuses after the
    // window's own checks pass.
    driver.type(HeaderKind::Invoice, {QString(256, u'票')});
    driver.click(u"按钮_添加"_s);

    const QList<Prompt> &prompts = driver.fixture.prompter.prompts();
    QCOMPARE(prompts.size(), 1);
    // The refusal is a warning box captioned 错误. Its text adds the store's reason after the fixed
    // prefix, so it must be longer than the prefix alone.
    QCOMPARE(prompts.first().caption, u"错误"_s);
    QCOMPARE(prompts.first().icon, PromptIcon::Warning);
    QVERIFY2(prompts.first().text.startsWith(u"写入数据失败，原因为："_s) &&
                 prompts.first().text.size() > QStringLiteral("写入数据失败，原因为：").size(),
             qPrintable(prompts.first().text));
    QCOMPARE(driver.stored(), headerRows);
}

void TestPrintHeaderWindow::removeOfAHeaderGoneElsewhereFails()
{
    QFETCH(Backend, backend);
    HeaderDriver driver(backend);
    driver.choose(HeaderKind::Statement);
    // Chooses row 0, 总公司, while it is still stored.
    clickRow(driver.list(HeaderKind::Statement), 0);
    // Another workstation deletes the header meanwhile.
    QVERIFY(driver.fixture.data.shared.execute(
        u"DELETE FROM \"打印文本抬头添加\" WHERE \"抬头选项\" = ?"_s, {u"总公司"_s}));
    // The confirmation is answered yes, so the window goes on to delete a header that is no longer
    // stored.
    driver.fixture.prompter.answerQuestion(true);

    driver.click(u"按钮_删除"_s);

    const QStringList messages = driver.messages();
    QCOMPARE(messages.size(), 1);
    // The failure message starts with 删除失败! and names the header.
    QVERIFY2(messages.first().startsWith(u"删除失败!"_s) && messages.first().contains(u"总公司"_s),
             qPrintable(messages.first()));
    // Only the row removed directly is gone; the window removed nothing more.
    QCOMPARE(driver.stored(), headerRows.mid(1));
}

void TestPrintHeaderWindow::defaultsButtonOpensTheSystemDefaults()
{
    HeaderDriver driver(Backend::Sqlite);
    // The button runs the callback given to the window exactly once.
    driver.click(u"按钮_默认设置"_s);
    QCOMPARE(driver.defaultsOpened, 1);
}

QTEST_MAIN(TestPrintHeaderWindow)
#include "tst_print_header_window.moc"
