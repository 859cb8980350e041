/*
 * Triggers each main-window entry for the payment collection overview and the living expenses, by
 * menu or toolbar action. Each one must open a modal dialog with the expected caption, parented to
 * the main window, and show no message prompt. A zero-delay timer runs inside the dialog's event
 * loop, records what it finds and rejects the dialog so that trigger returns.
 */
#include "app/main_window.h"
#include "app/shell_wiring.h"
#include "run_directory_fixture.h"
#include "widgets/scripted_prompter.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

// The main window's entries of the payment collection overview and the living expenses open
// them as modal dialogs over the main window.
class CollectionEntriesTest : public QObject {
    Q_OBJECT

private slots:
    void entriesOpenTheirDialogs_data();
    void entriesOpenTheirDialogs();
};

void CollectionEntriesTest::entriesOpenTheirDialogs_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("caption");
    QTest::newRow("menu: boss funds") << u"L 老板资金预览"_s << u"回款详细预览"_s;
    QTest::newRow("toolbar: boss funds") << u"老板资金预览"_s << u"回款详细预览"_s;
    QTest::newRow("menu: living expenses") << u"S 生活开支明细表"_s << u"开支明细"_s;
}

void CollectionEntriesTest::entriesOpenTheirDialogs()
{
    QFETCH(QString, entry);
    QFETCH(QString, caption);
    RunDirectoryFixture run;
    ScriptedPrompter prompter;
    MainWindow window(run.session, run.data, prompter);
    wireShellWindows(window, run.session, run.data, prompter, [] {});
    QList<QAction *> found;
    for (QAction *candidate : window.findChildren<QAction *>()) {
        if (candidate->iconText() == entry) // the text shown, without its menu key
            found << candidate;
    }
    QVERIFY2(!found.isEmpty(), qPrintable(entry));
    QAction *action = found.first();
    QVERIFY(action->isEnabled());
    QString opened;
    bool modal = false;
    QWidget *parent = nullptr;
    // If no modal dialog is up when the timer fires, the captured values stay empty and the
    // comparisons below fail.
    QTimer::singleShot(0, &window, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        opened = dialog->windowTitle();
        modal = dialog->isModal();
        parent = dialog->parentWidget();
        // Rejecting closes the dialog, which ends its event loop and lets the test continue.
        static_cast<QDialog *>(dialog)->reject();
    });
    action->trigger();
    QCOMPARE(opened, caption);
    QVERIFY(modal);
    QCOMPARE(parent, &window);
    QVERIFY(prompter.texts(PromptKind::Message).isEmpty());
}

QTEST_MAIN(CollectionEntriesTest)
#include "tst_collection_entries.moc"
