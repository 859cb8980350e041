#pragma once

#include "data/data_components.h"
#include "data/sql_dialect.h"
#include "test_store.h"
#include "widgets/scripted_prompter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

// What the master data tests share: a ledger store on either backend with the shared connection
// open, a scripted prompter, and hands that type into boxes and click list rows as a person
// would.
namespace cxycg::testing {

// An empty ledger (every table, no rows) open on the shared connection.
class LedgerFixture {
public:
    explicit LedgerFixture(Backend backend) : store(backend)
    {
        if (!data.shared.open(store.config(), true) || !data.shared.createLedgerSchema())
            qFatal("cannot create the test ledger: %s", qPrintable(data.shared.lastError()));
    }

    // Adds a row; an empty text is stored as NULL, as the program stores it.
    void insert(LedgerTable table, const QStringList &columns, const QStringList &texts)
    {
        QStringList quoted;
        QVariantList values;
        for (int i = 0; i < columns.size(); ++i) {
            quoted << SqlDialect::quoted(columns.at(i));
            values << (texts.at(i).isEmpty() ? QVariant(QString()) : QVariant(texts.at(i)));
        }
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(SqlDialect::quoted(tableName(table)), quoted.join(u", "),
                                     QStringList(columns.size(), QStringLiteral("?")).join(u", "));
        if (!data.shared.execute(sql, values))
            qFatal("cannot insert a test row: %s", qPrintable(data.shared.lastError()));
    }

    // The columns of every row in table order, joined by "|"; NULL reads as an empty text.
    QStringList rows(LedgerTable table, const QStringList &columns)
    {
        QStringList quoted;
        for (const QString &column : columns)
            quoted << SqlDialect::quoted(column);
        QSqlQuery query(data.shared.connection());
        if (!query.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY \"ID\"")
                            .arg(quoted.join(u", "), SqlDialect::quoted(tableName(table))))) {
            qFatal("cannot read the test rows: %s", qPrintable(query.lastError().text()));
        }
        QStringList rows;
        while (query.next()) {
            QStringList texts;
            for (int i = 0; i < columns.size(); ++i)
                texts << query.value(i).toString();
            rows << texts.join(u'|');
        }
        return rows;
    }

    // Makes the store refuse every UPDATE or DELETE (the statement) on the table with an error
    // that says "refused by the test", as a store that fails half way through a change would.
    void refuse(const QString &statement, LedgerTable table)
    {
        refuse(statement, tableName(table));
    }
    // The same for a table by its stored name.
    void refuse(const QString &statement, const QString &table)
    {
        const QString quotedTable = SqlDialect::quoted(table);
        QStringList sql;
        if (store.backend() == Backend::Sqlite) {
            sql << QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON %2 "
                                  "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
                       .arg(statement, quotedTable);
        } else {
            sql << QStringLiteral("CREATE OR REPLACE FUNCTION refuse() RETURNS trigger "
                                  "LANGUAGE plpgsql AS "
                                  "$$ BEGIN RAISE EXCEPTION 'refused by the test'; END $$")
                << QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON %2 "
                                  "FOR EACH ROW EXECUTE FUNCTION refuse()")
                       .arg(statement, quotedTable);
        }
        for (const QString &statementSql : std::as_const(sql)) {
            if (!data.shared.execute(statementSql))
                qFatal("cannot make the store refuse: %s", qPrintable(data.shared.lastError()));
        }
    }

    TestStore store;
    DataComponents data;
    ScriptedPrompter prompter;
};

// Replaces the box's text as a person would: selects it, then deletes it or types over it as
// the input method delivers Chinese text.
inline void typeText(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    if (text.isEmpty()) {
        QTest::keyClick(box, Qt::Key_Backspace);
        return;
    }
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(box, &event);
}

// A click (and, when twice, the double click the window system sends after it) on a row of a
// list or grid view.
inline void clickRow(QAbstractItemView *view, int row, bool twice = false,
                     Qt::MouseButton button = Qt::LeftButton)
{
    const QPoint point = view->visualRect(view->model()->index(row, 1)).center();
    QTest::mouseClick(view->viewport(), button, {}, point);
    if (twice)
        QTest::mouseDClick(view->viewport(), button, {}, point);
}

// Picks an entry of a drop-down list as a person would, which the window hears as activated.
inline void chooseEntry(QComboBox *list, const QString &entry)
{
    const int index = list->findText(entry);
    QVERIFY2(index >= 0, qPrintable(entry));
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// The control of the window with the object name; the test cannot go on without it.
template <typename Control> Control *control(QWidget *window, const QString &name)
{
    auto *found = window->findChild<Control *>(name);
    if (!found)
        qFatal("no %s named %s", Control::staticMetaObject.className(), qPrintable(name));
    return found;
}

inline void showWindow(QWidget *window)
{
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        qFatal("the window was not shown");
}

} // namespace cxycg::testing
