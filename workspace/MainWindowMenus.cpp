/*
 * Looks up the main window's menu-bar actions and routes their triggers to command handlers.
 * AddMenuHandlers pairs each command action with a member handler and connects its triggered
 * signal. Each handler then does one of three things: it forwards to the window's reason and
 * decision editing methods, opens a dialog or window, or starts the quit. Every handler returns
 * true, a value the signal connection discards.
 */
#include "workspace/MainWindow.h"

#include "dialogs/AboutWindow.h"
#include "dialogs/PrefsWindow.h"
#include "shell/AppEnvironment.h"
#include "shell/DecisionDatabase.h"
#include "shell/Globals.h"
#include "shell/Presenter.h"
#include "shell/QuitRequest.h"
#include "update/updateWin.h"

#include <QAction>
#include <QUrl>

// Menu-bar entries and the menu command handlers. The entries are the ones
// of the window's own menu bar, found by name when the window was laid out.

QAction* MainWindow::HelpMenu() const { return MenuEntry(kHelpMenu); }
QAction* MainWindow::miAbout() const { return MenuEntry(kMiAbout); }
QAction* MainWindow::miUpdates() const { return MenuEntry(kMiUpdates); }
QAction* MainWindow::miWebsite() const { return MenuEntry(kMiWebsite); }
QAction* MainWindow::miHelp() const { return MenuEntry(kMiHelp); }
QAction* MainWindow::EditMenu() const { return MenuEntry(kEditMenu); }
QAction* MainWindow::EditSelectAll() const { return MenuEntry(kEditSelectAll); }
QAction* MainWindow::UntitledMenu0() const { return MenuEntry(kUntitledMenu0); }
QAction* MainWindow::EditClear() const { return MenuEntry(kEditClear); }
QAction* MainWindow::EditPaste() const { return MenuEntry(kEditPaste); }
QAction* MainWindow::EditCopy() const { return MenuEntry(kEditCopy); }
QAction* MainWindow::EditCut() const { return MenuEntry(kEditCut); }
QAction* MainWindow::UntitledMenu1() const { return MenuEntry(kUntitledMenu1); }
QAction* MainWindow::EditUndo() const { return MenuEntry(kEditUndo); }
QAction* MainWindow::FileMenu() const { return MenuEntry(kFileMenu); }
QAction* MainWindow::FileQuit() const { return MenuEntry(kFileQuit); }
QAction* MainWindow::miPrefs() const { return MenuEntry(kMiPrefs); }
QAction* MainWindow::miDelCon() const { return MenuEntry(kMiDelCon); }
QAction* MainWindow::miEditCon() const { return MenuEntry(kMiEditCon); }
QAction* MainWindow::miNewCon() const { return MenuEntry(kMiNewCon); }
QAction* MainWindow::UntitledSeparator0() const { return MenuEntry(kUntitledSeparator0); }
QAction* MainWindow::miDelPro() const { return MenuEntry(kMiDelPro); }
QAction* MainWindow::miEditPro() const { return MenuEntry(kMiEditPro); }
QAction* MainWindow::miNewPro() const { return MenuEntry(kMiNewPro); }
QAction* MainWindow::UntitledSeparator() const { return MenuEntry(kUntitledSeparator); }
QAction* MainWindow::miDelDecision() const { return MenuEntry(kMiDelDecision); }
QAction* MainWindow::miEditDecision() const { return MenuEntry(kMiEditDecision); }
QAction* MainWindow::miNewDecision() const { return MenuEntry(kMiNewDecision); }

// Connects each command action to its handler. Qt::UniqueConnection keeps a repeated call from
// connecting the same handler twice.
void MainWindow::AddMenuHandlers()
{
    using Handler = bool (MainWindow::*)();
    // Pairs an action with a member-function pointer. The actions are fetched through the
    // accessors when this runs, so any that were not found arrive here as null.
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
        // An action that was not found is skipped instead of being connected.
        if (entry.item)
            connect(entry.item, &QAction::triggered, this, entry.handler, Qt::UniqueConnection);
    }
}

bool MainWindow::_FileQuit_Action()
{
    // Closing first runs the window's close handling, which saves the
    // settings, whichever way the user quits.
    close();
    QuitRequest::Request();
    return true;
}

bool MainWindow::_miAbout_Action()
{
    // exec runs the About dialog modally, so this handler returns only once the dialog is closed.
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
    // The site address is turned into a QUrl and opened through the current presenter.
    Presenter::current().openUrl(QUrl(AppEnvironment::websiteUrl()));
    return true;
}

bool MainWindow::_miDelCon_Action()
{
    // The flag chooses the reason list: false for the Con entries and true for the Pro entries.
    // Delete, edit and add all follow this pattern.
    ReasonDelete(false);
    return true;
}

bool MainWindow::_miDelDecision_Action()
{
    // Decisions have a single list, so their handlers pass no flag.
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
    // The elaborated class name is needed because the function PrefsWindow(), called here, hides
    // the class of the same name. updateWin below is written the same way.
    class PrefsWindow* prefs = PrefsWindow();
    // Backup and restore open the database again themselves; after a restore
    // this window shows the restored decisions.
    prefs->openDatabase = &DecisionDatabase::Open;
    // Both callbacks are set before exec, since the dialog can call them while it runs. The lambda
    // captures nothing and reaches the window through ::MainWindow().
    prefs->displayData = [] { ::MainWindow()->DisplayData(); };
    prefs->exec();
    return true;
}

bool MainWindow::_miUpdates_Action()
{
    // Not modal: the window stays open beside the main window.
    class updateWin* window = updateWin();
    // show does nothing to a window that is already visible, so raise and activateWindow bring it
    // forward and give it focus.
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}
