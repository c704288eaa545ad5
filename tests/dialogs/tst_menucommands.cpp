/*
 * Tests the main window's menu commands against one window and one database that are set up once
 * and shared by every test. Each test gets a fresh RecordingPresenter, which records messages,
 * opened URLs and folder requests and answers questions from a queue. Handlers are reached through
 * the Commands table in two ways: by calling the handler directly and by triggering its QAction. A
 * ModalWatcher closes and names any modal dialog that a command opens. QtTest runs the private
 * slots in declaration order, so the quit test must stay last because it destroys the main window.
 */
#include "support/RecordingPresenter.h"

#include "dialogs/DecisionWindow.h"
#include "dialogs/ReasonWindow.h"
#include "shell/App.h"
#include "shell/AppEnvironment.h"
#include "model/Database.h"
#include "shell/Globals.h"
#include "shell/SupPrefs.h"
#include "update/updateWin.h"
#include "update/versioncheck.h"
#include "workspace/MainWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QtTest>

#include <functional>

namespace {

using Handler = bool (MainWindow::*)();
using Accessor = QAction* (MainWindow::*)() const;

// Lets one table entry drive both ways of issuing a command: calling the handler directly or
// triggering the menu item.
struct Command {
    Handler handler;
    Accessor item;
};

// Looks a command up by its object name. QHash::value returns a Command holding null member
// pointers for any other name, so callers may pass only names listed here.
const QHash<QString, Command>& Commands()
{
    // This is a function-local static, so the table is built once, on the first call.
    static const QHash<QString, Command> commands{
        {"FileQuit", {&MainWindow::_FileQuit_Action, &MainWindow::FileQuit}},
        {"miAbout", {&MainWindow::_miAbout_Action, &MainWindow::miAbout}},
        {"miHelp", {&MainWindow::_miHelp_Action, &MainWindow::miHelp}},
        {"miWebsite", {&MainWindow::_miWebsite_Action, &MainWindow::miWebsite}},
        {"miDelCon", {&MainWindow::_miDelCon_Action, &MainWindow::miDelCon}},
        {"miDelDecision", {&MainWindow::_miDelDecision_Action, &MainWindow::miDelDecision}},
        {"miDelPro", {&MainWindow::_miDelPro_Action, &MainWindow::miDelPro}},
        {"miEditCon", {&MainWindow::_miEditCon_Action, &MainWindow::miEditCon}},
        {"miEditPro", {&MainWindow::_miEditPro_Action, &MainWindow::miEditPro}},
        {"miEditDecision", {&MainWindow::_miEditDecision_Action, &MainWindow::miEditDecision}},
        {"miNewCon", {&MainWindow::_miNewCon_Action, &MainWindow::miNewCon}},
        {"miNewDecision", {&MainWindow::_miNewDecision_Action, &MainWindow::miNewDecision}},
        {"miNewPro", {&MainWindow::_miNewPro_Action, &MainWindow::miNewPro}},
        {"miPrefs", {&MainWindow::_miPrefs_Action, &MainWindow::miPrefs}},
        {"miUpdates", {&MainWindow::_miUpdates_Action, &MainWindow::miUpdates}},
    };
    return commands;
}

// Closes every modal window as soon as it runs, noting what it was: the
// class name and what the opener handed to it.
class ModalWatcher : public QObject {
public:
    // Holds one entry per distinct modal widget, in the order the modals were caught; the tests
    // compare the whole list.
    QStringList seen;

    ModalWatcher()
    {
        // The timer fires only while an event loop runs. A modal's own exec loop therefore lets
        // the watcher catch and close the modal before the call that opened it returns.
        connect(&mTimer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // Skipping the widget caught last keeps a modal that is still active on the next tick
            // from being recorded twice.
            if (!modal || modal == mLast)
                return;
            mLast = modal;
            seen.append(Describe(modal));
            modal->close();
        });
        mTimer.start(5);
    }

private:
    // Builds the text the test rows expect. A ReasonWindow gives "ReasonWindow pro " plus the
    // reason's text before editing, which is empty for a new reason, so the text keeps its
    // trailing space. A DecisionWindow gives the value of Globals::EditRecNo, as in
    // "DecisionWindow -1" or "DecisionWindow 0".
    static QString Describe(QWidget* modal)
    {
        QString text = QString::fromLatin1(modal->metaObject()->className());
        if (auto* reason = qobject_cast<class ReasonWindow*>(modal))
            text += (reason->Pro ? " pro " : " con ") + reason->BeforeEditReason;
        else if (qobject_cast<class DecisionWindow*>(modal))
            text += QLatin1Char(' ') + QString::number(Globals::EditRecNo);
        return text;
    }

    QTimer mTimer;
    // A QPointer reads as null once the last modal is deleted, so the comparison never touches a
    // dangling pointer.
    QPointer<QWidget> mLast;
};

}  // namespace

class TestMenuCommands : public QObject {
    Q_OBJECT

private:
    // Created in init and deleted in cleanup, so queued answers and recorded messages never carry
    // from one test to the next.
    RecordingPresenter* mPresenter = nullptr;

    // Returns null after the quit test has closed the window, which init checks for.
    static class MainWindow* Window() { return MainWindow::Existing(); }

    // Reads the decision titles from the selector combo box, not from the database, so it shows
    // what the window displays.
    static QStringList Titles()
    {
        QStringList titles;
        QComboBox* selector = Window()->pmDecisions();
        for (int i = 0; i < selector->count(); ++i)
            titles.append(selector->itemText(i));
        return titles;
    }

private slots:
    // Starts from an empty container folder, so OpenDatabase creates a fresh database. The
    // database holds the single sample decision with ID 0, and its one con is the one that the
    // test rows name.
    void initTestCase()
    {
        QVERIFY(QDir(Globals::ContainerFolder()).removeRecursively());
        // ConfirmDeletes is set to True so that the delete commands ask a question, which the
        // tests then answer with "No".
        SupPrefs::SetPref(QStringLiteral("ConfirmDeletes"), QStringLiteral("True"));
        SupPrefs::SetPref(QStringLiteral("Decision"), QStringLiteral("0"));
        App()->OpenDatabase();
        QVERIFY(Globals::DB && Globals::DB->IsConnected());
        // Pros and ProRatings are newline-separated lists matched by position, so "They are yummy"
        // gets 9, "Quick" 4 and "Warm" 6. The change is committed before DisplayData so that the
        // window reads it.
        QVERIFY(Globals::DB->Execute(QStringLiteral("UPDATE Decisions SET Pros = ?, ProRatings = ? WHERE ID = 0"),
                                     {QStringLiteral("They are yummy\nQuick\nWarm"), QStringLiteral("9\n4\n6")}));
        QVERIFY(Globals::DB->Commit());
        class MainWindow* window = MainWindow();
        window->DisplayData();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->ProList()->count(), 3);
        QCOMPARE(window->ConList()->count(), 1);
    }

    void init()
    {
        mPresenter = new RecordingPresenter;
        // Clears any quit request left by an earlier test, which would otherwise fail the later
        // QuitRequested checks.
        App()->ClearQuitRequest();
        if (Window()) {
            // Clears both list selections so the rows that select nothing really see no selection.
            // Those rows expect no window and no question.
            Window()->ProList()->clearSelection();
            Window()->ConList()->clearSelection();
        }
    }

    void cleanup() { delete mPresenter; }

    void everyEntryIsFoundByItsName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("isMenu");
        QTest::addColumn<bool>("isSeparator");
        const struct {
            const char* name;
            QAction::MenuRole role;
            bool menu;
            bool separator;
        } entries[] = {
            {"HelpMenu", QAction::TextHeuristicRole, true, false},
            {"miAbout", QAction::AboutRole, false, false},
            {"miUpdates", QAction::NoRole, false, false},
            {"miWebsite", QAction::NoRole, false, false},
            {"miHelp", QAction::NoRole, false, false},
            {"EditMenu", QAction::TextHeuristicRole, true, false},
            {"EditSelectAll", QAction::NoRole, false, false},
            {"UntitledMenu0", QAction::NoRole, false, true},
            {"EditClear", QAction::NoRole, false, false},
            {"EditPaste", QAction::NoRole, false, false},
            {"EditCopy", QAction::NoRole, false, false},
            {"EditCut", QAction::NoRole, false, false},
            {"UntitledMenu1", QAction::NoRole, false, true},
            {"EditUndo", QAction::NoRole, false, false},
            {"FileMenu", QAction::TextHeuristicRole, true, false},
            {"FileQuit", QAction::QuitRole, false, false},
            {"miPrefs", QAction::PreferencesRole, false, false},
            {"miDelCon", QAction::NoRole, false, false},
            {"miEditCon", QAction::NoRole, false, false},
            {"miNewCon", QAction::NoRole, false, false},
            {"UntitledSeparator0", QAction::NoRole, false, true},
            {"miDelPro", QAction::NoRole, false, false},
            {"miEditPro", QAction::NoRole, false, false},
            {"miNewPro", QAction::NoRole, false, false},
            {"UntitledSeparator", QAction::NoRole, false, true},
            {"miDelDecision", QAction::NoRole, false, false},
            {"miEditDecision", QAction::NoRole, false, false},
            {"miNewDecision", QAction::NoRole, false, false},
        };
        // The row name is the object name, so a failure names the entry that is wrong.
        for (const auto& e : entries)
            QTest::newRow(e.name) << e.name << int(e.role) << e.menu << e.separator;
    }
    void everyEntryIsFoundByItsName()
    {
        QFETCH(QString, name);
        QFETCH(int, role);
        QFETCH(bool, isMenu);
        QFETCH(bool, isSeparator);
        static const QHash<QString, Accessor> accessors{
            {"HelpMenu", &MainWindow::HelpMenu}, {"miAbout", &MainWindow::miAbout},
            {"miUpdates", &MainWindow::miUpdates}, {"miWebsite", &MainWindow::miWebsite},
            {"miHelp", &MainWindow::miHelp}, {"EditMenu", &MainWindow::EditMenu},
            {"EditSelectAll", &MainWindow::EditSelectAll}, {"UntitledMenu0", &MainWindow::UntitledMenu0},
            {"EditClear", &MainWindow::EditClear}, {"EditPaste", &MainWindow::EditPaste},
            {"EditCopy", &MainWindow::EditCopy}, {"EditCut", &MainWindow::EditCut},
            {"UntitledMenu1", &MainWindow::UntitledMenu1}, {"EditUndo", &MainWindow::EditUndo},
            {"FileMenu", &MainWindow::FileMenu}, {"FileQuit", &MainWindow::FileQuit},
            {"miPrefs", &MainWindow::miPrefs}, {"miDelCon", &MainWindow::miDelCon},
            {"miEditCon", &MainWindow::miEditCon}, {"miNewCon", &MainWindow::miNewCon},
            {"UntitledSeparator0", &MainWindow::UntitledSeparator0}, {"miDelPro", &MainWindow::miDelPro},
            {"miEditPro", &MainWindow::miEditPro}, {"miNewPro", &MainWindow::miNewPro},
            {"UntitledSeparator", &MainWindow::UntitledSeparator}, {"miDelDecision", &MainWindow::miDelDecision},
            {"miEditDecision", &MainWindow::miEditDecision}, {"miNewDecision", &MainWindow::miNewDecision},
        };
        // Checks that the accessor table and the 28 data rows are the same size, so an entry added
        // to one but not the other is noticed.
        QCOMPARE(accessors.size(), 28);
        QAction* entry = (Window()->*accessors.value(name))();
        QVERIFY(entry);
        QCOMPARE(entry->objectName(), name);
        // An entry counts as a menu when its action carries a submenu.
        QCOMPARE(entry->menu() != nullptr, isMenu);
        QCOMPARE(entry->isSeparator(), isSeparator);
        // The role is checked only for entries that are not menus. The TextHeuristicRole given for
        // the menus is therefore never compared.
        if (!isMenu)
            QCOMPARE(int(entry->menuRole()), role);
    }

    // Each handler, called directly and through its menu item, reaches its
    // operation and reports the command as handled.
    void handlersReachTheirOperation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("modal");
        QTest::addColumn<QString>("question");
        // The modal column is ModalWatcher's text for the dialog. The question column is a prefix
        // of the first message the presenter received. Empty means that nothing is expected.
        QTest::newRow("new decision") << "miNewDecision" << "" << "DecisionWindow -1" << "";
        QTest::newRow("edit decision") << "miEditDecision" << "" << "DecisionWindow 0" << "";
        QTest::newRow("delete decision") << "miDelDecision" << "" << ""
                                         << "Delete decision \"Should I order pizza?\"";
        QTest::newRow("new pro reason") << "miNewPro" << "" << "ReasonWindow pro " << "";
        QTest::newRow("new con reason") << "miNewCon" << "" << "ReasonWindow con " << "";
        // The "pro" and "con" values in the select column select the first item of that list
        // before each pass.
        QTest::newRow("edit pro reason") << "miEditPro" << "pro" << "ReasonWindow pro They are yummy" << "";
        QTest::newRow("edit con reason") << "miEditCon" << "con" << "ReasonWindow con Fattening and expensive" << "";
        // With nothing selected, the edit and delete reason commands open nothing and ask nothing,
        // yet they still report the command as handled.
        QTest::newRow("edit pro, none selected") << "miEditPro" << "" << "" << "";
        QTest::newRow("delete pro reason") << "miDelPro" << "pro" << ""
                                           << "Delete pro reason \"They are yummy\"?";
        QTest::newRow("delete con reason") << "miDelCon" << "con" << ""
                                           << "Delete con reason \"Fattening and expensive\"?";
        QTest::newRow("delete con, none selected") << "miDelCon" << "" << "" << "";
        QTest::newRow("preferences") << "miPrefs" << "" << "PrefsWindow" << "";
        QTest::newRow("about") << "miAbout" << "" << "AboutWindow" << "";
    }
    void handlersReachTheirOperation()
    {
        QFETCH(QString, name);
        QFETCH(QString, select);
        QFETCH(QString, modal);
        QFETCH(QString, question);
        const Command command = Commands().value(name);
        class MainWindow* window = Window();
        QAction* item = (window->*command.item)();
        QVERIFY(item);

        // A single watcher spans both passes, so its list grows. After the second pass a row that
        // opens a window expects two identical entries.
        ModalWatcher watcher;
        QStringList expectedModal;
        QStringList expectedQuestions;
        for (int pass = 0; pass < 2; ++pass) {
            if (select == QLatin1String("pro"))
                window->ProList()->item(0)->setSelected(true);
            else if (select == QLatin1String("con"))
                window->ConList()->item(0)->setSelected(true);
            // Queues answer 1 ("No") for any question. Unused answers simply stay queued until
            // cleanup discards the presenter.
            mPresenter->buttonAnswers.enqueue(1);  // "No" to any question
            // Pass 0 checks the handler's return value. Pass 1 goes through QAction::trigger,
            // whose return value the test cannot see.
            if (pass == 0)
                QVERIFY((window->*command.handler)());
            else
                item->trigger();
            if (!modal.isEmpty())
                expectedModal.append(modal);
            if (!question.isEmpty())
                expectedQuestions.append(question);
            // The comparison runs right after the call with no wait. This only works because the
            // modal ran, and was closed, inside the call.
            QCOMPARE(watcher.seen, expectedModal);
            QCOMPARE(mPresenter->messages.size(), expectedQuestions.size());
            for (int i = 0; i < expectedQuestions.size(); ++i)
                QVERIFY2(mPresenter->messages.at(i).message.startsWith(expectedQuestions.at(i)),
                         qPrintable(mPresenter->messages.at(i).message));
        }
        // Nothing was changed.
        QCOMPARE(Titles(), QStringList{QStringLiteral("Should I order pizza?")});
        // Because every question was answered "No", the decision and all reasons remain.
        QCOMPARE(window->ProList()->count(), 3);
        QCOMPARE(window->ConList()->count(), 1);
        QVERIFY(!App()->QuitRequested());
    }

    void addressesOpenThroughTheDesktop_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        // The help row expects the downloads address with the manual's file name appended to it.
        QTest::newRow("help") << "miHelp" << AppEnvironment::downloadsUrl() + QStringLiteral("Trevalune.pdf");
        QTest::newRow("website") << "miWebsite" << AppEnvironment::websiteUrl();
    }
    void addressesOpenThroughTheDesktop()
    {
        QFETCH(QString, name);
        QFETCH(QString, url);
        const Command command = Commands().value(name);
        QVERIFY((Window()->*command.handler)());
        (Window()->*command.item)()->trigger();
        // One handler call plus one trigger, so the same URL is expected twice, in order.
        QCOMPARE(mPresenter->openedUrls, (QList<QUrl>{QUrl(url), QUrl(url)}));
        QVERIFY(mPresenter->messages.isEmpty());
    }

    void helpThatCannotOpenSaysWhereToFindIt()
    {
        // Makes the recorded URL opening report failure, so the handler falls back to telling the
        // user where the help can be found.
        mPresenter->openUrlSucceeds = false;
        QVERIFY(Window()->_miHelp_Action());
        QCOMPARE(mPresenter->messages.size(), 1);
        QCOMPARE(mPresenter->messages.first().message, QStringLiteral("Unable to launch the help."));
        QString page = AppEnvironment::downloadsUrl();
        // chop(1) removes the last character of the downloads address. The explanation must end
        // with exactly that shortened text.
        page.chop(1);
        QCOMPARE(mPresenter->messages.first().explanation, QStringLiteral("You can download help files from ") + page);
    }

    void updatesShowOneModelessWindow()
    {
        ModalWatcher watcher;
        QVERIFY(Window()->_miUpdates_Action());
        // A QPointer is used so that the window's later deletion after close cannot leave a
        // dangling pointer for the final check.
        QPointer<class updateWin> first = updateWin();
        QVERIFY(first->isVisible());
        QVERIFY(!first->isModal());
        QVERIFY(!QApplication::activeModalWidget());
        Window()->miUpdates()->trigger();
        // A second request must return the window that already exists rather than opening another.
        QCOMPARE(updateWin(), first.data());
        QVERIFY(first->isVisible());
        // An empty list shows that no modal was opened at any point.
        QVERIFY(watcher.seen.isEmpty());
        first->close();
        // QTRY allows for the window to be hidden or deleted after close, since close may finish
        // later.
        QTRY_VERIFY(first.isNull() || !first->isVisible());
    }

    // The Edit items act on the focused text field or reason list.
    void editItemsActOnTheFocusedField()
    {
        // A separate top-level field is used, so the Edit items must follow the focus widget
        // rather than a field belonging to the main window.
        QLineEdit field;
        field.setText(QStringLiteral("hello world"));
        field.show();
        field.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&field));
        field.setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), &field);

        Window()->EditSelectAll()->trigger();
        QCOMPARE(field.selectedText(), QStringLiteral("hello world"));
        Window()->EditCopy()->trigger();
        // Copy puts "hello world" on the clipboard, and Cut then removes the whole selection,
        // leaving the field empty.
        Window()->EditCut()->trigger();
        QCOMPARE(field.text(), QString());
        Window()->EditPaste()->trigger();
        Window()->EditPaste()->trigger();
        // Two pastes of the 11-character text give 22 characters. Undo then removes only the last
        // paste.
        QCOMPARE(field.text(), QStringLiteral("hello worldhello world"));
        Window()->EditUndo()->trigger();
        QCOMPARE(field.text(), QStringLiteral("hello world"));
        // The selection covers the first 6 characters, "hello ", so Clear leaves "world".
        field.setSelection(0, 6);
        Window()->EditClear()->trigger();
        QCOMPARE(field.text(), QStringLiteral("world"));
    }

    void selectAllActsOnTheFocusedList()
    {
        class MainWindow* window = Window();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QListWidget* list = window->ProList();
        list->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), list);

        // Emits aboutToShow by hand, as opening the Edit menu would, before checking that Select
        // All is enabled.
        emit window->EditMenu()->menu()->aboutToShow();
        QVERIFY(window->EditSelectAll()->isEnabled());
        window->EditSelectAll()->trigger();
        // All three pros are selected, while the con list, which does not have focus, stays
        // unselected.
        QCOMPARE(list->selectedItems().size(), 3);
        QCOMPARE(window->ConList()->selectedItems().size(), 0);
    }

    // Last: the main window closes.
    void quitClosesTheMainWindowFirst()
    {
        // The placeholder shows that the closing code, and not some earlier write, stored the
        // width.
        SupPrefs::SetPref(QStringLiteral("W"), QStringLiteral("unsaved"));
        QPointer<class MainWindow> window = Window();
        // The width is read before quitting because the window may be deleted by the quit.
        const int width = window->ContentWidth();
        QVERIFY(window->_FileQuit_Action());
        QVERIFY(App()->QuitRequested());
        QVERIFY(window.isNull() || !window->isVisible());
        // After the quit, no main window can be found any more, which is why init checks Window()
        // for null.
        QVERIFY(!MainWindow::Existing());
        // The close handling saved this window's settings.
        QCOMPARE(SupPrefs::GetPref(QStringLiteral("W")), QString::number(width));
        App()->ClearQuitRequest();
    }
};

int main(int argc, char** argv)
{
    // The App must exist before any test runs, because the tests use App() and create widgets.
    class App app(argc, argv);
    TestMenuCommands test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_menucommands.moc"
