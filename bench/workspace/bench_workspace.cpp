// Main window reloads: a decision with many pro and con reasons loaded into
// the two lists (sorted, with the result line), and the start-up refill over
// many decisions. Runs headless on a private data folder.

#include "shell/App.h"
#include "model/Database.h"
#include "shell/Globals.h"
#include "shell/SupPrefs.h"
#include "workspace/MainWindow.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QString Joined(int n, const std::function<QString(int)>& entry)
{
    QStringList items;
    items.reserve(n);
    for (int i = 0; i < n; ++i)
        items.append(entry(i));
    return items.join(Globals::EndOfLine);
}

// A fresh database with `decisions` decisions; the first has `reasons` pro
// and `reasons` con reasons, the others three of each.
void MakeDatabase(int decisions, int reasons)
{
    if (Globals::DB)
        Globals::DB->Close();
    const QString path = QDir(Globals::ContainerFolder()).filePath(QStringLiteral("Trevalune.db"));
    QFile::remove(path);
    auto db = std::make_shared<Database>();
    db->SetDatabaseFile(path);
    db->CreateDatabaseFile();
    db->Execute(QStringLiteral(
        "create table Decisions (Decision varchar, Notes varchar, Pros varchar, Cons varchar, "
        "ProRatings varchar, ConRatings varchar, ID integer NOT NULL PRIMARY KEY)"));
    auto rating = [](int i) { return QString::number(1 + (i * 7919) % 10); };
    for (int d = 0; d < decisions; ++d) {
        const int n = d == 0 ? reasons : 3;
        db->InsertRecord(QStringLiteral("Decisions"),
                         {{QStringLiteral("Decision"), QStringLiteral("Decision %1").arg(d)},
                          {QStringLiteral("Pros"), Joined(n, [](int i) { return QStringLiteral("Pro reason number %1").arg(i); })},
                          {QStringLiteral("ProRatings"), Joined(n, rating)},
                          {QStringLiteral("Cons"), Joined(n, [](int i) { return QStringLiteral("Con reason number %1").arg(i); })},
                          {QStringLiteral("ConRatings"), Joined(n, [&](int i) { return rating(i + 3); })}});
    }
    db->Commit();
    Globals::DB = db;
}

class MainWindow* FreshWindow()
{
    delete MainWindow::Existing();
    SupPrefs::SetPref(QStringLiteral("Decision"), QStringLiteral("0"));
    class MainWindow* window = MainWindow();
    window->show();
    return window;
}

// Both lists reloaded for a decision with N pro and N con reasons: read,
// sorted, inserted, the result line computed.
void BM_ReloadReasonLists(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    MakeDatabase(1, n);
    class MainWindow* window = FreshWindow();
    window->DisplayData();
    for (auto _ : state) {
        window->UpdateProList(-1);
        window->UpdateConList(-1);
        benchmark::DoNotOptimize(window->lblResult()->text());
    }
    if (window->ProList()->count() != n || window->ConList()->count() != n)
        state.SkipWithError("rows missing");
    state.SetItemsProcessed(state.iterations() * 2 * n);
    state.counters["rows"] = 2.0 * n;
}
BENCHMARK(BM_ReloadReasonLists)->Arg(1000)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The start-up refill: title, selector with every decision, both lists and
// the result line.
void BM_DisplayData(benchmark::State& state)
{
    const int decisions = static_cast<int>(state.range(0));
    MakeDatabase(decisions, 3);
    class MainWindow* window = FreshWindow();
    for (auto _ : state) {
        window->DisplayData();
        benchmark::DoNotOptimize(window->lblResult()->text());
    }
    state.SetItemsProcessed(state.iterations() * decisions);
}
BENCHMARK(BM_DisplayData)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral("config")).toUtf8());

    class App app(argc, argv);
    if (!Globals::InitContainerFolder())
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete MainWindow::Existing();
    if (Globals::DB)
        Globals::DB->Close();
    Globals::DB.reset();
    return 0;
}
