#include "workspace/MainWindow.h"

#include "dialogs/AboutWindow.h"
#include "dialogs/PrefsWindow.h"
#include "shell/App.h"
#include "shell/AppEnvironment.h"
#include "shell/Globals.h"
#include "shell/MenuBar1.h"
#include "shell/Presenter.h"
#include "update/updateWin.h"
#include "update/versioncheck.h"

#include <QAction>
#include <QUrl>

// Menu-bar entries and the menu command handlers.

namespace {

// The entry of that name in the window's own menu bar; nullptr when the
// window has no menu bar or the bar has no such entry.
QAction* Entry(const QMainWindow* window, const char* name)
{
    auto* bar = qobject_cast<class MenuBar1*>(window->menuWidget());
    return bar ? bar->Entry(QString::fromLatin1(name)) : nullptr;
}

}  // namespace

QAction* MainWindow::HelpMenu() const { return Entry(this, "HelpMenu"); }
QAction* MainWindow::miAbout() const { return Entry(this, "miAbout"); }
QAction* MainWindow::miUpdates() const { return Entry(this, "miUpdates"); }
QAction* MainWindow::miWebsite() const { return Entry(this, "miWebsite"); }
QAction* MainWindow::miHelp() const { return Entry(this, "miHelp"); }
QAction* MainWindow::EditMenu() const { return Entry(this, "EditMenu"); }
QAction* MainWindow::EditSelectAll() const { return Entry(this, "EditSelectAll"); }
QAction* MainWindow::UntitledMenu0() const { return Entry(this, "UntitledMenu0"); }
QAction* MainWindow::EditClear() const { return Entry(this, "EditClear"); }
QAction* MainWindow::EditPaste() const { return Entry(this, "EditPaste"); }
QAction* MainWindow::EditCopy() const { return Entry(this, "EditCopy"); }
QAction* MainWindow::EditCut() const { return Entry(this, "EditCut"); }
QAction* MainWindow::UntitledMenu1() const { return Entry(this, "UntitledMenu1"); }
QAction* MainWindow::EditUndo() const { return Entry(this, "EditUndo"); }
QAction* MainWindow::FileMenu() const { return Entry(this, "FileMenu"); }
QAction* MainWindow::FileQuit() const { return Entry(this, "FileQuit"); }
QAction* MainWindow::miPrefs() const { return Entry(this, "miPrefs"); }
QAction* MainWindow::miDelCon() const { return Entry(this, "miDelCon"); }
QAction* MainWindow::miEditCon() const { return Entry(this, "miEditCon"); }
QAction* MainWindow::miNewCon() const { return Entry(this, "miNewCon"); }
QAction* MainWindow::UntitledSeparator0() const { return Entry(this, "UntitledSeparator0"); }
QAction* MainWindow::miDelPro() const { return Entry(this, "miDelPro"); }
QAction* MainWindow::miEditPro() const { return Entry(this, "miEditPro"); }
QAction* MainWindow::miNewPro() const { return Entry(this, "miNewPro"); }
QAction* MainWindow::UntitledSeparator() const { return Entry(this, "UntitledSeparator"); }
QAction* MainWindow::miDelDecision() const { return Entry(this, "miDelDecision"); }
QAction* MainWindow::miEditDecision() const { return Entry(this, "miEditDecision"); }
QAction* MainWindow::miNewDecision() const { return Entry(this, "miNewDecision"); }

void MainWindow::AddMenuHandlers()
{
    using Handler = bool (MainWindow::*)();
    const struct {
        QAction* item;
        Handler handler;
    } handlers[] = {
        {FileQuit(), &MainWindow::_FileQuit_Action},
        {miAbout(), &MainWindow::_miAbout_Action},
        {miHelp(), &MainWindow::_miHelp_Action},
        {miWebsite(), &MainWindow::_miWebsite_Action},
        {miDelCon(), &MainWindow::_miDelCon_Action},
        {miDelDecision(), &MainWindow::_miDelDecision_Action},
        {miDelPro(), &MainWindow::_miDelPro_Action},
        {miEditCon(), &MainWindow::_miEditCon_Action},
        {miEditPro(), &MainWindow::_miEditPro_Action},
        {miEditDecision(), &MainWindow::_miEditDecision_Action},
        {miNewCon(), &MainWindow::_miNewCon_Action},
        {miNewDecision(), &MainWindow::_miNewDecision_Action},
        {miNewPro(), &MainWindow::_miNewPro_Action},
        {miPrefs(), &MainWindow::_miPrefs_Action},
        {miUpdates(), &MainWindow::_miUpdates_Action},
    };
    for (const auto& entry : handlers) {
        if (entry.item)
            connect(entry.item, &QAction::triggered, this, entry.handler, Qt::UniqueConnection);
    }
}

bool MainWindow::_FileQuit_Action()
{
    // Closing first runs the window's close handling, which saves the
    // settings, whichever way the user quits.
    close();
    if (class App* app = App())
        app->RequestQuit();
    return true;
}

bool MainWindow::_miAbout_Action()
{
    AboutWindow()->exec();
    return true;
}

bool MainWindow::_miHelp_Action()
{
    Globals::DoHelp();
    return true;
}

bool MainWindow::_miWebsite_Action()
{
    Presenter::current().openUrl(QUrl(AppEnvironment::websiteUrl()));
    return true;
}

bool MainWindow::_miDelCon_Action()
{
    ReasonDelete(false);
    return true;
}

bool MainWindow::_miDelDecision_Action()
{
    DecisionDelete();
    return true;
}

bool MainWindow::_miDelPro_Action()
{
    ReasonDelete(true);
    return true;
}

bool MainWindow::_miEditCon_Action()
{
    ReasonEdit(false);
    return true;
}

bool MainWindow::_miEditPro_Action()
{
    ReasonEdit(true);
    return true;
}

bool MainWindow::_miEditDecision_Action()
{
    DecisionEdit();
    return true;
}

bool MainWindow::_miNewCon_Action()
{
    ReasonAdd(false);
    return true;
}

bool MainWindow::_miNewDecision_Action()
{
    DecisionAdd();
    return true;
}

bool MainWindow::_miNewPro_Action()
{
    ReasonAdd(true);
    return true;
}

bool MainWindow::_miPrefs_Action()
{
    PrefsWindow()->exec();
    return true;
}

bool MainWindow::_miUpdates_Action()
{
    // Not modal: the window stays open beside the main window.
    class updateWin* window = updateWin();
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}
