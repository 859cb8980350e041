/*
 * Drives the site window through its widgets on every backend and checks both what it shows and
 * what lands in the ledger tables. SiteDriver seeds the sites and both line tables before building
 * the window, so the window reads a filled ledger when it opens. Its helpers type and click like a
 * user and read back the list, the stored rows and the balloons the prompter recorded. An answer
 * to a question must be scripted on the prompter before the click that asks it. Store failures are
 * forced by the fixture's refuse or by over-long input, and most such tests then store another
 * site to show nothing was left half done.
 */
#include "ledger_fixture.h"
#include "masterdata/site_window.h"

#include <QPushButton>
#include <QTableView>
#include <memory>

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

namespace {

// Column lists in the order the "name|number" and "site|goods" strings split into, so each split
// value goes to the column at the same position.
const QStringList siteColumns{u"仓库名称B"_s, u"RD单号"_s};
const QStringList lineColumns{u"仓库名称"_s, u"商品名称"_s};

// The site window over a ledger with the sites ("name|number") and lines ("site|goods").
class SiteDriver {
public:
    // Rows are inserted in list order before the window exists, so its first read sees them; a
    // "name|" string stores an empty number, which buttonsFollowTheChosenRow relies on.
    explicit SiteDriver(Backend backend, const QStringList &sites = {},
                        const QStringList &pendingLines = {}, const QStringList &approvedLines = {})
        : fixture(backend)
    {
        for (const QString &site : sites)
            fixture.insert(LedgerTable::Sites, siteColumns, site.split(u'|'));
        for (const QString &line : pendingLines)
            fixture.insert(LedgerTable::PendingLines, lineColumns, line.split(u'|'));
        for (const QString &line : approvedLines)
            fixture.insert(LedgerTable::ApprovedLines, lineColumns, line.split(u'|'));
        window = std::make_unique<SiteWindow>(fixture.data, fixture.prompter);
        showWindow(window.get());
    }

    // Each accessor looks its control up by object name through the window on every call rather
    // than keeping a pointer.
    QLineEdit *name() { return control<QLineEdit>(window.get(), u"编辑框_仓库名称"_s); }
    QLineEdit *number() { return control<QLineEdit>(window.get(), u"编辑框_编号"_s); }
    QPushButton *renameButton() { return control<QPushButton>(window.get(), u"按钮_修改"_s); }
    QPushButton *deleteButton() { return control<QPushButton>(window.get(), u"按钮1"_s); }
    QPushButton *addButton() { return control<QPushButton>(window.get(), u"按钮_添加"_s); }
    QTableView *list() { return control<QTableView>(window.get(), u"超级列表框1"_s); }

    // Any balloon or message the click raises stays in the fixture's prompter for the test to
    // read; the name box is left as the window leaves it.
    void add(const QString &typed)
    {
        typeText(name(), typed);
        QTest::mouseClick(addButton(), Qt::LeftButton);
    }

    // Chooses the row before typing, so the window has a site whose name the typed text replaces.
    void rename(int row, const QString &typed)
    {
        clickRow(list(), row, true);
        typeText(name(), typed);
        QTest::mouseClick(renameButton(), Qt::LeftButton);
    }

    // The list's rows as "number|name|site number".
    QStringList listed()
    {
        QStringList rows;
        const QAbstractItemModel *model = list()->model();
        // Every column of the model is joined, so a row reads like "1|澄溪苑一期|RD000001", the same
        // form numbered() builds.
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList texts;
            for (int column = 0; column < model->columnCount(); ++column)
                texts << model->index(row, column).data().toString();
            rows << texts.join(u'|');
        }
        return rows;
    }

    // Read straight from the stored table as "name|number" in table order, independent of what the
    // list shows.
    QStringList sites() { return fixture.rows(LedgerTable::Sites, siteColumns); }
    // Only the site column of each line, so a rename's effect on the line tables can be compared
    // name by name.
    QStringList pendingSites() { return fixture.rows(LedgerTable::PendingLines, {u"仓库名称"_s}); }
    QStringList approvedSites()
    {
        return fixture.rows(LedgerTable::ApprovedLines, {u"仓库名称"_s});
    }
    // Only balloon prompts; message boxes and questions are filtered out by kind.
    QStringList balloons() const { return fixture.prompter.texts(PromptKind::Balloon); }

    // Declared before window, so the ledger and prompter are built first and, with members
    // destroyed in reverse order, outlive the window.
    LedgerFixture fixture;
    std::unique_ptr<SiteWindow> window;
};

// The list as the window shows stored sites: numbered from 1.
QStringList numbered(const QStringList &sites)
{
    // Example: {"a|RD000001"} becomes {"1|a|RD000001"}, matching what listed() returns for one
    // stored site.
    QStringList rows;
    for (int i = 0; i < sites.size(); ++i)
        rows << QString::number(i + 1) + u'|' + sites.at(i);
    return rows;
}

// Every site is named by both pending and approved lines, 澄溪苑一期 twice among the pending ones, so
// each rename has rows to carry in both tables.
const QStringList renameSites{u"澄溪苑一期|RD000001"_s, u"翡翠湾|RD000002"_s,
                              u"李's 工地|RD000003"_s};
const QStringList renamePending{u"澄溪苑一期|水泥"_s, u"翡翠湾|铁钉"_s, u"澄溪苑一期|扎丝"_s,
                                u"李's 工地|电线"_s};
const QStringList renameApproved{u"李's 工地|龙骨"_s, u"澄溪苑一期|石膏板"_s, u"翡翠湾|手套"_s};

} // namespace

class TestSiteWindow : public QObject {
    Q_OBJECT

private slots:
    void opensWithNextNumberAndList_data();
    void opensWithNextNumberAndList();
    void add_data();
    void add();
    void addThatTheStoreRefusesIsAMessageBox_data();
    void addThatTheStoreRefusesIsAMessageBox();
    void numberOfADeletedLastSiteIsGivenAgain_data();
    void numberOfADeletedLastSiteIsGivenAgain();
    void buttonsFollowTheChosenRow();
    void rename_data();
    void rename();
    void renameThatFailsHalfWayChangesNothing_data();
    void renameThatFailsHalfWayChangesNothing();
    void remove_data();
    void remove();
    void removeThatTheStoreRefusesSaysSo_data();
    void removeThatTheStoreRefusesSaysSo();
    void removeWithoutAChosenRowIsRefused();
};

void TestSiteWindow::opensWithNextNumberAndList_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QStringList>("sites");
    QTest::addColumn<QString>("nextNumber");

    // In the second row the last stored row holds RD000004, so the window offers RD000005 even
    // though RD000009 is stored.
    for (const auto &[label, backend] : backends()) {
        QTest::addRow("%s: no sites", label.constData())
            << backend << QStringList() << u"RD000001"_s;
        // The number follows the last row in table order, not the highest number.
        QTest::addRow("%s: sites", label.constData())
            << backend << QStringList{u"澄溪苑一期|RD000009"_s, u"O'Hara|RD000004"_s}
            << u"RD000005"_s;
    }
}

void TestSiteWindow::opensWithNextNumberAndList()
{
    QFETCH(Backend, backend);
    QFETCH(QStringList, sites);
    QFETCH(QString, nextNumber);
    SiteDriver driver(backend, sites);

    // Opening also fixes the title and size, and raises no prompt of any kind.
    QCOMPARE(driver.window->windowTitle(), u"项目名称增加"_s);
    QCOMPARE(driver.window->size(), QSize(592, 501));
    QCOMPARE(driver.number()->text(), nextNumber);
    QCOMPARE(driver.listed(), numbered(sites));
    QVERIFY(driver.fixture.prompter.prompts().isEmpty());
}

void TestSiteWindow::add_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("balloon");
    QTest::addColumn<QString>("stored");

    // Names are trimmed before both the duplicate check and storing, so blanks around a name
    // neither make it new nor get stored; an empty or all-blank entry asks for a name instead.
    const QString added = u"录取项目名称成功！"_s;
    const QString exists = u"已经存在这个名称，无需重复增加！"_s;
    const QString enterName = u"请输入仓库名称"_s;
    for (const auto &[label, backend] : backends()) {
        const char *l = label.constData();
        QTest::addRow("%s: new", l) << backend << u"翡翠湾二期"_s << added << u"翡翠湾二期"_s;
        QTest::addRow("%s: blanks around", l)
            << backend << u"  翡翠湾二期 \t"_s << added << u"翡翠湾二期"_s;
        QTest::addRow("%s: quote", l) << backend << u"李's 工地"_s << added << u"李's 工地"_s;
        QTest::addRow("%s: same name", l) << backend << u"澄溪苑一期"_s << exists << QString();
        QTest::addRow("%s: same name with blanks", l)
            << backend << u" 澄溪苑一期  "_s << exists << QString();
        QTest::addRow("%s: same quoted name", l) << backend << u"O'Hara"_s << exists << QString();
        QTest::addRow("%s: empty", l) << backend << QString() << enterName << QString();
        QTest::addRow("%s: only blanks", l) << backend << u"   "_s << enterName << QString();
    }
}

void TestSiteWindow::add()
{
    QFETCH(Backend, backend);
    QFETCH(QString, typed);
    QFETCH(QString, balloon);
    QFETCH(QString, stored);
    const QStringList before{u"澄溪苑一期|RD000001"_s, u"O'Hara|RD000002"_s};
    // Two stored sites, so a successful add takes RD000003.
    SiteDriver driver(backend, before);

    driver.add(typed);

    // Every case raises exactly one balloon and no message box, whether the add succeeds or is
    // refused.
    QCOMPARE(driver.balloons(), QStringList{balloon});
    QVERIFY(driver.fixture.prompter.texts(PromptKind::Message).isEmpty());
    // On refusal nothing is stored, the box keeps the text exactly as typed, blanks included, and
    // the offered number is still RD000003.
    if (stored.isEmpty()) {
        QCOMPARE(driver.sites(), before);
        QCOMPARE(driver.name()->text(), typed);
        QCOMPARE(driver.number()->text(), u"RD000003"_s);
        return;
    }
    // On success the trimmed name is appended with RD000003, the name box is cleared and the next
    // number moves on to RD000004.
    const QStringList after = before + QStringList{stored + u"|RD000003"_s};
    QCOMPARE(driver.sites(), after);
    QCOMPARE(driver.listed(), numbered(after));
    QCOMPARE(driver.name()->text(), QString());
    QCOMPARE(driver.number()->text(), u"RD000004"_s);
}

void TestSiteWindow::addThatTheStoreRefusesIsAMessageBox_data()
{
    QTest::addColumn<Backend>("backend");
    for (const auto &[label, backend] : backends())
        QTest::newRow(label.constData()) << backend;
}

// A name longer than a text column holds.
void TestSiteWindow::addThatTheStoreRefusesIsAMessageBox()
{
    QFETCH(Backend, backend);
    SiteDriver driver(backend, {u"澄溪苑一期|RD000001"_s});

    // Here the store itself refuses the write, and that surfaces as a warning message box rather
    // than a balloon.
    driver.add(QString(256, u'工'));

    const QList<Prompt> &prompts = driver.fixture.prompter.prompts();
    // Exactly one prompt: a Message captioned 错误 with a warning icon, whose text is the failure
    // prefix followed by a non-empty reason.
    QCOMPARE(prompts.size(), 1);
    QCOMPARE(prompts.first().kind, PromptKind::Message);
    QCOMPARE(prompts.first().caption, u"错误"_s);
    QCOMPARE(prompts.first().icon, PromptIcon::Warning);
    QVERIFY2(prompts.first().text.startsWith(u"写入数据失败，原因为："_s) &&
                 prompts.first().text.size() > QStringLiteral("写入数据失败，原因为：").size(),
             qPrintable(prompts.first().text));
    QCOMPARE(driver.sites(), QStringList{u"澄溪苑一期|RD000001"_s});
    QCOMPARE(driver.listed(), QStringList{u"1|澄溪苑一期|RD000001"_s});

    // The failed transaction is gone: the next site is stored with the number it would have had.
    driver.add(u"翡翠湾"_s);
    // RD000002 shows the refused add did not use up a number.
    QCOMPARE(driver.sites(), (QStringList{u"澄溪苑一期|RD000001"_s, u"翡翠湾|RD000002"_s}));
}

void TestSiteWindow::numberOfADeletedLastSiteIsGivenAgain_data()
{
    // Reuses the single backend column of addThatTheStoreRefusesIsAMessageBox_data.
    addThatTheStoreRefusesIsAMessageBox_data();
}

void TestSiteWindow::numberOfADeletedLastSiteIsGivenAgain()
{
    QFETCH(Backend, backend);
    // Starts with no sites, so the two adds take RD000001 and RD000002.
    SiteDriver driver(backend);

    driver.add(u"澄溪苑一期"_s);
    driver.add(u"翡翠湾"_s);
    QCOMPARE(driver.sites(), (QStringList{u"澄溪苑一期|RD000001"_s, u"翡翠湾|RD000002"_s}));

    // The yes answer is scripted before the click that asks it. Removing the last row makes the
    // next number RD000002 again, because the number follows the last remaining row.
    clickRow(driver.list(), 1);
    driver.fixture.prompter.answerQuestion(true);
    QTest::mouseClick(driver.deleteButton(), Qt::LeftButton);
    QCOMPARE(driver.sites(), QStringList{u"澄溪苑一期|RD000001"_s});
    QCOMPARE(driver.number()->text(), u"RD000002"_s);

    driver.add(u"锦绣华庭"_s);
    QCOMPARE(driver.sites(), (QStringList{u"澄溪苑一期|RD000001"_s, u"锦绣华庭|RD000002"_s}));
}

void TestSiteWindow::buttonsFollowTheChosenRow()
{
    // The second site came from elsewhere without a number.
    SiteDriver driver(Backend::Sqlite, {u"澄溪苑一期|RD000001"_s, u"翡翠湾|"_s});
    // At open the rename button is hidden and the delete button shown, though no row is chosen
    // yet.
    QVERIFY(driver.renameButton()->isHidden());
    QVERIFY(driver.deleteButton()->isVisible());

    // Choosing the row without a number hides the delete button; choosing a numbered row shows it
    // again and keeps rename hidden.
    clickRow(driver.list(), 1);
    QVERIFY(driver.deleteButton()->isHidden());

    clickRow(driver.list(), 0);
    QVERIFY(driver.deleteButton()->isVisible());
    QVERIFY(driver.renameButton()->isHidden());

    // Double-clicking the name cell in column 1 loads that name into the name box and shows the
    // rename button.
    QTest::mouseDClick(driver.list()->viewport(), Qt::LeftButton, {},
                       driver.list()->visualRect(driver.list()->model()->index(0, 1)).center());
    QCOMPARE(driver.name()->text(), u"澄溪苑一期"_s);
    QVERIFY(driver.renameButton()->isVisible());

    // Moving focus to the add button hides both row buttons again, and nothing along the way
    // raises a prompt.
    driver.addButton()->setFocus();
    QVERIFY(driver.renameButton()->isHidden());
    QVERIFY(driver.deleteButton()->isHidden());
    QVERIFY(driver.fixture.prompter.prompts().isEmpty());
}

void TestSiteWindow::rename_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("newName"); // empty when the rename is refused

    for (const auto &[label, backend] : backends()) {
        const char *l = label.constData();
        QTest::addRow("%s: new name", l)
            << backend << 0 << u"澄溪苑一期东区"_s << u"澄溪苑一期东区"_s;
        QTest::addRow("%s: quoted to quoted", l) << backend << 2 << u"O'Hara"_s << u"O'Hara"_s;
        QTest::addRow("%s: blanks around", l)
            << backend << 1 << u"  翡翠湾花园 "_s << u"翡翠湾花园"_s;
        // The two sites' lines are one site's now, and the site table has the name twice.
        QTest::addRow("%s: another site's name", l) << backend << 0 << u"翡翠湾"_s << u"翡翠湾"_s;
        // A single blank trims to nothing, so this rename is refused.
        QTest::addRow("%s: empty", l) << backend << 1 << u" "_s << QString();
    }
}

void TestSiteWindow::rename()
{
    QFETCH(Backend, backend);
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, newName);
    SiteDriver driver(backend, renameSites, renamePending, renameApproved);
    // The site-name part of the chosen row; for example, row 1 gives 翡翠湾.
    const QString oldName = renameSites.at(row).section(u'|', 0, 0);
    // Builds the expected line tables: every entry naming oldName becomes newName and all others
    // stay. Renaming row 0 to 翡翠湾 thus puts both former sites' lines under one name.
    const auto renamed = [&](QStringList names) {
        for (QString &name : names) {
            if (name == oldName)
                name = newName;
        }
        return names;
    };
    const QStringList pendingBefore = driver.pendingSites();
    const QStringList approvedBefore = driver.approvedSites();

    driver.rename(row, typed);

    // A refused rename raises one balloon and changes neither the site row nor any line.
    if (newName.isEmpty()) {
        QCOMPARE(driver.balloons(), QStringList{u"请输入仓库名称"_s});
        QCOMPARE(driver.sites(), renameSites);
        QCOMPARE(driver.pendingSites(), pendingBefore);
        QCOMPARE(driver.approvedSites(), approvedBefore);
        return;
    }
    // A successful rename raises no prompt at all, keeps the site's number, rewrites the matching
    // lines in both tables and clears the name box.
    QVERIFY(driver.fixture.prompter.prompts().isEmpty());
    QStringList sites = renameSites;
    sites[row] = newName + u'|' + renameSites.at(row).section(u'|', 1);
    QCOMPARE(driver.sites(), sites);
    QCOMPARE(driver.listed(), numbered(sites));
    QCOMPARE(driver.name()->text(), QString());
    QCOMPARE(driver.pendingSites(), renamed(pendingBefore));
    QCOMPARE(driver.approvedSites(), renamed(approvedBefore));
}

void TestSiteWindow::renameThatFailsHalfWayChangesNothing_data()
{
    addThatTheStoreRefusesIsAMessageBox_data();
}

// The site row refuses the change after both line tables were changed.
void TestSiteWindow::renameThatFailsHalfWayChangesNothing()
{
    QFETCH(Backend, backend);
    SiteDriver driver(backend, renameSites, renamePending, renameApproved);
    const QStringList pendingBefore = driver.pendingSites();
    const QStringList approvedBefore = driver.approvedSites();
    // Only the site row's UPDATE is refused. Since both line tables were already changed by then,
    // finding them unchanged below shows all three writes were undone together.
    driver.fixture.refuse(u"UPDATE"_s, LedgerTable::Sites);

    driver.rename(0, u"澄溪苑一期东区"_s);

    // This failure arrives as a balloon carrying the refusal text, unlike the refused add's
    // message box.
    const QStringList balloons = driver.balloons();
    QCOMPARE(balloons.size(), 1);
    QVERIFY2(balloons.first().startsWith(u"修改数据失败，原因为："_s) &&
                 balloons.first().contains(u"refused by the test"_s),
             qPrintable(balloons.first()));
    QCOMPARE(driver.sites(), renameSites);
    QCOMPARE(driver.pendingSites(), pendingBefore);
    QCOMPARE(driver.approvedSites(), approvedBefore);

    // Nothing of the failed rename is left open: the window goes on storing.
    driver.add(u"锦绣华庭"_s);
    // RD000004 is the number after the three seeded sites.
    QCOMPARE(driver.sites(), renameSites + QStringList{u"锦绣华庭|RD000004"_s});
}

void TestSiteWindow::remove_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("balloon");
    QTest::addColumn<bool>("deleted");

    const QString used = u"仓库名称已被使用，不能删除该项目！"_s;
    for (const auto &[label, backend] : backends()) {
        const char *l = label.constData();
        // Rows 2 and 3 are named by no line, and row 3 answers Cancel. Rows 0 and 1 are named by a
        // pending and an approved line respectively, and their scripted answer is never used.
        QTest::addRow("%s: unused, OK", l) << backend << 2 << true << QString() << true;
        QTest::addRow("%s: unused, Cancel", l) << backend << 3 << false << QString() << false;
        QTest::addRow("%s: used by a pending line", l) << backend << 0 << true << used << false;
        QTest::addRow("%s: used by an approved line", l) << backend << 1 << true << used << false;
    }
}

void TestSiteWindow::remove()
{
    QFETCH(Backend, backend);
    QFETCH(int, row);
    QFETCH(bool, answer);
    QFETCH(QString, balloon);
    QFETCH(bool, deleted);
    const QStringList sites{u"澄溪苑一期|RD000001"_s, u"翡翠湾|RD000002"_s, u"李's 工地|RD000003"_s,
                            u"O'Hara|RD000004"_s};
    // Each used site has a line in one table only; the unused ones are named by none.
    SiteDriver driver(backend, sites, {u"澄溪苑一期|水泥"_s}, {u"翡翠湾|铁钉"_s});
    // Scripted before the click because the confirmation is asked during it.
    driver.fixture.prompter.answerQuestion(answer);

    clickRow(driver.list(), row);
    QTest::mouseClick(driver.deleteButton(), Qt::LeftButton);

    QStringList remaining = sites;
    if (deleted)
        remaining.removeAt(row);
    QCOMPARE(driver.sites(), remaining);
    QCOMPARE(driver.listed(), numbered(remaining));
    // Only a used site raises a balloon; answering OK or Cancel raises none.
    QCOMPARE(driver.balloons(), balloon.isEmpty() ? QStringList() : QStringList{balloon});
    const QList<Prompt> questions = [&] {
        QList<Prompt> asked;
        for (const Prompt &prompt : driver.fixture.prompter.prompts()) {
            if (prompt.kind == PromptKind::Question)
                asked << prompt;
        }
        return asked;
    }();
    // A used site is refused before any question is asked, and its row stays chosen with the
    // delete button shown.
    if (!balloon.isEmpty()) {
        QVERIFY(questions.isEmpty());
        QVERIFY(driver.deleteButton()->isVisible());
        return;
    }
    // Otherwise one question is asked whatever the answer, and afterwards the delete button hides.
    // The next number is RD000005 either way, since the last row, RD000004, survives deleting row
    // 2.
    QCOMPARE(questions.size(), 1);
    QCOMPARE(questions.first().text, u"是否删除"_s);
    QCOMPARE(questions.first().caption, u"信息"_s);
    QVERIFY(driver.deleteButton()->isHidden());
    QCOMPARE(driver.number()->text(), u"RD000005"_s);
}

void TestSiteWindow::removeThatTheStoreRefusesSaysSo_data()
{
    addThatTheStoreRefusesIsAMessageBox_data();
}

void TestSiteWindow::removeThatTheStoreRefusesSaysSo()
{
    QFETCH(Backend, backend);
    const QStringList sites{u"澄溪苑一期|RD000001"_s, u"O'Hara|RD000002"_s};
    SiteDriver driver(backend, sites);
    // Only the site table's DELETE is refused, and it comes after the question was answered yes.
    driver.fixture.refuse(u"DELETE"_s, LedgerTable::Sites);
    driver.fixture.prompter.answerQuestion(true);

    clickRow(driver.list(), 1);
    QTest::mouseClick(driver.deleteButton(), Qt::LeftButton);

    const QStringList balloons = driver.balloons();
    QCOMPARE(balloons.size(), 1);
    // The failure is a balloon with the delete-failed prefix and the refusal text, and the rows
    // and the list stay as they were.
    QVERIFY2(balloons.first().startsWith(u"删除失败!"_s) &&
                 balloons.first().contains(u"refused by the test"_s),
             qPrintable(balloons.first()));
    QCOMPARE(driver.sites(), sites);
    QCOMPARE(driver.listed(), numbered(sites));
}

void TestSiteWindow::removeWithoutAChosenRowIsRefused()
{
    SiteDriver driver(Backend::Sqlite, {u"澄溪苑一期|RD000001"_s});
    driver.fixture.prompter.answerQuestion(true);

    // No row was chosen before this click.
    QTest::mouseClick(driver.deleteButton(), Qt::LeftButton);

    QCOMPARE(driver.balloons(), QStringList{u"该表未选择!请选择有内容的删除项!"_s});
    // The scripted yes is still unused, so no question was asked before the refusal.
    QVERIFY(!driver.fixture.prompter.scriptUsedUp());
    QCOMPARE(driver.sites(), QStringList{u"澄溪苑一期|RD000001"_s});
}

QTEST_MAIN(TestSiteWindow)
#include "tst_site_window.moc"
