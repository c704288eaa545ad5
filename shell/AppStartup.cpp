#include "shell/App.h"

#include "dialogs/FirstLaunchWindow.h"
#include "shell/AppResources.h"
#include "shell/Database.h"
#include "shell/Globals.h"
#include "shell/SupPrefs.h"
#include "workspace/MainWindow.h"

#include <QSoundEffect>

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
