#pragma once

#include <QMenuBar>
#include <QPointer>

class QAction;
class QMenu;

// The application's menu bar: File, Edit and Help. Every menu and entry
// carries its designed name as objectName; the File menu's commands and the
// Help menu's commands are handled by the main window.
class MenuBar1 : public QMenuBar {
    Q_OBJECT
public:
    explicit MenuBar1(QWidget* parent = nullptr);

    // The entry (menu, item or separator) of that name anywhere in the bar,
    // or nullptr. A menu is found as its menuAction().
    QAction* Entry(const QString& name) const;
    QMenu* Menu(const QString& name) const;

    // Build the File, Edit and Help menus.
    void Untitled0();
    void Untitled1();
    void Untitled2();
};

// The accessor: the single instance, built on the first call (and again
// after the window owning it has destroyed it).
MenuBar1* MenuBar1();
