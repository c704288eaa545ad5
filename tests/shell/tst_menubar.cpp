// The menu bar: its tree, lookup by name, the accessor and the Edit items.

#include "shell/MenuBar1.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Describes one expected menu entry. Separators also carry an object name, so they can be looked
// up like any other item.
struct Expected {
    const char* name;
    const char* caption;  // "-" for a separator
    // An empty string means no shortcut, because it makes an empty QKeySequence.
    const char* shortcut;
    // A menu role lets Qt move an item such as Quit, Preferences or About into the macOS
    // application menu.
    QAction::MenuRole role;
};

const QList<Expected> kFile{
    {"miNewDecision", "New decision", "Ctrl+N", QAction::NoRole},
    {"miEditDecision", "Edit decision", "", QAction::NoRole},
    {"miDelDecision", "Delete decision", "", QAction::NoRole},
    {"UntitledSeparator", "-", "", QAction::NoRole},
    {"miNewPro", "New pro reason", "Ctrl+Y", QAction::NoRole},
    {"miEditPro", "Edit pro reason", "", QAction::NoRole},
    {"miDelPro", "Delete pro reason", "", QAction::NoRole},
    {"UntitledSeparator0", "-", "", QAction::NoRole},
    {"miNewCon", "New con reason", "Ctrl+K", QAction::NoRole},
    {"miEditCon", "Edit con reason", "", QAction::NoRole},
    {"miDelCon", "Delete con reason", "", QAction::NoRole},
    {"miPrefs", "Preferences", "Ctrl+,", QAction::PreferencesRole},
    {"FileQuit", "&Quit", "Ctrl+Q", QAction::QuitRole},
};
const QList<Expected> kEdit{
    {"EditUndo", "&Undo", "Ctrl+Z", QAction::NoRole},
    {"UntitledMenu1", "-", "", QAction::NoRole},
    {"EditCut", "Cu&t", "Ctrl+X", QAction::NoRole},
    {"EditCopy", "&Copy", "Ctrl+C", QAction::NoRole},
    {"EditPaste", "&Paste", "Ctrl+V", QAction::NoRole},
    {"EditClear", "&Delete", "", QAction::NoRole},
    {"UntitledMenu0", "-", "", QAction::NoRole},
    {"EditSelectAll", "Select &All", "Ctrl+A", QAction::NoRole},
};
const QList<Expected> kHelp{
    {"miHelp", "Help", "", QAction::NoRole},
    {"miWebsite", "Website", "", QAction::NoRole},
    {"miUpdates", "Check for updates", "", QAction::NoRole},
    {"miAbout", "About", "", QAction::AboutRole},
};

}  // namespace

class TestMenuBar : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void menusInOrder();
    void menuEntries_data();
    void menuEntries();
    void everyNameFoundOnce();
    void accessorKeepsAndRebuilds();
    void editItemsActOnFocusedField_data();
    void editItemsActOnFocusedField();
    void selectAllReachesFocusedList();
};

void TestMenuBar::cleanup()
{
    MenuBar1::ReleaseUnowned();
}

void TestMenuBar::menusInOrder()
{
    class MenuBar1 bar;
    QStringList names, captions;
    for (QAction* top : bar.actions()) {
        QVERIFY(top->menu());
        names.append(top->menu()->objectName());
        captions.append(top->text());
    }
    // There are exactly three top-level entries, each with a submenu, in this order.
    QCOMPARE(names, (QStringList{"FileMenu", "EditMenu", "HelpMenu"}));
    QCOMPARE(captions, (QStringList{"&File", "&Edit", "Help"}));
    for (const QString& name : names) {
        QAction* entry = bar.Entry(name);
        QVERIFY(entry);
        // Entry on a menu's name returns the action that opens that menu, and that action has no
        // shortcut.
        QCOMPARE(entry, bar.Menu(name)->menuAction());
        QVERIFY(entry->shortcut().isEmpty());
    }
    QCOMPARE(bar.Entry(QStringLiteral("NoSuchEntry")), nullptr);
    // Menu finds only menus, so an item's name gives null.
    QCOMPARE(bar.Menu(QStringLiteral("miHelp")), nullptr);
}

void TestMenuBar::menuEntries_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<int>("which");
    QTest::newRow("File") << "FileMenu" << 0;
    QTest::newRow("Edit") << "EditMenu" << 1;
    QTest::newRow("Help") << "HelpMenu" << 2;
}

void TestMenuBar::menuEntries()
{
    QFETCH(QString, menu);
    QFETCH(int, which);
    // which selects the expected list for the row's menu.
    const QList<Expected>& expected = which == 0 ? kFile : which == 1 ? kEdit : kHelp;
    class MenuBar1 bar;
    const QList<QAction*> items = bar.Menu(menu)->actions();
    QCOMPARE(items.size(), expected.size());
    for (int i = 0; i < items.size(); ++i) {
        const Expected& e = expected.at(i);
        QAction* item = items.at(i);
        // Failure messages name the menu and the entry's position, counted from 1.
        const QByteArray where = menu.toLatin1() + " entry " + QByteArray::number(i + 1);
        QVERIFY2(item->objectName() == QLatin1String(e.name), where.constData());
        QVERIFY2(item->isVisible(), where.constData());
        // Edit items may be disabled here, since their enabled state is set only when the menu is
        // about to show.
        QVERIFY2(item->isEnabled() || menu == QLatin1String("EditMenu"), where.constData());
        if (qstrcmp(e.caption, "-") == 0) {
            QVERIFY2(item->isSeparator(), where.constData());
        } else {
            QVERIFY2(!item->isSeparator(), where.constData());
            QCOMPARE(item->text(), QString::fromLatin1(e.caption));
            // An empty shortcut text compares equal to an item without a shortcut.
            QCOMPARE(item->shortcut(), QKeySequence(QString::fromLatin1(e.shortcut)));
            QCOMPARE(item->menuRole(), e.role);
        }
        QCOMPARE(bar.Entry(QString::fromLatin1(e.name)), item);
    }
}

void TestMenuBar::everyNameFoundOnce()
{
    class MenuBar1 bar;
    QStringList names{"FileMenu", "EditMenu", "HelpMenu"};
    for (const auto* list : {&kFile, &kEdit, &kHelp})
        for (const Expected& e : *list)
            names.append(QString::fromLatin1(e.name));
    // 3 menus plus 13 File, 8 Edit and 4 Help entries make 28 names, and all of them are distinct.
    QCOMPARE(names.size(), 28);
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 28);

    // No other entry anywhere in the bar shares a name.
    for (const QString& name : std::as_const(names)) {
        QSet<QAction*> actions;
        // findChildren searches all descendants, so a name reused anywhere in the bar would give
        // more than one action.
        for (QAction* a : bar.findChildren<QAction*>(name))
            actions.insert(a);
        QVERIFY2(actions.size() == 1, qPrintable(name));
        QCOMPARE(bar.Entry(name), *actions.begin());
    }
}

void TestMenuBar::accessorKeepsAndRebuilds()
{
    // MenuBar1() returns the same bar on each call while that bar lives.
    class MenuBar1* first = MenuBar1();
    QVERIFY(first);
    QCOMPARE(MenuBar1(), first);

    QPointer<class MenuBar1> owned = first;
    {
        QMainWindow window;
        // Handing the bar to a window does not make the accessor build another.
        window.setMenuBar(MenuBar1());
        QCOMPARE(MenuBar1(), first);
    }  // the window destroys the bar it owns
    // The QPointer becomes null when the window deletes the bar it owns.
    QVERIFY(owned.isNull());
    // The next call builds a fresh, complete bar; miUpdates shows it is filled in and enabled.
    class MenuBar1* second = MenuBar1();
    QVERIFY(second);
    QVERIFY(second->Entry(QStringLiteral("miUpdates")));
    QVERIFY(second->Entry(QStringLiteral("miUpdates"))->isEnabled());
}

void TestMenuBar::editItemsActOnFocusedField_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("selectFirst");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");
    QTest::newRow("select all") << "EditSelectAll" << false << "Pizza tonight" << "Pizza tonight";
    QTest::newRow("delete the selection") << "EditClear" << true << "" << "";
    QTest::newRow("cut") << "EditCut" << true << "" << "";
    // Undo after a cut restores the text with all of it selected.
    QTest::newRow("undo after cut") << "EditUndo" << true << "Pizza tonight" << "Pizza tonight";
}

void TestMenuBar::editItemsActOnFocusedField()
{
    QFETCH(QString, item);
    QFETCH(bool, selectFirst);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    QMainWindow window;
    class MenuBar1* bar = MenuBar1();
    window.setMenuBar(bar);
    auto* field = new QLineEdit(QStringLiteral("Pizza tonight"));
    window.setCentralWidget(field);
    window.show();
    // Edit items act on the focused widget, so the window must be active and the field focused
    // before any item is triggered.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), field);
    if (selectFirst)
        field->selectAll();
    if (item == QLatin1String("EditUndo"))
        bar->Entry(QStringLiteral("EditCut"))->trigger();

    // Emitting aboutToShow runs the update of the Edit items' enabled state without opening the
    // menu.
    emit bar->Menu(QStringLiteral("EditMenu"))->aboutToShow();
    QVERIFY(bar->Entry(item)->isEnabled());
    bar->Entry(item)->trigger();

    QCOMPARE(field->text(), text);
    QCOMPARE(field->selectedText(), selected);
}

void TestMenuBar::selectAllReachesFocusedList()
{
    QMainWindow window;
    class MenuBar1* bar = MenuBar1();
    window.setMenuBar(bar);
    auto* list = new QListWidget;
    // ExtendedSelection lets all three items be selected at once; a single-selection list could
    // hold only one.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    window.setCentralWidget(list);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    list->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), list);

    emit bar->Menu(QStringLiteral("EditMenu"))->aboutToShow();
    QVERIFY(bar->Entry(QStringLiteral("EditSelectAll"))->isEnabled());
    // Cut has nothing to act on in a list.
    QVERIFY(!bar->Entry(QStringLiteral("EditCut"))->isEnabled());
    bar->Entry(QStringLiteral("EditSelectAll"))->trigger();
    QCOMPARE(list->selectedItems().size(), 3);

    // An empty list has nothing to select.
    list->clear();
    emit bar->Menu(QStringLiteral("EditMenu"))->aboutToShow();
    QVERIFY(!bar->Entry(QStringLiteral("EditSelectAll"))->isEnabled());
}

// QTEST_MAIN makes a QApplication, which the widget tests need.
QTEST_MAIN(TestMenuBar)

#include "tst_menubar.moc"
