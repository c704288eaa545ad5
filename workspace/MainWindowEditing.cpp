#include "workspace/MainWindow.h"

// Adding and editing decisions and reasons, deleting reasons.

void MainWindow::DecisionAdd() {}

void MainWindow::DecisionEdit() {}

void MainWindow::ReasonAdd(bool) {}

void MainWindow::ReasonEdit(bool) {}

void MainWindow::ReasonDelete(bool) {}
