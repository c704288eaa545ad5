#include "shell/App.h"

#include "MakerInfo.h"
#include "shell/AppResources.h"
#include "shell/Database.h"
#include "shell/Globals.h"
#include "shell/MenuBar1.h"

#include <QDir>
#include <QFileInfo>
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
    db.Execute(kCreateTable);
    db.Execute(kSampleInsert);
    if (db.Error()) {
        Globals::DisplayDatabaseError(true);
        RequestQuit();
        return;
    }
    db.Commit();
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
        if (location.isEmpty() || !QFileInfo::exists(location)) {
            CreateDatabaseFile();
            return;
        }
        if (!Globals::DB->Connect()) {
            Globals::DisplayDatabaseError(false);
            RequestQuit();
            return;
        }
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
