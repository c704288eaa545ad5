/*
 * Builds the application's one menu bar from named menus and actions and routes the Edit commands
 * to the focused widget. The three Untitled methods build the menus through AddMenu, AddItem and
 * AddSeparator, giving each entry an objectName that Entry and Menu later search for. The Edit
 * items' triggered signals go to ForwardEdit, and the Edit menu's aboutToShow runs
 * UpdateEditItems, which finds its items by name each time. The instance is held in a QPointer, so
 * the accessor builds a fresh bar after an owning window has deleted it, and ReleaseUnowned
 * deletes a bar no window has taken.
 */
#include "shell/MenuBar1.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {
// Becomes null by itself when the bar is deleted, which is how the accessor detects that a rebuild
// is needed.
QPointer<class MenuBar1> gInstance;

// "Cmd+N" on the platform's terms: the command key is Ctrl here.
QKeySequence Shortcut(const QString& text)
{
    // Empty text gives an empty sequence, so the item gets no shortcut.
    if (text.isEmpty())
        return {};
    QString keys = text;
    // Example: "Cmd+," becomes "Ctrl+,". Every "Cmd+" in the text is replaced.
    keys.replace(QStringLiteral("Cmd+"), QStringLiteral("Ctrl+"));
    return QKeySequence(keys, QKeySequence::PortableText);
}
}  // namespace

MenuBar1::MenuBar1(QWidget* parent) : QMenuBar(parent)
{
    setObjectName(QStringLiteral("MenuBar1"));
    // Without a global menu bar the window that takes the bar shows it.
    setNativeMenuBar(false);
    // The call order sets the order of the menus on the bar: File, Edit, Help.
    Untitled0();
    Untitled1();
    Untitled2();
}

QAction* MenuBar1::Entry(const QString& name) const
{
    // Searches two levels: the bar's top-level actions, then each menu's direct items. Menus
    // nested inside a menu are not searched, and the first match in bar order wins.
    for (QAction* top : actions()) {
        if (top->objectName() == name)
            return top;
        if (QMenu* menu = top->menu()) {
            // For menus made by AddMenu the test above already matches, because their action
            // carries the same name. This branch finds menus whose action was left unnamed.
            if (menu->objectName() == name)
                return menu->menuAction();
            for (QAction* item : menu->actions()) {
                if (item->objectName() == name)
                    return item;
            }
        }
    }
    return nullptr;
}

QMenu* MenuBar1::Menu(const QString& name) const
{
    // Only top-level menus are found; items with submenus inside a menu are not searched.
    for (QAction* top : actions()) {
        QMenu* menu = top->menu();
        if (menu && menu->objectName() == name)
            return menu;
    }
    return nullptr;
}

QMenu* MenuBar1::AddMenu(const QString& name, const QString& caption)
{
    // Parented to the bar, so deleting the bar deletes its menus and, through them, their items.
    auto* menu = new QMenu(caption, this);
    menu->setObjectName(name);
    // The menu's action takes the same name so that Entry finds the menu among the bar's top-level
    // actions.
    menu->menuAction()->setObjectName(name);
    menu->menuAction()->setVisible(true);
    addMenu(menu);
    return menu;
}

QAction* MenuBar1::AddItem(QMenu* menu, const QString& name, const QString& caption, const QString& shortcut,
                           QAction::MenuRole role)
{
    // Parented to its menu, so the item lives exactly as long as the menu.
    auto* item = new QAction(caption, menu);
    item->setObjectName(name);
    item->setVisible(true);
    item->setShortcut(Shortcut(shortcut));
    item->setMenuRole(role);
    menu->addAction(item);
    return item;
}

QAction* MenuBar1::AddSeparator(QMenu* menu, const QString& name)
{
    // A separator has no caption; it is named only so that Entry can find it.
    auto* separator = new QAction(menu);
    separator->setObjectName(name);
    separator->setSeparator(true);
    separator->setVisible(true);
    separator->setMenuRole(QAction::NoRole);
    menu->addAction(separator);
    return separator;
}

void MenuBar1::Untitled0()
{
    QMenu* menu = AddMenu(QStringLiteral("FileMenu"), QStringLiteral("&File"));
    AddItem(menu, QStringLiteral("miNewDecision"), QStringLiteral("New decision"), QStringLiteral("Cmd+N"));
    AddItem(menu, QStringLiteral("miEditDecision"), QStringLiteral("Edit decision"), QString());
    AddItem(menu, QStringLiteral("miDelDecision"), QStringLiteral("Delete decision"), QString());
    AddSeparator(menu, QStringLiteral("UntitledSeparator"));
    AddItem(menu, QStringLiteral("miNewPro"), QStringLiteral("New pro reason"), QStringLiteral("Cmd+Y"));
    AddItem(menu, QStringLiteral("miEditPro"), QStringLiteral("Edit pro reason"), QString());
    AddItem(menu, QStringLiteral("miDelPro"), QStringLiteral("Delete pro reason"), QString());
    AddSeparator(menu, QStringLiteral("UntitledSeparator0"));
    AddItem(menu, QStringLiteral("miNewCon"), QStringLiteral("New con reason"), QStringLiteral("Cmd+K"));
    AddItem(menu, QStringLiteral("miEditCon"), QStringLiteral("Edit con reason"), QString());
    AddItem(menu, QStringLiteral("miDelCon"), QStringLiteral("Delete con reason"), QString());
    AddItem(menu, QStringLiteral("miPrefs"), QStringLiteral("Preferences"), QStringLiteral("Cmd+,"),
            QAction::PreferencesRole);
    AddItem(menu, QStringLiteral("FileQuit"), QStringLiteral("&Quit"), QStringLiteral("Cmd+Q"), QAction::QuitRole);
}

void MenuBar1::Untitled1()
{
    QMenu* menu = AddMenu(QStringLiteral("EditMenu"), QStringLiteral("&Edit"));
    QAction* undo = AddItem(menu, QStringLiteral("EditUndo"), QStringLiteral("&Undo"), QStringLiteral("Cmd+Z"));
    AddSeparator(menu, QStringLiteral("UntitledMenu1"));
    QAction* cut = AddItem(menu, QStringLiteral("EditCut"), QStringLiteral("Cu&t"), QStringLiteral("Cmd+X"));
    QAction* copy = AddItem(menu, QStringLiteral("EditCopy"), QStringLiteral("&Copy"), QStringLiteral("Cmd+C"));
    QAction* paste = AddItem(menu, QStringLiteral("EditPaste"), QStringLiteral("&Paste"), QStringLiteral("Cmd+V"));
    QAction* clear = AddItem(menu, QStringLiteral("EditClear"), QStringLiteral("&Delete"), QString());
    AddSeparator(menu, QStringLiteral("UntitledMenu0"));
    QAction* all = AddItem(menu, QStringLiteral("EditSelectAll"), QStringLiteral("Select &All"),
                           QStringLiteral("Cmd+A"));

    // The editing commands act on the focused text control; a focused text
    // control handles its own shortcuts before the menu sees them.
    connect(undo, &QAction::triggered, this, [this] { ForwardEdit("undo"); });
    connect(cut, &QAction::triggered, this, [this] { ForwardEdit("cut"); });
    connect(copy, &QAction::triggered, this, [this] { ForwardEdit("copy"); });
    connect(paste, &QAction::triggered, this, [this] { ForwardEdit("paste"); });
    connect(clear, &QAction::triggered, this, [this] { ForwardEdit("delete"); });
    connect(all, &QAction::triggered, this, [this] { ForwardEdit("selectAll"); });
    // The enabled states are recomputed only when the Edit menu opens; between openings they keep
    // the values of the last opening.
    connect(menu, &QMenu::aboutToShow, this, &MenuBar1::UpdateEditItems);
}

void MenuBar1::Untitled2()
{
    QMenu* menu = AddMenu(QStringLiteral("HelpMenu"), QStringLiteral("Help"));
    AddItem(menu, QStringLiteral("miHelp"), QStringLiteral("Help"), QString());
    AddItem(menu, QStringLiteral("miWebsite"), QStringLiteral("Website"), QString());
    AddItem(menu, QStringLiteral("miUpdates"), QStringLiteral("Check for updates"), QString());
    AddItem(menu, QStringLiteral("miAbout"), QStringLiteral("About"), QString(), QAction::AboutRole);
}

void MenuBar1::ForwardEdit(const char* command)
{
    QWidget* focus = QApplication::focusWidget();
    // With no focused widget, every command is dropped.
    if (!focus)
        return;
    // Delete is carried out directly rather than by a slot name: the line edit uses del(), and the
    // text edits remove their cursor's selection.
    if (qstrcmp(command, "delete") == 0) {
        if (auto* line = qobject_cast<QLineEdit*>(focus)) {
            // Without a selection, del() would remove the character after the cursor; the check
            // limits Delete to selected text.
            if (!line->isReadOnly() && line->hasSelectedText())
                line->del();
        } else if (auto* text = qobject_cast<QTextEdit*>(focus)) {
            if (!text->isReadOnly()) {
                QTextCursor cursor = text->textCursor();
                cursor.removeSelectedText();
                // The edited cursor is handed back so the view's own cursor and selection follow
                // the removal.
                text->setTextCursor(cursor);
            }
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
            if (!plain->isReadOnly()) {
                QTextCursor cursor = plain->textCursor();
                cursor.removeSelectedText();
                plain->setTextCursor(cursor);
            }
        }
        return;
    }
    // Text controls have all of these slots; lists have selectAll().
    const QByteArray slot = QByteArray(command) + "()";
    // A focused widget without that slot is left alone, and the command does nothing.
    if (focus->metaObject()->indexOfSlot(slot.constData()) >= 0)
        QMetaObject::invokeMethod(focus, command);
}

// The Edit items follow the focused text control's state.
void MenuBar1::UpdateEditItems()
{
    // Everything starts disabled, so with no focus, or with a widget of any other kind, every Edit
    // item is greyed out.
    bool canUndo = false, canCut = false, canCopy = false, canPaste = false, canDelete = false, canSelectAll = false;
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        const bool editable = !line->isReadOnly();
        // A password or no-echo field counts as having no selection, so Cut and Copy stay off
        // there. Delete checks the raw selection instead.
        const bool selected = line->hasSelectedText() && line->echoMode() == QLineEdit::Normal;
        canUndo = editable && line->isUndoAvailable();
        canCut = editable && selected;
        canCopy = selected;
        canPaste = editable;
        canDelete = editable && line->hasSelectedText();
        // Select All is enabled only when the field holds text.
        canSelectAll = !line->text().isEmpty();
    } else if (auto* text = qobject_cast<QTextEdit*>(focus)) {
        const bool editable = !text->isReadOnly();
        const bool selected = text->textCursor().hasSelection();
        canUndo = editable && text->document()->isUndoAvailable();
        canCut = editable && selected;
        canCopy = selected;
        canPaste = editable && text->canPaste();
        canDelete = editable && selected;
        canSelectAll = !text->document()->isEmpty();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        const bool editable = !plain->isReadOnly();
        const bool selected = plain->textCursor().hasSelection();
        canUndo = editable && plain->document()->isUndoAvailable();
        canCut = editable && selected;
        canCopy = selected;
        canPaste = editable && plain->canPaste();
        canDelete = editable && selected;
        canSelectAll = !plain->document()->isEmpty();
    } else if (auto* view = qobject_cast<QAbstractItemView*>(focus)) {
        // For item views only Select All applies: it is on when the model has rows under the
        // view's root.
        canSelectAll = view->model() && view->model()->rowCount(view->rootIndex()) > 0;
    } else if (focus && focus->metaObject()->indexOfSlot("selectAll()") >= 0) {
        canSelectAll = true;
    }
    const auto set = [this](const char* name, bool on) {
        // Items are looked up by name at each refresh; a name not found in the bar is skipped.
        if (QAction* item = Entry(QString::fromLatin1(name)))
            item->setEnabled(on);
    };
    set("EditUndo", canUndo);
    set("EditCut", canCut);
    set("EditCopy", canCopy);
    set("EditPaste", canPaste);
    set("EditClear", canDelete);
    set("EditSelectAll", canSelectAll);
}

void MenuBar1::ReleaseUnowned()
{
    // Only a bar with no parent is deleted here; a bar a window has taken is left for that window
    // to delete.
    if (gInstance && !gInstance->parent())
        delete gInstance.data();
}

// The elaborated "class" is needed because this function has the same name as the class.
class MenuBar1* MenuBar1()
{
    // Built on the first call, and again when the window that owned the bar
    // has destroyed it.
    if (!gInstance)
        gInstance = new class MenuBar1();
    // A newly built bar has no parent until a window takes it over.
    return gInstance;
}
