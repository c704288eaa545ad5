// Reading every row of "SELECT * FROM Decisions" (the ID and the title of
// each, as QStrings and integers) through the database wrapper and, for
// comparison, through the sqlite3 C API directly. 10,000 decisions by
// default; the argument is the number of rows.
//
// The source builds against the application's code before and after the
// model layer's move (the wrapper's reading by column index is new), with
// bench/support beside it.

#if __has_include("model/Database.h")
#include "model/Database.h"
#include "model/DatabaseCursor.h"
// Only the model-layer headers give the cursor reading by column index, so this flag alone turns
// on the by-index benchmark below.
#define HAVE_COLUMN_INDEX 1
#else
#include "shell/Database.h"
#include "shell/DatabaseCursor.h"
#endif

#include "support/DecisionsFile.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

namespace {

// A database file with `rows` decisions, made once per row count.
QString DatabaseFile(int rows)
{
    // The static folder lasts until program exit, when it is removed with its files; every row
    // count shares it.
    static QTemporaryDir folder;
    // One file per row count, e.g. select-10000.db; an existing file is reused, so writing happens
    // once per count and stays outside the timed loops.
    const QString path = folder.filePath(QStringLiteral("select-%1.db").arg(rows));
    if (QFile::exists(path))
        return path;
    // Six columns per row; only the Decision text changes with i, the notes, lists and ratings are
    // the same in every row.
    bench::WriteDecisionsFile(path, {"Decision", "Notes", "Pros", "Cons", "ProRatings", "ConRatings"}, rows, [](int i) {
        return QList<QByteArray>{QStringLiteral("Should I decide number %1?").arg(i).toUtf8(), "Some notes on it",
                                 "Cheap\nNear\nQuick", "Loud\nSmall", "7\n4\n9", "3\n6"};
    });
    return path;
}

void BM_SelectAll_CApi(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(DatabaseFile(static_cast<int>(state.range(0))));
    sqlite3* db = nullptr;
    // Opened once, read-write, outside the loop, so only statement work is timed, as with the
    // wrapper's single Connect.
    sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    for (auto _ : state) {
        sqlite3_stmt* statement = nullptr;
        // Each iteration prepares and finalizes its own statement, so parsing the query is part of
        // the measured cost.
        sqlite3_prepare_v2(db, "SELECT * FROM Decisions", -1, &statement, nullptr);
        int id = -1;
        int title = -1;
        // Column positions are found by name once per statement, before stepping, so each row is
        // read by plain index.
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            if (qstrcmp(sqlite3_column_name(statement, i), "ID") == 0)
                id = i;
            else if (qstrcmp(sqlite3_column_name(statement, i), "Decision") == 0)
                title = i;
        }
        // Steps until the result is anything but SQLITE_ROW, normally SQLITE_DONE after the last
        // row.
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const qint64 value = sqlite3_column_int64(statement, id);
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, title));
            // The byte count from sqlite3_column_bytes, taken after column_text, gives the QString
            // the exact UTF-8 length.
            const QString decision = QString::fromUtf8(text, sqlite3_column_bytes(statement, title));
            benchmark::DoNotOptimize(value);
            benchmark::DoNotOptimize(decision.constData());
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    // Items are rows: with 10,000 rows and 50 iterations, 500,000 rows are reported.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SelectAll_CApi)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SelectAll_Wrapper(benchmark::State& state)
{
    Database db;
    db.SetDatabaseFile(DatabaseFile(static_cast<int>(state.range(0))));
    // The file must be set before Connect; the connection is held for the whole benchmark.
    db.Connect();
    for (auto _ : state) {
        std::unique_ptr<DatabaseCursor> cursor = db.Select(QStringLiteral("SELECT * FROM Decisions"));
        for (; !cursor->AtEnd(); cursor->MoveNext()) {
            // Columns are looked up by name on every row, where the by-index benchmark looks them
            // up once per cursor; that is the difference the two measure.
            const qint64 value = cursor->Int64(QStringLiteral("ID"));
            const QString decision = cursor->Text(QStringLiteral("Decision"));
            benchmark::DoNotOptimize(value);
            benchmark::DoNotOptimize(decision.constData());
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SelectAll_Wrapper)->Arg(10000)->Unit(benchmark::kMillisecond);

#ifdef HAVE_COLUMN_INDEX
void BM_SelectAll_WrapperByIndex(benchmark::State& state)
{
    Database db;
    db.SetDatabaseFile(DatabaseFile(static_cast<int>(state.range(0))));
    db.Connect();
    for (auto _ : state) {
        std::unique_ptr<DatabaseCursor> cursor = db.Select(QStringLiteral("SELECT * FROM Decisions"));
        // Both indexes are resolved once per cursor, before the row loop starts.
        const int id = cursor->ColumnIndex(QStringLiteral("ID"));
        const int title = cursor->ColumnIndex(QStringLiteral("Decision"));
        for (; !cursor->AtEnd(); cursor->MoveNext()) {
            const qint64 value = cursor->Int64(id);
            const QString decision = cursor->Text(title);
            benchmark::DoNotOptimize(value);
            benchmark::DoNotOptimize(decision.constData());
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SelectAll_WrapperByIndex)->Arg(10000)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
