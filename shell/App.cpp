#include "shell/App.h"

#include "MakerInfo.h"
#include "shell/Database.h"
#include "shell/Globals.h"

#include <QCoreApplication>

App::App(int& argc, char** argv) : QApplication(argc, argv) {}

App::~App() = default;

void App::CreateDatabaseFile() {}

void App::OpenDatabase() {}

void App::RequestQuit()
{
    mQuitRequested = true;
    QCoreApplication::exit(0);
}

bool App::QuitRequested() const { return mQuitRequested; }

int App::MajorVersion() const { return MakerInfo::kVersionMajor; }

int App::MinorVersion() const { return MakerInfo::kVersionMinor; }

bool App::notify(QObject* receiver, QEvent* event)
{
    return QApplication::notify(receiver, event);
}

class App* App()
{
    return qobject_cast<class App*>(QCoreApplication::instance());
}
