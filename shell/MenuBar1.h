#pragma once

#include <QMenuBar>
#include <QAction>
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

    // Deletes the instance when no window has taken it over (at exit).
    static void ReleaseUnowned();

private:
    QMenu* AddMenu(const QString& name, const QString& caption);
    QAction* AddItem(QMenu* menu, const QString& name, const QString& caption, const QString& shortcut,
                     QAction::MenuRole role = QAction::NoRole);
    QAction* AddSeparator(QMenu* menu, const QString& name);
    void UpdateEditItems();
    void ForwardEdit(const char* command);
};

// The accessor: the single instance, built on the first call (and again
// after the window owning it has destroyed it).
MenuBar1* MenuBar1();
