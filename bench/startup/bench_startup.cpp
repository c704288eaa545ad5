// Start-up and quit of the application, measured as child processes on a
// private data folder, offscreen:
//
// - BM_StartupToFirstPaint/<decisions>/<reasons>: from the fork of the
//   process to the end of its main window's first paint, for the
//   application (timing_app) and, in the same run, alternating with it, for a
//   bare QMainWindow program with the same widgets filled from the same
//   database (bare_window), whose selector holds the first decision only. The iteration time is the application's; the
//   counters give both medians and their ratio. <reasons> is the number of
//   pro and of con reasons of the first decision (the one shown); the others
//   have one of each.
// - BM_QuitFromCtrlQ/<decisions>: from Ctrl+Q given to the shown main window
//   to the end of the process, with each step's median: the main window's
//   close handling (compacting and saving its settings) up to the end of the
//   event loop, App::Event_Close (compacting once more, closing), and the
//   rest of the process's end. BM_QuitSteps/<decisions> times the close
//   handling's two parts on their own.
//
// TREVALUNE_BENCH_TIMING_APP names another build of timing_app to measure
// instead. TREVALUNE_BENCH_BASELINE names another build (for instance one
// built from an earlier state of the code) that BM_QuitCompared and
// BM_QuitStepsCompared run alternately with this one, giving both medians.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "support/DecisionsFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long long Now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString TimingApp()
{
    if (const char* other = std::getenv("TREVALUNE_BENCH_TIMING_APP"))
        return QString::fromLocal8Bit(other);
    return QStringLiteral(TIMING_APP);
}

// A private data folder holding Trevalune.db and the timing program's
// preference file, and the environment its children run in.
class DataFolder {
public:
    DataFolder(int decisions, int reasons)
        : mRoot(QDir::current().filePath(QStringLiteral("bench-startup-XXXXXX")))
    {
        for (const char* sub : {"data", "config", "cache", "tmp", "runtime"})
            QDir(mRoot.path()).mkpath(QString::fromLatin1(sub));
        ::chmod(QFile::encodeName(mRoot.filePath(QStringLiteral("runtime"))).constData(), 0700);
        mFolder = mRoot.filePath(QStringLiteral("data/Halvorn/Trevalune"));
        QDir().mkpath(mFolder);
        MakeDatabase(Database() + QStringLiteral(".pristine"), decisions, reasons);
        Restore();

        for (const auto& [name, sub] : std::vector<std::pair<const char*, const char*>>{
                 {"XDG_DATA_HOME", "data"},
                 {"XDG_CONFIG_HOME", "config"},
                 {"XDG_CACHE_HOME", "cache"},
                 {"TMPDIR", "tmp"},
                 {"XDG_RUNTIME_DIR", "runtime"}})
            mEnvironment.push_back(QByteArray(name) + '=' + QFile::encodeName(mRoot.filePath(QString::fromLatin1(sub))));
        mEnvironment.push_back("QT_QPA_PLATFORM=offscreen");
        mEnvironment.push_back("QT_QPA_FONTDIR=/usr/share/fonts/truetype/dejavu");
        for (const char* keep : {"PATH", "HOME", "LANG", "LC_ALL"}) {
            if (const char* value = std::getenv(keep))
                mEnvironment.push_back(QByteArray(keep) + '=' + value);
        }
    }

    QString Database() const { return QDir(mFolder).filePath(QStringLiteral("Trevalune.db")); }

    // Puts the database and the preference file back as they were made.
    void Restore()
    {
        QFile::remove(Database());
        QFile::copy(Database() + QStringLiteral(".pristine"), Database());
        QFile prefs(QDir(mFolder).filePath(QFileInfo(TimingApp()).fileName() + QStringLiteral(".prefs")));
        prefs.open(QIODevice::WriteOnly | QIODevice::Truncate);
        prefs.write("X=-1\nY=-1\nW=451\nH=400\nSPc=-1\nSPp=-1\nProIdx=-1\nConIdx=-1\nDecision=0\n"
                    "ConfirmDeletes=True\nRatingSound=True\nFirstLaunch=False\n");
    }

    // Runs a program to its end. Its output lines "<what> <number>" come
    // back by name; "start" is the clock before the fork, "end" after the
    // wait.
    QMap<QString, long long> Run(const QString& program, const QStringList& arguments) const
    {
        std::vector<std::string> args{QFile::encodeName(program).toStdString()};
        for (const QString& argument : arguments)
            args.push_back(QFile::encodeName(argument).toStdString());
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<QByteArray> environment = mEnvironment;
        std::vector<char*> envp;
        for (QByteArray& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return {};
        const long long start = Now();
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(pipeFds[1], STDOUT_FILENO);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDERR_FILENO);
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
            ::execve(argv[0], argv.data(), envp.data());
            std::_Exit(127);
        }
        ::close(pipeFds[1]);
        QByteArray output;
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
            if (got > 0)
                output.append(buffer, got);
        }
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        const long long end = Now();

        QMap<QString, long long> values{{QStringLiteral("start"), start}, {QStringLiteral("end"), end}};
        for (const QByteArray& line : output.split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 2)
                values.insert(QString::fromLatin1(fields[0]), fields[1].toLongLong());
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            values.insert(QStringLiteral("failed"), 1);
        return values;
    }

private:
    static void MakeDatabase(const QString& path, int decisions, int reasons)
    {
        const auto row = [reasons](int d) {
            const int n = d == 0 ? reasons : 1;
            QStringList pros, cons, proRatings, conRatings;
            for (int i = 0; i < n; ++i) {
                pros.append(QStringLiteral("Pro reason number %1").arg(i));
                cons.append(QStringLiteral("Con reason number %1").arg(i));
                proRatings.append(QString::number(1 + (i * 7919) % 10));
                conRatings.append(QString::number(1 + ((i + 3) * 7919) % 10));
            }
            return QList<QByteArray>{QStringLiteral("Decision %1").arg(d).toUtf8(), pros.join('\n').toUtf8(),
                                     cons.join('\n').toUtf8(), proRatings.join('\n').toUtf8(),
                                     conRatings.join('\n').toUtf8()};
        };
        bench::WriteDecisionsFile(path, {"Decision", "Pros", "Cons", "ProRatings", "ConRatings"}, decisions, row);
    }

    QTemporaryDir mRoot;
    QString mFolder;
    std::vector<QByteArray> mEnvironment;
};

double Milliseconds(long long ns) { return static_cast<double>(ns) / 1e6; }

void BM_StartupToFirstPaint(benchmark::State& state)
{
    DataFolder folder(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // One run of each first, so that both start from warm file caches.
    folder.Run(TimingApp(), {QStringLiteral("startup")});
    folder.Run(QStringLiteral(BARE_WINDOW), {folder.Database()});

    std::vector<double> app, bare;
    bool appFirst = true;
    for (auto _ : state) {
        double appTime = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool runApp = (turn == 0) == appFirst;
            const QMap<QString, long long> run =
                runApp ? folder.Run(TimingApp(), {QStringLiteral("startup")})
                       : folder.Run(QStringLiteral(BARE_WINDOW), {folder.Database()});
            if (run.contains(QStringLiteral("failed")) || !run.contains(QStringLiteral("painted"))) {
                state.SkipWithError("a child process did not paint");
                return;
            }
            const double ms = Milliseconds(run.value(QStringLiteral("painted")) - run.value(QStringLiteral("start")));
            (runApp ? app : bare).push_back(ms);
            if (runApp)
                appTime = ms;
        }
        appFirst = !appFirst;
        state.SetIterationTime(appTime / 1000.0);
    }
    state.counters["app_ms"] = Median(app);
    state.counters["bare_ms"] = Median(bare);
    state.counters["ratio"] = Median(bare) > 0 ? Median(app) / Median(bare) : 0;
}
BENCHMARK(BM_StartupToFirstPaint)
    ->Args({10, 1})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({1, 10000})
    ->Iterations(41)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The quit's steps, in milliseconds: from Ctrl+Q to the end of the event
// loop (the window's close handling), App::Event_Close, the rest of the
// process's end, and the whole.
struct QuitTimes {
    std::vector<double> window, close, exit, total;

    bool Add(const QMap<QString, long long>& run)
    {
        if (run.contains(QStringLiteral("failed")) || !run.contains(QStringLiteral("closed")))
            return false;
        const long long quit = run.value(QStringLiteral("quit"));
        const long long loop = run.value(QStringLiteral("loop"));
        const long long closed = run.value(QStringLiteral("closed"));
        const long long end = run.value(QStringLiteral("end"));
        window.push_back(Milliseconds(loop - quit));
        close.push_back(Milliseconds(closed - loop));
        exit.push_back(Milliseconds(end - closed));
        total.push_back(Milliseconds(end - quit));
        return true;
    }

    void Report(benchmark::State& state, const std::string& prefix) const
    {
        state.counters[prefix + "total_ms"] = Median(total);
        state.counters[prefix + "window_close_ms"] = Median(window);
        state.counters[prefix + "event_close_ms"] = Median(close);
        state.counters[prefix + "process_end_ms"] = Median(exit);
    }
};

void BM_QuitFromCtrlQ(benchmark::State& state)
{
    DataFolder folder(static_cast<int>(state.range(0)), 1);
    QuitTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        folder.Restore();
        state.ResumeTiming();
        if (!times.Add(folder.Run(TimingApp(), {QStringLiteral("quit")}))) {
            state.SkipWithError("the child process did not quit");
            return;
        }
        state.SetIterationTime(times.total.back() / 1000.0);
    }
    times.Report(state, "");
}
BENCHMARK(BM_QuitFromCtrlQ)->Arg(10)->Arg(10000)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_QuitCompared(benchmark::State& state)
{
    const char* baseline = std::getenv("TREVALUNE_BENCH_BASELINE");
    if (!baseline) {
        state.SkipWithError("TREVALUNE_BENCH_BASELINE names no baseline build");
        return;
    }
    DataFolder folder(static_cast<int>(state.range(0)), 1);
    QuitTimes now, before;
    bool nowFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool runNow = (turn == 0) == nowFirst;
            state.PauseTiming();
            folder.Restore();
            state.ResumeTiming();
            const QMap<QString, long long> run =
                folder.Run(runNow ? TimingApp() : QString::fromLocal8Bit(baseline), {QStringLiteral("quit")});
            if (!(runNow ? now : before).Add(run)) {
                state.SkipWithError("a child process did not quit");
                return;
            }
        }
        nowFirst = !nowFirst;
        state.SetIterationTime(now.total.back() / 1000.0);
    }
    now.Report(state, "");
    before.Report(state, "before_");
    state.counters["ratio"] = Median(now.total) / Median(before.total);
}
BENCHMARK(BM_QuitCompared)->Arg(10000)->Iterations(31)->UseManualTime()->Unit(benchmark::kMillisecond);

// The close handling's two parts on their own.
struct StepTimes {
    std::vector<double> vacuum, save;

    bool Add(const QMap<QString, long long>& run)
    {
        if (!run.contains(QStringLiteral("save")))
            return false;
        vacuum.push_back(Milliseconds(run.value(QStringLiteral("vacuum"))));
        save.push_back(Milliseconds(run.value(QStringLiteral("save"))));
        return true;
    }
};

void BM_QuitSteps(benchmark::State& state)
{
    const char* baseline = std::getenv("TREVALUNE_BENCH_BASELINE");
    DataFolder folder(static_cast<int>(state.range(0)), 1);
    StepTimes now, before;
    for (auto _ : state) {
        for (int turn = 0; turn < (baseline ? 2 : 1); ++turn) {
            state.PauseTiming();
            folder.Restore();
            state.ResumeTiming();
            const QMap<QString, long long> run =
                folder.Run(turn == 0 ? TimingApp() : QString::fromLocal8Bit(baseline), {QStringLiteral("steps")});
            if (!(turn == 0 ? now : before).Add(run)) {
                state.SkipWithError("a child process did not time its steps");
                return;
            }
        }
        state.SetIterationTime((now.vacuum.back() + now.save.back()) / 1000.0);
    }
    state.counters["vacuum_ms"] = Median(now.vacuum);
    state.counters["save_settings_ms"] = Median(now.save);
    if (baseline) {
        state.counters["before_vacuum_ms"] = Median(before.vacuum);
        state.counters["before_save_settings_ms"] = Median(before.save);
    }
}
BENCHMARK(BM_QuitSteps)->Arg(10000)->Iterations(31)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
