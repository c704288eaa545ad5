#include "shell/App.h"

#include "dialogs/FirstLaunchWindow.h"
#include "model/Database.h"
#include "model/Settings.h"
#include "shell/AppEnvironment.h"
#include "shell/AppResources.h"
#include "shell/DecisionDatabase.h"
#include "shell/Globals.h"
#include "shell/MenuBar1.h"
#include "shell/QuitRequest.h"
#include "shell/SupPrefs.h"
#include "workspace/MainWindow.h"

#include <QSoundEffect>

#include <exception>
#include <typeinfo>

App::App(int& argc, char** argv) : QApplication(argc, argv)
{
    AppResources::RegisterResources();
}

App::~App()
{
    // Pictures, the sound and a menu bar no window took over must go before
    // the GUI does.
    AppResources::ReleaseAll();
    MenuBar1::ReleaseUnowned();
}

void App::CreateDatabaseFile()
{
    DecisionDatabase::Create();
}

void App::OpenDatabase()
{
    DecisionDatabase::Open();
}

void App::RequestQuit()
{
    QuitRequest::Request();
}

bool App::QuitRequested() const
{
    return QuitRequest::Requested();
}

void App::ClearQuitRequest()
{
    QuitRequest::Clear();
}

int App::MajorVersion() const
{
    return AppEnvironment::runningVersion().majorNumber;
}

int App::MinorVersion() const
{
    return AppEnvironment::runningVersion().minorNumber;
}

bool App::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowUnhandled(QString::fromUtf8(typeid(e).name()), QString::fromUtf8(e.what()));
    } catch (...) {
        ShowUnhandled(QString(), QString());
    }
    return false;
}

void App::ShowUnhandled(const QString& kind, const QString& what)
{
    // A failure while showing this must not escape either.
    try {
        const QString message = kind.isEmpty()
            ? QStringLiteral("An unexpected error occurred.")
            : QStringLiteral("An unexpected error occurred (%1).").arg(kind);
        Globals::ShowErrorMsg(message, what);
    } catch (...) {
    }
}

class App* App()
{
    return qobject_cast<class App*>(QCoreApplication::instance());
}

// Start-up: everything the program does before its event loop runs.
void App::Event_Open()
{
    // The run's one reading of the preference file. First run: the default
    // preferences. An existing file is left as it is, also when keys are
    // missing from it.
    SupPrefs::Reload();
    Settings& prefs = SupPrefs::Prefs();
    if (!prefs.Exists())
        prefs.StoreDefaults();

    if (!Globals::InitContainerFolder()) {
        Globals::ShowErrorMsg(QStringLiteral("Unable to create app data folder."), QString(), nullptr);
        RequestQuit();
        return;
    }

    // Click-sound warm-up: loading the sound is all it takes. Nothing waits
    // for a play to end (without an audio device a play never ends), and
    // without the sound the step is skipped.
    if (QSoundEffect* pop = Pop())
        pop->setVolume(1.0);

    OpenDatabase();
    if (QuitRequested())
        return;

    // A window built here has just filled its selector, both lists and their
    // result from this connection and the stored selection in its own
    // opening, exactly as DisplayData would: of DisplayData only the title
    // and the result line (cleared by that opening) are left to do.
    class MainWindow* window = MainWindow::Existing();
    if (window) {
        window->DisplayData();
    } else {
        window = MainWindow();
        window->DoTitle();
        window->ShowResult();
    }
    window->show();

    if (prefs.FirstLaunch()) {
        FirstLaunchWindow(window, window->ContentArea())->exec();
        prefs.StoreFirstLaunch(false);
    }
}

// Shutdown: the main window's close handling (compacting, saving its
// settings) runs whichever way the quit came, then the database is compacted
// once more and closed.
void App::Event_Close()
{
    if (class MainWindow* window = MainWindow::Existing())
        window->close();
    if (Globals::DB) {
        Globals::Defrag();
        Globals::DB->Close();
    }
}
