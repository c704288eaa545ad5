// The application's own start-up and quit, timed from inside: main() as
// shell/main.cpp has it, plus clock readings written to stdout. Run by
// bench_startup as a child process on a prepared data folder.
//
//   timing_app startup   starts, and exits at once when the main window has
//                        painted for the first time; prints "painted <ns>".
//   timing_app quit      starts, waits for the first paint, then gives the
//                        Quit command as Ctrl+Q does (its menu entry is
//                        triggered) and ends as the application does;
//                        prints "quit <ns>", "loop <ns>"
//                        (the event loop has ended) and "closed <ns>"
//                        (App::Event_Close has run).
//   timing_app steps     starts, waits for the first paint, and times the
//                        close handling's two parts on their own: prints
//                        "vacuum <ns>" and "save <ns>".
//
// Every <ns> is CLOCK_MONOTONIC in nanoseconds. The source builds against
// the application's code before and after the model layer's move, so that
// both can be measured.

#include "shell/App.h"
#include "shell/Globals.h"
#include "shell/MenuBar1.h"
#include "workspace/MainWindow.h"
#if __has_include("model/Database.h")
#include "model/Database.h"
#else
#include "shell/Database.h"
#endif

#include <QAction>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

long long Now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void Print(const char* what, long long ns)
{
    std::printf("%s %lld\n", what, ns);
    std::fflush(stdout);
}

enum class Mode { Startup, Quit, Steps };
Mode gMode = Mode::Startup;
bool gPainted = false;

void AfterFirstPaint()
{
    class MainWindow* window = MainWindow::Existing();
    if (gMode == Mode::Startup) {
        std::_Exit(0);
    } else if (gMode == Mode::Steps) {
        long long start = Now();
        Globals::Defrag();
        Print("vacuum", Now() - start);
        start = Now();
        window->SaveSettings();
        Print("save", Now() - start);
        std::_Exit(0);
    } else {
        Print("quit", Now());
        window->FileQuit()->trigger();
    }
}

// The application object with one addition: it notes when the main window
// has finished its first paint.
class TimingApp : public App {
public:
    using App::App;

    bool notify(QObject* receiver, QEvent* event) override
    {
        const bool mainPaint = !gPainted && event->type() == QEvent::Paint && MainWindow::Existing()
                               && receiver == MainWindow::Existing();
        const bool result = App::notify(receiver, event);
        if (mainPaint) {
            gPainted = true;
            if (gMode == Mode::Startup)
                Print("painted", Now());
            QTimer::singleShot(0, this, &AfterFirstPaint);
        }
        return result;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "quit") == 0)
        gMode = Mode::Quit;
    else if (argc > 1 && std::strcmp(argv[1], "steps") == 0)
        gMode = Mode::Steps;

    int qtArgc = 1;
    TimingApp app(qtArgc, argv);
    MenuBar1();
    app.Event_Open();
    if (!app.QuitRequested())
        app.exec();
    Print("loop", Now());
    app.Event_Close();
    Print("closed", Now());
    return 0;
}
