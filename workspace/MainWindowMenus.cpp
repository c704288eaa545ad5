#include "workspace/MainWindow.h"

#include <QAction>

// Menu-bar entries and the menu command handlers.

QAction* MainWindow::HelpMenu() const { return nullptr; }
QAction* MainWindow::miAbout() const { return nullptr; }
QAction* MainWindow::miUpdates() const { return nullptr; }
QAction* MainWindow::miWebsite() const { return nullptr; }
QAction* MainWindow::miHelp() const { return nullptr; }
QAction* MainWindow::EditMenu() const { return nullptr; }
QAction* MainWindow::EditSelectAll() const { return nullptr; }
QAction* MainWindow::UntitledMenu0() const { return nullptr; }
QAction* MainWindow::EditClear() const { return nullptr; }
QAction* MainWindow::EditPaste() const { return nullptr; }
QAction* MainWindow::EditCopy() const { return nullptr; }
QAction* MainWindow::EditCut() const { return nullptr; }
QAction* MainWindow::UntitledMenu1() const { return nullptr; }
QAction* MainWindow::EditUndo() const { return nullptr; }
QAction* MainWindow::FileMenu() const { return nullptr; }
QAction* MainWindow::FileQuit() const { return nullptr; }
QAction* MainWindow::miPrefs() const { return nullptr; }
QAction* MainWindow::miDelCon() const { return nullptr; }
QAction* MainWindow::miEditCon() const { return nullptr; }
QAction* MainWindow::miNewCon() const { return nullptr; }
QAction* MainWindow::UntitledSeparator0() const { return nullptr; }
QAction* MainWindow::miDelPro() const { return nullptr; }
QAction* MainWindow::miEditPro() const { return nullptr; }
QAction* MainWindow::miNewPro() const { return nullptr; }
QAction* MainWindow::UntitledSeparator() const { return nullptr; }
QAction* MainWindow::miDelDecision() const { return nullptr; }
QAction* MainWindow::miEditDecision() const { return nullptr; }
QAction* MainWindow::miNewDecision() const { return nullptr; }

void MainWindow::AddMenuHandlers() {}

bool MainWindow::_FileQuit_Action() { return false; }
bool MainWindow::_miAbout_Action() { return false; }
bool MainWindow::_miHelp_Action() { return false; }
bool MainWindow::_miWebsite_Action() { return false; }
bool MainWindow::_miDelCon_Action() { return false; }
bool MainWindow::_miDelDecision_Action() { return false; }
bool MainWindow::_miDelPro_Action() { return false; }
bool MainWindow::_miEditCon_Action() { return false; }
bool MainWindow::_miEditPro_Action() { return false; }
bool MainWindow::_miEditDecision_Action() { return false; }
bool MainWindow::_miNewCon_Action() { return false; }
bool MainWindow::_miNewDecision_Action() { return false; }
bool MainWindow::_miNewPro_Action() { return false; }
bool MainWindow::_miPrefs_Action() { return false; }
bool MainWindow::_miUpdates_Action() { return false; }
