#pragma once

#include "data/purchase_line.h"
#include "data/session.h"
#include "data/settings_file.h"
#include "data/sql_dialect.h"
#include "ledger_fixture.h"
#include "purchasing/sales_table_refresh.h"
#include "widgets/sound.h"

#include <QDir>
#include <QSqlQuery>

// What the purchasing tests share: a ledger with a run directory for the settings file, a session
// pointing at it, a sound that records what was played, and the stored lines read back column by
// column.
namespace cxycg::testing {

class RecordingSound : public Sound {
public:
    void play(SoundCue cue) override { played << cue; }
    QList<SoundCue> played;
};

// The sales table window as the purchase entry sees it, recording each call in order.
class RecordingSalesTable : public SalesTableRefresh {
public:
    void selectProject(const QString &site) override { calls << QStringLiteral("select ") + site; }
    void rerunLastQuery() override { calls << QStringLiteral("rerun"); }
    void focusList() override { calls << QStringLiteral("focus"); }
    QStringList calls;
};

class PurchasingFixture : public LedgerFixture {
public:
    explicit PurchasingFixture(Backend backend) : LedgerFixture(backend)
    {
        session.runDirectory = store.directory();
        QDir(store.directory()).mkpath(QStringLiteral("sjkrd"));
    }

    // Adds a line from "column=text" pairs and answers its ID.
    qint64 insertLine(LedgerTable table, const QStringList &pairs)
    {
        QStringList columns;
        QStringList texts;
        for (const QString &pair : pairs) {
            columns << pair.section(u'=', 0, 0);
            texts << pair.section(u'=', 1);
        }
        insert(table, columns, texts);
        return data.shared
            .scalar(QStringLiteral("SELECT MAX(\"ID\") FROM %1")
                        .arg(SqlDialect::quoted(tableName(table))))
            .toLongLong();
    }

    // The line's columns as "column=text" for the non-empty ones, dates as yyyy-MM-dd.
    QStringList storedLine(LedgerTable table, qint64 id)
    {
        QStringList quoted;
        const QStringList columns = lineColumnNames(storedLineColumns());
        for (const QString &column : columns)
            quoted << SqlDialect::quoted(column);
        QSqlQuery query(data.shared.connection());
        query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE \"ID\" = ?")
                          .arg(quoted.join(u", "), SqlDialect::quoted(tableName(table))));
        query.addBindValue(id);
        if (!query.exec() || !query.next())
            return {QStringLiteral("no line ") + QString::number(id)};
        const TableDefinition &definition = ledgerTable(table);
        QStringList texts;
        for (int i = 0; i < columns.size(); ++i) {
            const QString &column = columns.at(i);
            QString text = query.value(i).toString();
            if (definition.columns.at(definition.columnIndex(column)).type == FieldType::Date)
                text = SqlDialect::dateFromStored(query.value(i)).toString(u"yyyy-MM-dd");
            if (!text.isEmpty())
                texts << column + u'=' + text;
        }
        return texts;
    }

    QString changeCounterInFile()
    {
        return SettingsFile::inRunDirectory(session.runDirectory)
            .read(QStringLiteral("自动巡查"), QStringLiteral("位置"));
    }

    Session session;
    RecordingSound sound;
    SalesTableLink salesTableLink;
};

} // namespace cxycg::testing
