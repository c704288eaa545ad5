#include "model/TableSchema.h"

#include <sqlite3.h>

namespace {

QString ColumnText(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    return QString::fromUtf8(text ? reinterpret_cast<const char*>(text) : "");
}

// Runs a pragma on the table and hands each of its rows to `row`; false when
// the pragma cannot be run to its end.
template <class Row>
bool EachRow(sqlite3* db, const char* pragma, const QString& table, Row&& row)
{
    const QByteArray sql = QByteArray("PRAGMA main.") + pragma + '(' + TableSchema::QuoteIdentifier(table).toUtf8() + ')';
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW)
        row(statement);
    sqlite3_finalize(statement);
    return step == SQLITE_DONE;
}

}  // namespace

QString TableSchema::QuoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString TableSchema::RowIdAlias(sqlite3* db, const QString& table)
{
    if (!db)
        return {};
    QString alias;
    int keys = 0;
    const bool columnsRead = EachRow(db, "table_info", table, [&](sqlite3_stmt* column) {
        // Columns: cid, name, type, notnull, dflt_value, pk.
        if (sqlite3_column_int(column, 5) <= 0)
            return;
        ++keys;
        if (ColumnText(column, 2).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            alias = ColumnText(column, 1);
    });
    if (!columnsRead || keys != 1 || alias.isEmpty())
        return {};
    // A key that is not the row id is kept unique by an index of its own.
    bool keyIndex = false;
    const bool indexesRead = EachRow(db, "index_list", table, [&](sqlite3_stmt* index) {
        // Columns: seq, name, unique, origin, partial.
        if (ColumnText(index, 3) == QLatin1String("pk"))
            keyIndex = true;
    });
    if (!indexesRead || keyIndex)
        return {};
    return alias;
}
