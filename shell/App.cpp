#include "shell/App.h"

#include "MakerInfo.h"
#include "dialogs/FirstLaunchWindow.h"
#include "shell/AppResources.h"
#include "shell/Database.h"
#include "shell/DatabaseCursor.h"
#include "shell/Globals.h"
#include "shell/MenuBar1.h"
#include "shell/SupPrefs.h"
#include "workspace/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSoundEffect>
#include <QThread>

#include <exception>
#include <typeinfo>

namespace {
const QString kDatabaseFileName = QStringLiteral("Trevalune.db");
const QString kCreateTable = QStringLiteral(
    "create table Decisions (Decision varchar, Notes varchar, Pros varchar, Cons varchar, ProRatings varchar, "
    "ConRatings varchar, ID integer NOT NULL PRIMARY KEY)");
const QString kSampleInsert = QStringLiteral(
    "Insert into Decisions (Decision, Pros, Cons, ProRatings, ConRatings, ID) values ('Should I order pizza?', "
    "'They are yummy', 'Fattening and expensive', '9', '7', '0')");
}  // namespace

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
    Database& db = *Globals::DB;
    if (!db.CreateDatabaseFile()) {
        Globals::ShowErrorMsg(QStringLiteral("There was an error when creating the database."), QString());
        RequestQuit();
        return;
    }
    CreateTableAndSample();
}

void App::CreateTableAndSample()
{
    Database& db = *Globals::DB;
    db.Execute(kCreateTable);
    db.Execute(kSampleInsert);
    if (db.Error()) {
        Globals::DisplayDatabaseError(true);
        RequestQuit();
        return;
    }
    // A commit that fails (the file is locked, the disk is full) has rolled
    // the table back: going on would show an empty workspace over a file that
    // can never hold a decision.
    if (!db.Commit()) {
        Globals::DisplayDatabaseError(true);
        RequestQuit();
    }
}

void App::OpenDatabase()
{
    Globals::DB = std::make_shared<Database>();
    const QString folder = Globals::ContainerFolder();
    if (folder.isEmpty()) {
        // No application-data folder: nowhere to look for the file.
        Globals::ShowErrorMsg(QStringLiteral("There was an error initialising the database."), QString());
        RequestQuit();
        return;
    }
    Globals::DB->SetDatabaseFile(QDir(folder).filePath(kDatabaseFileName));
    try {
        const QString location = Globals::DB->DatabaseFile();
        const QFileInfo existing(location);
        if (location.isEmpty() || !existing.exists()) {
            // Nothing at all stood there (not even a dangling link): a file
            // made now but left without its table is ours to take away again,
            // so the next start creates it afresh instead of opening an
            // empty, unusable database.
            const bool madeHere = !location.isEmpty() && !existing.isSymLink();
            const bool quitBefore = QuitRequested();
            CreateDatabaseFile();
            if (madeHere && QuitRequested() && !quitBefore) {
                Globals::DB->Close();
                if (QFileInfo(location).isFile())
                    QFile::remove(location);
            }
            return;
        }
        if (!Globals::DB->Connect()) {
            Globals::DisplayDatabaseError(false);
            RequestQuit();
            return;
        }
        // A file that holds nothing at all (zero bytes, or left empty by a
        // first start that was cut short or a full disk) is taken like a
        // missing one: it gets the table and the sample decision. A file
        // holding anything else is used as it stands.
        std::unique_ptr<DatabaseCursor> schema =
            Globals::DB->Select(QStringLiteral("SELECT count(*) AS n FROM sqlite_master"));
        if (!schema) {
            Globals::DisplayDatabaseError(false);
            RequestQuit();
            return;
        }
        const bool empty = schema->Int64(QStringLiteral("n")) == 0;
        schema->Close();
        if (empty)
            CreateTableAndSample();
    } catch (...) {
        Globals::ShowErrorMsg(QStringLiteral("There was an error initialising the database."), QString());
        RequestQuit();
    }
}

void App::RequestQuit()
{
    mQuitRequested = true;
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

bool App::QuitRequested() const
{
    return mQuitRequested;
}

void App::ClearQuitRequest()
{
    mQuitRequested = false;
}

int App::MajorVersion() const
{
    return MakerInfo::kVersionMajor;
}

int App::MinorVersion() const
{
    return MakerInfo::kVersionMinor;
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
    // First run: the default preferences. An existing file is left as it is,
    // also when keys are missing from it.
    if (SupPrefs::PrefFileName().isEmpty()) {
        SupPrefs::SetPref(QStringLiteral("X"), QStringLiteral("-1"));
        SupPrefs::SetPref(QStringLiteral("Y"), QStringLiteral("-1"));
        SupPrefs::SetPref(QStringLiteral("W"), QStringLiteral("451"));
        SupPrefs::SetPref(QStringLiteral("H"), QStringLiteral("400"));
        SupPrefs::SetPref(QStringLiteral("SPc"), QStringLiteral("-1"));
        SupPrefs::SetPref(QStringLiteral("SPp"), QStringLiteral("-1"));
        SupPrefs::SetPref(QStringLiteral("ProIdx"), QStringLiteral("-1"));
        SupPrefs::SetPref(QStringLiteral("ConIdx"), QStringLiteral("-1"));
        SupPrefs::SetPref(QStringLiteral("Decision"), QStringLiteral("0"));
        SupPrefs::SetPref(QStringLiteral("ConfirmDeletes"), QStringLiteral("True"));
        SupPrefs::SetPref(QStringLiteral("RatingSound"), QStringLiteral("True"));
        SupPrefs::SetPref(QStringLiteral("FirstLaunch"), QStringLiteral("True"));
    }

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

    MainWindow()->DisplayData();
    MainWindow()->show();

    if (SupPrefs::GetPref(QStringLiteral("FirstLaunch")) == QLatin1String("True")) {
        FirstLaunchWindow()->exec();
        SupPrefs::SetPref(QStringLiteral("FirstLaunch"), QStringLiteral("False"));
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
