#pragma once

#include "../masterdata/ledger_fixture.h"
#include "data/session.h"
#include "data/settings_file.h"
#include "data/sql_dialect.h"
#include "purchasing/sound.h"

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

// Every column of a purchase line, in stored order.
inline const QStringList &lineColumns()
{
    static const QStringList columns{
        QStringLiteral("仓库名称"),   QStringLiteral("入库日期"), QStringLiteral("出库日期"),
        QStringLiteral("CD单号"),     QStringLiteral("CD编号"),   QStringLiteral("商品名称"),
        QStringLiteral("商品规格"),   QStringLiteral("商品单位"), QStringLiteral("商品数量"),
        QStringLiteral("采购单价"),   QStringLiteral("销售单价"), QStringLiteral("采购金额"),
        QStringLiteral("销售金额"),   QStringLiteral("备注"),     QStringLiteral("审批签名"),
        QStringLiteral("CD出库单号"), QStringLiteral("出款编号"), QStringLiteral("收款日期"),
        QStringLiteral("变更日期"),   QStringLiteral("变更资产"), QStringLiteral("回款情况")};
    return columns;
}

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
        for (const QString &column : lineColumns())
            quoted << SqlDialect::quoted(column);
        QSqlQuery query(data.shared.connection());
        query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE \"ID\" = ?")
                          .arg(quoted.join(u", "), SqlDialect::quoted(tableName(table))));
        query.addBindValue(id);
        if (!query.exec() || !query.next())
            return {QStringLiteral("no line ") + QString::number(id)};
        const TableDefinition &definition = ledgerTable(table);
        QStringList texts;
        for (int i = 0; i < lineColumns().size(); ++i) {
            const QString &column = lineColumns().at(i);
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
};

} // namespace cxycg::testing
