// The main window: reason lists, result line, enabling, geometry, settings,
// keys, deleting decisions and the first-launch note's placement.

#include "WorkspaceTestSupport.h"
#include "support/DamagedDatabase.h"
#include "support/FileBytes.h"
#include "support/RecordingPresenter.h"

#include "dialogs/FirstLaunchWindow.h"
#include "shell/App.h"
#include "shell/AppEnvironment.h"
#include "model/Database.h"
#include "model/DatabaseCursor.h"
#include "shell/Globals.h"
#include "shell/MenuBar1.h"
#include "shell/SupMisc.h"
#include "shell/SupPrefs.h"
#include "workspace/AddRemoveButtons.h"
#include "workspace/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace WorkspaceTest;

namespace {

// Collects one data role from each row, top to bottom. With the default role this is the text
// shown; the tests also pass MainWindow::RatingLineRole or RatingRole to read the other values a
// row carries. A list with no rows gives an empty QStringList.
QStringList RowTexts(const QListWidget* list, int role = Qt::DisplayRole)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->item(row)->data(role).toString());
    return texts;
}

// Walks the items rather than asking the selection model, so the result comes out in row order,
// for example {2, 5}, whatever order the rows were selected in. An empty list or one with nothing
// selected gives an empty QList.
QList<int> SelectedRows(const QListWidget* list)
{
    QList<int> rows;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->isSelected())
            rows.append(row);
    return rows;
}

// Masking with 0xFFFFFF drops the alpha byte, so a label's WindowText colour compares equal to a
// plain 0xRRGGBB value written in a test row.
QRgb TextColour(const QLabel* label) { return label->palette().color(QPalette::WindowText).rgb() & 0xFFFFFF; }

// The label's text, wrapped as the label draws it, lies within the label; a
// shortened line takes more than one of its lines (it was not shortened
// more than needed).
void ExpectLineFitsLabel(const ResultLabel* label)
{
    // contentsRect leaves out the frame and margins, so the check uses only the area the label
    // draws its text into.
    const QRect area = label->contentsRect();
    // Measures the text with word wrap and the label's own alignment, as the label lays it out. A
    // text that needs more room than the area yields a larger rectangle, which area.contains then
    // rejects.
    const QRect needed =
        label->fontMetrics().boundingRect(area, int(label->alignment()) | Qt::TextWordWrap, label->text());
    QVERIFY2(area.contains(needed), qPrintable(QStringLiteral("%1x%2 in %3x%4")
                                                   .arg(needed.width())
                                                   .arg(needed.height())
                                                   .arg(area.width())
                                                   .arg(area.height())));
    // When the label shows a shortened form of its FullLine, the wrapped text must be taller than
    // one line's spacing. A shortened text that still sat on a single line would have been cut
    // further than the space required.
    if (label->text() != label->FullLine())
        QVERIFY(needed.height() > label->fontMetrics().lineSpacing());
}

// The ID is bound as a parameter rather than pasted into the SQL. A null cursor from a failed
// query counts as no row, as does an empty result.
bool RowExists(qint64 id)
{
    auto cursor = Globals::DB->Select(QStringLiteral("SELECT * FROM Decisions WHERE ID = ?"), {QVariant(id)});
    return cursor && !cursor->AtEnd();
}

}  // namespace

// Each test slot runs between init and cleanup, so a test starts with no preference file, an empty
// decisions database installed as Globals::DB, a new recording presenter and no pending quit
// request. Slots whose name ends in _data supply the rows that QFETCH reads in the slot of the
// same name.
class TestMainWindow : public QObject {
    Q_OBJECT

private:
    // Created in init and destroyed in cleanup. Tests read its messages to see what the window
    // showed, and enqueue buttonAnswers to choose the button a question returns.
    // longTextInTheDeleteQuestion drops it for a while so that a real message box comes up.
    std::unique_ptr<RecordingPresenter> mPresenter;

    // The window as start-up leaves it: built, filled and shown.
    class MainWindow* Open()
    {
        // The word class is needed because the accessor function MainWindow() hides the type name
        // of the same spelling; FirstLaunchWindow below works the same way. DisplayData fills the
        // selector and lists before show, as start-up does.
        class MainWindow* window = MainWindow();
        window->DisplayData();
        window->show();
        // Only a warning: if the window never appeared, later comparisons of geometry or focus
        // fail with their own messages.
        if (!QTest::qWaitForWindowExposed(window))
            qWarning("main window not exposed");
        return window;
    }

    // Deleting the window sends it no close event, so cleanup avoids the close path that the
    // closing tests expect to write preferences and request a quit.
    static void CloseWindow()
    {
        // A test that closed the window itself leaves Existing() returning null, and nothing is
        // deleted here.
        if (class MainWindow* window = MainWindow::Existing())
            delete window;
    }

private slots:
    void initTestCase()
    {
        // The maker's folder is removed once before any test runs, so InitContainerFolder has to
        // create it from nothing and the database file lies in a new folder.
        RemoveDataFolder();
        QVERIFY(Globals::InitContainerFolder());
    }

    void init()
    {
        // A new recorder for each test, so messages and queued answers from one test cannot reach
        // the next.
        mPresenter = std::make_unique<RecordingPresenter>();
        // Clears the environment a test may have changed, such as the main screen area set by
        // setWindowPos and firstLaunchNotePlacement.
        AppEnvironment::reset();
        // RemovePrefFile also makes SupPrefs read the file again, so values set in the previous
        // test are gone from memory as well as from disk.
        RemovePrefFile();
        // MakeEmptyDatabase closes any connection left over before creating the new file; a null
        // result fails init, and the test does not run.
        QVERIFY(MakeEmptyDatabase());
        // A test that closed the main window or quit leaves a quit request behind; clearing it
        // lets the next test start checking QuitRequested from false.
        App()->ClearQuitRequest();
    }

    void cleanup()
    {
        CloseWindow();
        // Runs pending deleteLater requests now, so a window or note scheduled for deletion is
        // destroyed before the database is closed and before the next test builds its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        mPresenter.reset();
        // Tests that drop the connection leave Globals::DB null, hence the check before Close.
        if (Globals::DB)
            Globals::DB->Close();
        Globals::DB.reset();
        App()->ClearQuitRequest();
    }

    // ---- Result line --------------------------------------------------
    // What the line says and in which colour, for each kind of result; the
    // arithmetic behind it is the model's (tests/model/tst_verdict.cpp).

    void resultLine_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("pros");
        QTest::addColumn<QString>("proRatings");
        QTest::addColumn<QString>("cons");
        QTest::addColumn<QString>("conRatings");
        QTest::addColumn<QString>("text");
        // The colour column holds 0xRRGGBB with no alpha, to match what TextColour returns.
        QTest::addColumn<uint>("colour");

        const QString t = QStringLiteral("T");
        // Worked sums for the rows: one pro rated 9 against one con rated 7 gives the 22% margin;
        // the second row's cons add to 6 + 4 = 10 against a pro of 3; the third's add to 2 + 3 =
        // 5, equal to the pro's 5, hence undecided.
        QTest::newRow("sample decision") << QStringLiteral("Should I order pizza?") << "They are yummy" << "9"
                                         << "Fattening and expensive" << "7"
                                         << "In favour of \"Should I order pizza?\" by a margin of 22%" << 0x008000u;
        QTest::newRow("3 against 10") << t << "a" << "3" << "b\nc" << "6\n4"
                                      << "Currently against \"T\" by a margin of 70%" << 0xB10202u;
        QTest::newRow("equal sums") << t << "a" << "5" << "b\nc" << "2\n3" << "Undecided about \"T\"" << 0x004080u;
        // The title's own quotes are kept as they are inside the surrounding quotes, not escaped;
        // with a pro and no cons the margin is 100%.
        QTest::newRow("title with quotes") << QStringLiteral("Buy \"the\" car") << "a" << "1" << "" << ""
                                           << "In favour of \"Buy \"the\" car\" by a margin of 100%" << 0x008000u;
    }

    void resultLine()
    {
        QFETCH(QString, title);
        QFETCH(QString, pros);
        QFETCH(QString, proRatings);
        QFETCH(QString, cons);
        QFETCH(QString, conRatings);
        QFETCH(QString, text);
        QFETCH(uint, colour);

        // After init there is no Decision preference, so Open is expected to select the only
        // decision at index 0.
        AddDecision(title, pros, proRatings, cons, conRatings);
        class MainWindow* window = Open();
        QCOMPARE(window->pmDecisions()->currentText(), title);
        QCOMPARE(window->lblResult()->text(), text);
        // At the designed width these short lines fit whole, so no tool tip is expected; a tool
        // tip appears only when the line is shortened.
        QCOMPARE(window->lblResult()->toolTip(), QString());
        QCOMPARE(TextColour(window->lblResult()), QRgb(colour));
    }

    // A title of a few hundred characters: the quoted title is shortened in
    // its middle so that the whole line, verdict and margin included, lies
    // within the label; the full line is the tool tip.
    void longTitleFitsTheResultLine_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("proRatings");
        QTest::addColumn<QString>("conRatings");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QString>("margin");
        QTest::addColumn<int>("width");
        // The 37-character phrase repeated 20 times makes 740 characters, cut to the first 600, so
        // the title ends mid-phrase.
        const QString words = QStringLiteral("Should I move to the coast this year ").repeated(20).left(600);
        // With no spaces the title cannot break at word boundaries, so the cut has to fall inside
        // one word.
        const QString oneWord = QString(600, QLatin1Char('W'));
        QTest::newRow("words, in favour") << words << "9" << "7" << "In favour of " << " by a margin of 22%" << 451;
        QTest::newRow("words, against") << words << "3" << "10" << "Currently against " << " by a margin of 70%"
                                        << 451;
        QTest::newRow("words, undecided") << words << "5" << "5" << "Undecided about " << "" << 451;
        QTest::newRow("one long word") << oneWord << "9" << "7" << "In favour of " << " by a margin of 22%" << 451;
        // Even 1400 pixels do not hold a 600-character title, so this row also expects a shortened
        // line, with more room left for the title.
        QTest::newRow("wide window") << words << "9" << "7" << "In favour of " << " by a margin of 22%" << 1400;
    }

    void longTitleFitsTheResultLine()
    {
        QFETCH(QString, title);
        QFETCH(QString, proRatings);
        QFETCH(QString, conRatings);
        QFETCH(QString, verdict);
        QFETCH(QString, margin);
        QFETCH(int, width);
        // Guards the data rows: each one must carry a 600-character title, or the checks on
        // shortening below would not apply.
        QCOMPARE(title.size(), 600);
        AddDecision(title, QStringLiteral("a"), proRatings, QStringLiteral("b"), conRatings);
        class MainWindow* window = Open();
        // The resize goes through the window system, so QTRY_COMPARE polls until the content width
        // has taken effect before the label is read.
        window->SetContentSize(width, 400);
        QTRY_COMPARE(window->ContentWidth(), width);

        ResultLabel* label = window->lblResult();
        // The full line is verdict, opening quote, title, closing quote and margin; for the
        // undecided row the margin is empty, so the line ends at the closing quote.
        const QString full = verdict + '"' + title + '"' + margin;
        QCOMPARE(label->FullLine(), full);
        QCOMPARE(label->toolTip(), full);
        const QString shown = label->text();
        // Only the quoted title may be cut: the verdict, both quotes and the margin must survive
        // in the shown text.
        QVERIFY2(shown.startsWith(verdict + '"') && shown.endsWith('"' + margin), qPrintable(shown));
        // U+2026 is the ellipsis "…" that stands for the removed middle of the title.
        QVERIFY(shown.contains(QChar(0x2026)));
        // Both ends of the title stay.
        QVERIFY(shown.contains('"' + title.left(3)));
        QVERIFY(shown.contains(title.right(3) + '"'));
        QVERIFY(shown.size() < full.size());
        ExpectLineFitsLabel(label);
    }

    // The label departs from the full line only while it does not fit, and
    // fits the line again whenever its size changes.
    void resultLineRefitsWhenTheLabelResizes()
    {
        // A title long enough not to fit at 451 pixels while fitting whole at 900, so the loop
        // sees both states.
        const QString title = QStringLiteral("Should I take the job in the city, or stay where I am and keep my garden");
        AddDecision(title, QStringLiteral("a"), QStringLiteral("9"), QStringLiteral("b"), QStringLiteral("7"));
        class MainWindow* window = Open();
        ResultLabel* label = window->lblResult();
        const QString full = "In favour of \"" + title + "\" by a margin of 22%";

        // The widths shrink, grow and shrink again, so the label must both shorten the line and
        // give it back. At 700 and 560 the test fixes neither state, and checks only that the text
        // fits and the tool tip follows.
        for (const int width : {451, 900, 451, 700, 560}) {
            window->SetContentSize(width, 400);
            QTRY_COMPARE(window->ContentWidth(), width);
            ExpectLineFitsLabel(label);
            const bool fitsWhole = label->text() == full;
            // The tool tip holds the full line exactly when the shown text differs from it, and is
            // empty otherwise.
            QCOMPARE(label->toolTip(), fitsWhole ? QString() : full);
            if (width == 451)
                QVERIFY(!fitsWhole);
            if (width == 900)
                QVERIFY(fitsWhole);
        }
    }

    void resultLineBlankKeepsColour()
    {
        // Decision A has one pro rated 3 and no cons, an in-favour result; "Empty" has no reasons
        // at all.
        AddDecision(QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("3"));
        AddDecision(QStringLiteral("Empty"));
        class MainWindow* window = Open();
        QCOMPARE(TextColour(window->lblResult()), QRgb(0x008000));

        window->pmDecisions()->setCurrentIndex(1);
        QCOMPARE(window->ProList()->count(), 0);
        QCOMPARE(window->lblResult()->text(), QString());
        // With nothing to weigh, the text is blank, but the label is expected to keep the colour
        // of the previous verdict rather than go back to a default.
        QCOMPARE(TextColour(window->lblResult()), QRgb(0x008000));
    }

    // ---- Reason lists ---------------------------------------------------

    void ratingSort_data()
    {
        QTest::addColumn<bool>("isPro");
        QTest::addColumn<QString>("reasons");
        QTest::addColumn<QString>("ratings");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("ratingLines");

        // Sorted as text, descending, "7" would come before "3" and "10" last; as numbers the
        // order is 10, 7, 3.
        QTest::newRow("compared as numbers") << true << "three\nten\nseven" << "3\n10\n7"
                                             << QStringList{"ten", "seven", "three"}
                                             << QStringList{"Rated 10 out of 10", "Rated 7 out of 10", "Rated 3 out of 10"};
        QTest::newRow("con list too") << false << "two\nnine" << "2\n9" << QStringList{"nine", "two"}
                                      << QStringList{"Rated 9 out of 10", "Rated 2 out of 10"};
        // 7.9 counts as 7 and ties with a; the tie keeps the stored order a before b, while the
        // rating line still shows 7.9 as stored.
        QTest::newRow("fractions truncate, ties keep stored order")
            << true << "a\nb\nc" << "7\n7.9\n8" << QStringList{"c", "a", "b"}
            << QStringList{"Rated 8 out of 10", "Rated 7 out of 10", "Rated 7.9 out of 10"};
        // Both "" and "abc" count as 0, so they come after the rated rows in stored order a, b.
        // Their rating lines show the stored text, the blank one included.
        QTest::newRow("empty and non-numeric sort as 0")
            << true << "a\nb\nc\nd" << "\nabc\n1\n2" << QStringList{"d", "c", "a", "b"}
            << QStringList{"Rated 2 out of 10", "Rated 1 out of 10", "Rated  out of 10", "Rated abc out of 10"};
        // Only a has a rating; b and c read as empty, so they sort as 0 after a and keep their
        // order.
        QTest::newRow("fewer ratings than reasons") << true << "a\nb\nc" << "5" << QStringList{"a", "b", "c"}
                                                    << QStringList{"Rated 5 out of 10", "Rated  out of 10",
                                                                   "Rated  out of 10"};
        QTest::newRow("equal ratings keep stored order") << false << "x\ny\nz" << "4\n4\n4"
                                                         << QStringList{"x", "y", "z"}
                                                         << QStringList{"Rated 4 out of 10", "Rated 4 out of 10",
                                                                        "Rated 4 out of 10"};
        // Empty stored text gives no rows, not one empty row.
        QTest::newRow("no reasons") << true << "" << "" << QStringList{} << QStringList{};
    }

    void ratingSort()
    {
        QFETCH(bool, isPro);
        QFETCH(QString, reasons);
        QFETCH(QString, ratings);
        QFETCH(QStringList, order);
        QFETCH(QStringList, ratingLines);

        // The reasons go into either the Pros or the Cons columns, and the other side stays empty
        // so the test can check that list has no rows.
        const qint64 id = isPro ? AddDecision(QStringLiteral("D"), reasons, ratings)
                                : AddDecision(QStringLiteral("D"), QString(), QString(), reasons, ratings);
        class MainWindow* window = Open();
        QListWidget* list = isPro ? window->ProList() : window->ConList();
        QListWidget* other = isPro ? window->ConList() : window->ProList();
        QCOMPARE(RowTexts(list), order);
        QCOMPARE(RowTexts(list, MainWindow::RatingLineRole), ratingLines);
        QCOMPARE(other->count(), 0);
        for (int row = 0; row < list->count(); ++row) {
            // Each row carries the ID of its decision in DecisionIdRole, compared here as text.
            QCOMPARE(list->item(row)->data(MainWindow::DecisionIdRole).toString(), QString::number(id));
            // The rating line equals "Rated " + RatingRole + " out of 10", so RatingRole holds the
            // stored rating text, not the number used for sorting.
            QCOMPARE(QStringLiteral("Rated ") + list->item(row)->data(MainWindow::RatingRole).toString()
                         + QStringLiteral(" out of 10"),
                     ratingLines.at(row));
            // Row height is fixed at kRowHeight whatever the row holds, empty ratings included.
            QCOMPARE(list->visualItemRect(list->item(row)).height(), MainWindow::kRowHeight);
        }
        // Filling a list selects nothing by itself.
        QCOMPARE(SelectedRows(list), QList<int>{});
        // The two-line rows draw whatever the cells hold.
        QVERIFY(!window->grab().isNull());
    }

    void selectionRestore_data()
    {
        QTest::addColumn<int>("sel");
        QTest::addColumn<QList<int>>("selected");
        // Row 2 is selected before UpdateProList runs, so each row also shows that the old
        // selection is replaced rather than added to.
        QTest::newRow("row 1") << 1 << QList<int>{1};
        // With three rows, 4 is past the end; out-of-range values on either side fall back to row
        // 0, and only -1 means no selection.
        QTest::newRow("beyond the last row") << 4 << QList<int>{0};
        QTest::newRow("below -1") << -2 << QList<int>{0};
        QTest::newRow("none") << -1 << QList<int>{};
    }

    void selectionRestore()
    {
        QFETCH(int, sel);
        QFETCH(QList<int>, selected);

        AddDecision(QStringLiteral("D"), QStringLiteral("a\nb\nc"), QStringLiteral("3\n2\n1"),
                    QStringLiteral("x\ny"), QStringLiteral("1\n2"));
        class MainWindow* window = Open();
        window->ProList()->item(2)->setSelected(true);
        window->UpdateProList(sel);
        QCOMPARE(SelectedRows(window->ProList()), selected);
        QCOMPARE(MainWindow::CurrentRow(window->ProList()), selected.isEmpty() ? -1 : selected.first());
        // Three rows fit in the list, so the scroll bar stays at the top.
        QCOMPARE(window->ProList()->verticalScrollBar()->value(), 0);
    }

    void scrollRestore_data()
    {
        QTest::addColumn<int>("sel");
        QTest::addColumn<QString>("saved");  // "missing": no such preference
        QTest::addColumn<int>("scroll");     // -1: wherever showing the selected row took it
        // Twenty rows of the same rating overflow the list, so the scroll bar has a range to test.
        // The saved value is the SPp preference read by UpdateProList.
        QTest::newRow("saved position applied") << 3 << "10" << 10;
        QTest::newRow("saved position wins over the selection") << 15 << "2" << 2;
        // 25 lies past the last of the twenty rows, so it is ignored; with row 3 selected the list
        // has no need to scroll and stays at 0.
        QTest::newRow("beyond the last row: not applied") << 3 << "25" << 0;
        QTest::newRow("-1: not applied") << 3 << "-1" << 0;
        // With -1 stored and row 15 selected, the list scrolls only as far as showing row 15
        // needs; the exact value is not fixed, only that it is above 0.
        QTest::newRow("-1 keeps the selection's scrolling") << 15 << "-1" << -1;
        QTest::newRow("missing reads as the top") << 15 << "missing" << 0;
        QTest::newRow("below -1 is the top") << 15 << "-7" << 0;
        // With no row to select, even a usable saved position of 10 is not applied.
        QTest::newRow("nothing to select: the top") << -1 << "10" << 0;
    }

    void scrollRestore()
    {
        QFETCH(int, sel);
        QFETCH(QString, saved);
        QFETCH(int, scroll);

        AddDecision(QStringLiteral("D"), Joined(20, [](int i) { return QStringLiteral("r%1").arg(i); }),
                    Joined(20, [](int) { return QStringLiteral("5"); }));
        // SPp is written before Open so the value is already in the preferences when the pro list
        // is filled.
        if (saved != QLatin1String("missing"))
            SupPrefs::SetPref(QStringLiteral("SPp"), saved);
        class MainWindow* window = Open();
        QListWidget* list = window->ProList();
        // The bar is moved to 7 first, so each row proves UpdateProList sets the position itself
        // instead of leaving the previous one.
        list->verticalScrollBar()->setValue(7);
        // Runs the refill with the row to select, as the window does after a change to the pro
        // list.
        window->UpdateProList(sel);

        QCOMPARE(SelectedRows(list), sel == -1 ? QList<int>{} : QList<int>{sel});
        if (scroll >= 0) {
            QCOMPARE(list->verticalScrollBar()->value(), scroll);
        } else {
            const QRect shown = list->visualItemRect(list->item(sel));
            QVERIFY(list->viewport()->rect().contains(shown));
            QVERIFY(list->verticalScrollBar()->value() > 0);
        }
    }

    void selectAllKey_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("selected");
        // Only Ctrl with A selects all; A alone and Shift+A are expected to select nothing.
        QTest::newRow("Ctrl+A") << int(Qt::ControlModifier) << 3;
        QTest::newRow("A alone") << int(Qt::NoModifier) << 0;
        QTest::newRow("Shift+A") << int(Qt::ShiftModifier) << 0;
    }

    void selectAllKey()
    {
        QFETCH(int, modifiers);
        QFETCH(int, selected);
        // One row starts with the letter typed: typing it alone selects it
        // neither.
        AddDecision(QStringLiteral("D"), QString(), QString(), QStringLiteral("x\nAnts\nz"),
                    QStringLiteral("1\n2\n3"));
        class MainWindow* window = Open();
        // The key goes to the list that has the focus, as a user would type it.
        window->ConList()->setFocus();
        QTest::keyClick(window->ConList(), Qt::Key_A, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(SelectedRows(window->ConList()).size(), selected);
        // The con side's remove part follows the selection: enabled after Ctrl+A selects all three
        // rows, disabled when nothing is selected.
        QCOMPARE(window->btnCon()->RemoveEnabled(), selected > 0);
    }

    // A selected row is filled across its whole width, picture included; the
    // current row of the focused list is outlined, not filled, so that it
    // cannot pass for a selection.
    void selectionAndCurrentRowPainting_data()
    {
        QTest::addColumn<bool>("isPro");
        QTest::newRow("pro list") << true;
        QTest::newRow("con list") << false;
    }

    void selectionAndCurrentRowPainting()
    {
        QFETCH(bool, isPro);
        const QString reasons = QStringLiteral("alpha\nbeta");
        const QString ratings = QStringLiteral("9\n5");
        if (isPro)
            AddDecision(QStringLiteral("D"), reasons, ratings);
        else
            AddDecision(QStringLiteral("D"), QString(), QString(), reasons, ratings);
        class MainWindow* window = Open();
        // The window must be active so the list paints with the Active palette group and can take
        // keyboard focus.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QListWidget* list = isPro ? window->ProList() : window->ConList();
        QListWidget* other = isPro ? window->ConList() : window->ProList();

        // Reached by the keyboard; row 0 current but not selected, row 1
        // selected but not current.
        list->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), list);
        // NoUpdate moves the current index without touching the selection, giving a current row
        // that is not selected.
        list->selectionModel()->setCurrentIndex(list->model()->index(0, 0), QItemSelectionModel::NoUpdate);
        list->item(1)->setSelected(true);
        QCOMPARE(SelectedRows(list), QList<int>{1});

        const QColor base = list->palette().color(QPalette::Active, QPalette::Base);
        const QColor highlight = list->palette().color(QPalette::Active, QPalette::Highlight);
        const QRect current = list->visualItemRect(list->item(0));
        const QRect selected = list->visualItemRect(list->item(1));
        // Grabbing the viewport gives an image in the same coordinates as visualItemRect, so item
        // rectangles index pixels directly.
        QImage image = list->viewport()->grab().toImage();
        auto colour = [&](int x, int y) { return image.pixelColor(x, y).rgb() & 0xFFFFFF; };
        auto rgb = [](const QColor& c) { return c.rgb() & 0xFFFFFF; };

        // The selection: filled left of the picture as well as over the text.
        QCOMPARE(colour(selected.left() + 1, selected.center().y()), rgb(highlight));
        QCOMPARE(colour(selected.right() - 3, selected.top() + 6), rgb(highlight));
        // The current row: empty inside, marked along its edge.
        QCOMPARE(colour(current.right() - 20, current.top() + 6), rgb(base));
        QCOMPARE(colour(current.right() - 20, current.bottom() - 6), rgb(base));
        // One pixel in from the top or left lies on the outline, which must differ from the base
        // colour.
        QVERIFY(colour(current.center().x(), current.top() + 1) != rgb(base));
        QVERIFY(colour(current.left() + 1, current.top() + 6) != rgb(base));

        // Without the focus the current row is not marked.
        other->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), other);
        image = list->viewport()->grab().toImage();
        // Once the focus has left, the outline pixel is back to base, and the selected row uses
        // the Inactive highlight colour.
        QCOMPARE(colour(current.center().x(), current.top() + 1), rgb(base));
        QCOMPARE(colour(selected.left() + 1, selected.center().y()),
                 rgb(list->palette().color(QPalette::Inactive, QPalette::Highlight)));
    }

    // ---- Decision selector ----------------------------------------------

    void displayDataSelection_data()
    {
        // The Decision preference is the selector index that Open restores.
        QTest::addColumn<QString>("stored");  // "missing": no such preference
        QTest::addColumn<int>("index");
        QTest::newRow("missing") << "missing" << 0;
        QTest::newRow("second") << "1" << 1;
        QTest::newRow("-1") << "-1" << -1;
        // Two decisions make indexes 0 and 1 valid; 7 and 2 come down to the last, 1, negative
        // values to -1, and a non-numeric text reads as 0.
        QTest::newRow("beyond the entries: the last") << "7" << 1;
        QTest::newRow("just beyond the entries") << "2" << 1;
        QTest::newRow("below -1") << "-5" << -1;
        QTest::newRow("not a number") << "abc" << 0;
    }

    void displayDataSelection()
    {
        QFETCH(QString, stored);
        QFETCH(int, index);
        AddDecision(QStringLiteral("First"), QStringLiteral("f"), QStringLiteral("5"));
        AddDecision(QStringLiteral("Second"), QString(), QString(), QStringLiteral("s"), QStringLiteral("4"));
        if (stored != QLatin1String("missing"))
            SupPrefs::SetPref(QStringLiteral("Decision"), stored);

        class MainWindow* window = Open();
        QCOMPARE(window->pmDecisions()->count(), 2);
        QCOMPARE(window->pmDecisions()->currentIndex(), index);
        // First has one pro and Second one con, so the list counts show which decision was loaded;
        // with nothing selected the Edit button is hidden and the result is blank.
        QCOMPARE(window->btnEdit()->isVisible(), index >= 0);
        QCOMPARE(window->ProList()->count(), index == 0 ? 1 : 0);
        QCOMPARE(window->ConList()->count(), index == 1 ? 1 : 0);
        QCOMPARE(window->lblResult()->text().isEmpty(), index < 0);
    }

    void selectorChangeFiresOnce()
    {
        AddDecision(QStringLiteral("A"));
        AddDecision(QStringLiteral("B"));
        class MainWindow* window = Open();
        // Counts currentIndexChanged signals from the selector for the calls below.
        QSignalSpy changes(window->pmDecisions(), &QComboBox::currentIndexChanged);
        // Refilling with the index already selected still reports one change.
        window->PopulateDecisions(window->pmDecisions()->currentIndex());
        QCOMPARE(changes.count(), 1);
        // Refilling with -1 leaves no entry selected, and is expected to add no further signal to
        // the count.
        window->PopulateDecisions(-1);
        QCOMPARE(window->pmDecisions()->currentIndex(), -1);
        QCOMPARE(changes.count(), 1);
        // Each entry's UserRole data is its row ID; the second row inserted into the new table has
        // ID 2.
        QCOMPARE(window->pmDecisions()->itemData(1, Qt::UserRole).toLongLong(), qint64(2));
    }

    void changingDecisionKeepsRowPosition()
    {
        AddDecision(QStringLiteral("A"), QStringLiteral("a\nb\nc"), QStringLiteral("1\n2\n3"));
        AddDecision(QStringLiteral("B"), QStringLiteral("x\ny"), QStringLiteral("9\n8"));
        class MainWindow* window = Open();
        // Row 1 is selected in A's pro list before switching; after the switch row 1 of B's list
        // is selected, so the position carries over, not the reason.
        window->ProList()->item(1)->setSelected(true);
        window->pmDecisions()->setCurrentIndex(1);
        QCOMPARE(RowTexts(window->ProList()), (QStringList{"x", "y"}));
        QCOMPARE(SelectedRows(window->ProList()), QList<int>{1});
        QCOMPARE(SelectedRows(window->ConList()), QList<int>{});
        // B has pros rated 9 and 8 and no cons, so its margin is 100%.
        QCOMPARE(window->lblResult()->text(), QStringLiteral("In favour of \"B\" by a margin of 100%"));
    }

    // ---- Enabling ---------------------------------------------------------

    void enabling_data()
    {
        QTest::addColumn<QString>("state");
        // btnDecision +/-, btnEdit, btnPro +/-, btnCon +/-, then the items
        // New/Edit/Delete decision, pro reason, con reason.
        QTest::addColumn<QString>("expected");
        // The first seven characters follow the order of the states list below, the last nine the
        // order of the items list; "1" means enabled.
        QTest::newRow("no connection") << "no connection" << "0000000" "000000000";
        QTest::newRow("no decisions") << "no decisions" << "1000000" "100000000";
        // With a decision selected but no reason rows, the remove parts of the pro and con buttons
        // and the edit and delete items for reasons are off.
        QTest::newRow("decision selected") << "decision" << "1111010" "111100100";
        QTest::newRow("reason rows selected") << "rows" << "1111111" "111111111";
    }

    void enabling()
    {
        QFETCH(QString, state);
        QFETCH(QString, expected);

        if (state == QLatin1String("no connection")) {
            // Dropping the connection before Open: with no database every control is expected off,
            // adding a decision included.
            Globals::DB->Close();
            Globals::DB.reset();
        } else if (state != QLatin1String("no decisions")) {
            AddDecision(QStringLiteral("D"), QStringLiteral("a\nb\nc"), QStringLiteral("1\n2\n3"),
                        QStringLiteral("x"), QStringLiteral("4"));
        }
        class MainWindow* window = Open();
        if (state == QLatin1String("rows")) {
            window->ProList()->item(0)->setSelected(true);
            window->ProList()->item(2)->setSelected(true);
            window->ConList()->item(0)->setSelected(true);
        }
        // Selections were set directly on the items, so the enabling is recomputed before it is
        // read.
        window->HandleMenuStatus();

        const QList<QPair<QString, bool>> states{
            {"btnDecision +", window->btnDecision()->AddEnabled()},
            {"btnDecision -", window->btnDecision()->RemoveEnabled()},
            {"btnEdit", window->btnEdit()->isEnabled()},
            {"btnPro +", window->btnPro()->AddEnabled()},
            {"btnPro -", window->btnPro()->RemoveEnabled()},
            {"btnCon +", window->btnCon()->AddEnabled()},
            {"btnCon -", window->btnCon()->RemoveEnabled()},
        };
        const QList<QPair<QString, QAction*>> items{
            {"miNewDecision", window->miNewDecision()}, {"miEditDecision", window->miEditDecision()},
            {"miDelDecision", window->miDelDecision()}, {"miNewPro", window->miNewPro()},
            {"miEditPro", window->miEditPro()},         {"miDelPro", window->miDelPro()},
            {"miNewCon", window->miNewCon()},           {"miEditCon", window->miEditCon()},
            {"miDelCon", window->miDelCon()},
        };
        QString actual;
        for (const auto& [name, enabled] : states)
            actual += enabled ? QLatin1Char('1') : QLatin1Char('0');
        for (const auto& [name, item] : items) {
            // A missing action fails with its name rather than with a null dereference.
            QVERIFY2(item, qPrintable(name + QStringLiteral(" not found")));
            actual += item->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        }
        QCOMPARE(actual, expected);
        QCOMPARE(window->btnEdit()->isVisible(), state == QLatin1String("decision") || state == QLatin1String("rows"));
    }

    // ---- Layout and geometry --------------------------------------------

    void designedLayout()
    {
        AddDecision(QStringLiteral("D"));
        class MainWindow* window = Open();
        // The window opens at the designed content size of 451 by 400.
        QCOMPARE(window->ContentWidth(), 451);
        QCOMPARE(window->ContentHeight(), 400);
        // These rectangles agree with the formulas in anchors at 451 by 400; for example the
        // selector's width is 451 − 7 − 130 = 314 and the pro button's top is 400 − 40 = 360.
        const QList<QPair<QWidget*, QRect>> designed{
            {window->btnPro(), QRect(8, 360, 45, 20)},       {window->pmDecisions(), QRect(7, 10, 314, 20)},
            {window->btnDecision(), QRect(331, 11, 45, 20)}, {window->btnCon(), QRect(398, 360, 45, 20)},
            {window->lblResult(), QRect(65, 358, 321, 35)},  {window->Separator1(), QRect(8, 46, 433, 2)},
            {window->btnEdit(), QRect(388, 10, 55, 20)},
        };
        for (const auto& [widget, rect] : designed)
            QCOMPARE(widget->geometry(), rect);
        // The lists and their headings come from the column layout.
        QCOMPARE(window->ProList()->geometry(), QRect(8, 84, 212, 264));
        QCOMPARE(window->ConList()->geometry(), QRect(230, 84, 212, 264));
        QCOMPARE(window->lblPro()->geometry(), QRect(8, 59, 212, 20));
        QCOMPARE(window->lblCon()->geometry(), QRect(230, 59, 212, 20));

        QCOMPARE(window->btnPro()->toolTip(), QStringLiteral("Add/remove pro"));
        QCOMPARE(window->btnCon()->toolTip(), QStringLiteral("Add/remove con"));
        QCOMPARE(window->btnDecision()->toolTip(), QStringLiteral("Add/remove decision"));
        QCOMPARE(window->btnEdit()->toolTip(), QStringLiteral("Edit decision"));
        QCOMPARE(window->btnEdit()->text(), QStringLiteral("Edit"));
        QCOMPARE(window->lblPro()->text(), QStringLiteral("Pros"));
        QCOMPARE(window->lblCon()->text(), QStringLiteral("Cons"));
        QCOMPARE(TextColour(window->lblPro()), QRgb(0x008000));
        QCOMPARE(TextColour(window->lblCon()), QRgb(0xB10202));
        QVERIFY(window->lblPro()->font().bold());
        QCOMPARE(window->windowTitle(), QStringLiteral("Halvorn Trevalune"));
        // The window uses the shared menu bar from MenuBar1, not one of its own.
        QCOMPARE(window->menuBar(), static_cast<QMenuBar*>(MenuBar1()));

        // Focus stops: ProList, pmDecisions, ConList, btnEdit.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        window->ProList()->setFocus();
        // Tab from the pro list is expected to go to the selector, the con list, Edit and back to
        // the pro list; the add/remove buttons take no focus and are skipped.
        const QList<QWidget*> stops{window->pmDecisions(), window->ConList(), window->btnEdit(), window->ProList()};
        for (QWidget* next : stops) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        for (QWidget* w : {static_cast<QWidget*>(window->btnPro()), static_cast<QWidget*>(window->btnCon()),
                           static_cast<QWidget*>(window->btnDecision())})
            QCOMPARE(w->focusPolicy(), Qt::NoFocus);
    }

    void anchors_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("designed") << 451 << 400;
        QTest::newRow("larger") << 800 << 600;
        QTest::newRow("wide and low") << 1000 << 420;
    }

    void anchors()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        class MainWindow* window = Open();
        window->SetContentSize(width, height);
        QTRY_COMPARE(window->ContentWidth(), width);
        QTRY_COMPARE(window->ContentHeight(), height);
        // At 800 by 600, for example, the con button sits at 800 − 53 = 747, 600 − 40 = 560, and
        // each list is 600 − 84 − 52 = 464 high.
        const int W = width;
        const int H = height;
        // The selector keeps 7 pixels on its left and gives 130 to the buttons on its right, so it
        // alone takes up the extra width.
        QCOMPARE(window->pmDecisions()->geometry(), QRect(7, 10, W - 7 - 130, 20));
        QCOMPARE(window->btnDecision()->geometry(), QRect(W - 75 - 45, 11, 45, 20));
        QCOMPARE(window->btnEdit()->geometry(), QRect(W - 8 - 55, 10, 55, 20));
        QCOMPARE(window->Separator1()->geometry(), QRect(8, 46, W - 18, 2));
        QCOMPARE(window->btnPro()->geometry(), QRect(8, H - 40, 45, 20));
        QCOMPARE(window->btnCon()->geometry(), QRect(W - 53, H - 40, 45, 20));
        // The result label spans between the bottom buttons: 65 from the left and 65 short of the
        // right, 42 above the bottom edge.
        QCOMPARE(window->lblResult()->geometry(), QRect(65, H - 42, W - 130, 35));
        QCOMPARE(window->ProList()->y(), 84);
        QCOMPARE(window->ProList()->height(), H - 84 - 52);
        QCOMPARE(window->ConList()->height(), H - 84 - 52);
    }

    void sizeLimits()
    {
        class MainWindow* window = Open();
        // A request below the minimum is expected to be raised to 451 by 400.
        window->SetContentSize(300, 200);
        QTRY_COMPARE(window->ContentWidth(), 451);
        QCOMPARE(window->ContentHeight(), 400);
        // A request above the maximum is expected to be capped at 32000 in each direction.
        window->SetContentSize(40000, 40000);
        QTRY_COMPARE(window->ContentWidth(), 32000);
        QCOMPARE(window->ContentHeight(), 32000);
    }

    void resizeControls_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("listWidth");
        QTest::addColumn<int>("conLeft");
        // The two lists share W − 26: (451 − 26) / 2 = 212, (452 − 26) / 2 = 213, (800 − 26) / 2 =
        // 387. The con column starts at 8 + width + 10; at 451 the odd pixel goes to the right
        // margin.
        QTest::newRow("451") << 451 << 212 << 230;
        QTest::newRow("452") << 452 << 213 << 231;
        QTest::newRow("800") << 800 << 387 << 405;
    }

    void resizeControls()
    {
        QFETCH(int, width);
        QFETCH(int, listWidth);
        QFETCH(int, conLeft);
        class MainWindow* window = Open();
        // Live resizing lays the columns out again by itself.
        window->SetContentSize(width, 400);
        QTRY_COMPARE(window->ContentWidth(), width);
        for (QWidget* w : {static_cast<QWidget*>(window->ProList()), static_cast<QWidget*>(window->lblPro())}) {
            QCOMPARE(w->x(), 8);
            QCOMPARE(w->width(), listWidth);
        }
        for (QWidget* w : {static_cast<QWidget*>(window->ConList()), static_cast<QWidget*>(window->lblCon())}) {
            QCOMPARE(w->x(), conLeft);
            QCOMPARE(w->width(), listWidth);
        }
    }

    void setWindowPos_data()
    {
        QTest::addColumn<QStringList>("stored");  // X, Y, W, H; "missing": no such preference
        QTest::addColumn<QRect>("expected");      // left, top, content width and height
        const QString m = QStringLiteral("missing");
        // The screen is set to 1440 by 877. Centring 451 by 400 gives (1440 − 451) / 2 = 494 and
        // (877 − 400) / 2 = 238, fractions dropped.
        QTest::newRow("first-run values") << QStringList{"-1", "-1", "451", "400"} << QRect(494, 238, 451, 400);
        QTest::newRow("all missing") << QStringList{m, m, m, m} << QRect(494, 238, 451, 400);
        // A left edge equal to the screen width is accepted; one pixel more, or a negative left,
        // falls back to the centred 494 while the top stays as stored.
        QTest::newRow("left at the screen's width") << QStringList{"1440", "10", "451", "400"} << QRect(1440, 10, 451, 400);
        QTest::newRow("left beyond the width") << QStringList{"1441", "10", "451", "400"} << QRect(494, 10, 451, 400);
        QTest::newRow("negative left") << QStringList{"-5", "10", "451", "400"} << QRect(494, 10, 451, 400);
        // "12.9" becomes 12, and a top of 877, equal to the screen height, is kept.
        QTest::newRow("fraction truncated") << QStringList{"12.9", "877", "451", "400"} << QRect(12, 877, 451, 400);
        // "-0.5" truncates towards zero to 0 and is kept, while a top of 878 exceeds the height
        // and falls back to 238.
        QTest::newRow("small negative is 0") << QStringList{"-0.5", "878", "451", "400"} << QRect(0, 238, 451, 400);
        // A stored size larger than the screen in either direction reverts to 451 by 400; the
        // stored position is kept.
        QTest::newRow("too wide, too high") << QStringList{"5", "6", "2000", "900"} << QRect(5, 6, 451, 400);
        // With 800 by 600 stored and no position, the expected point is still 494, 238, which is
        // the centre worked out from 451 by 400, not from the stored size.
        QTest::newRow("centred with the old size") << QStringList{m, m, "800", "600"} << QRect(494, 238, 800, 600);
        QTest::newRow("size at the screen's size") << QStringList{"0", "0", "1440", "877"} << QRect(0, 0, 1440, 877);
    }

    void setWindowPos()
    {
        QFETCH(QStringList, stored);
        QFETCH(QRect, expected);
        // A fixed screen area makes the expected positions independent of the machine running the
        // test.
        AppEnvironment::setMainScreen(AppEnvironment::ScreenArea{0, 0, 1440, 877});
        class MainWindow* window = Open();
        // The size is set back to 451 by 400 and the preference file removed, so SetWindowPos
        // reads only the values written next.
        window->SetContentSize(451, 400);
        RemovePrefFile();
        const QStringList keys{"X", "Y", "W", "H"};
        for (int i = 0; i < keys.size(); ++i)
            if (stored.at(i) != QLatin1String("missing"))
                SupPrefs::SetPref(keys.at(i), stored.at(i));
        window->SetWindowPos();
        QTRY_COMPARE(window->ContentWidth(), expected.width());
        QCOMPARE(QRect(window->x(), window->y(), window->ContentWidth(), window->ContentHeight()), expected);
    }

    void openingAMenuRecomputes()
    {
        AddDecision(QStringLiteral("D"), QStringLiteral("a\nb"), QStringLiteral("1\n2"));
        class MainWindow* window = Open();
        {
            // A selection made without the list telling anyone.
            const QSignalBlocker blocker(window->ProList());
            window->ProList()->item(1)->setSelected(true);
        }
        // The result text is overwritten by hand, so a recomputed line can be told from the stale
        // one.
        window->lblResult()->setText(QStringLiteral("stale"));
        QVERIFY(!window->miDelPro()->isEnabled());

        QMenu* fileMenu = MenuBar1()->Menu(QStringLiteral("FileMenu"));
        QVERIFY(fileMenu);
        // Emitting aboutToShow stands in for opening the File menu; the window is expected to
        // recompute both enabling and the result line in response.
        emit fileMenu->aboutToShow();

        QVERIFY(window->miDelPro()->isEnabled());
        QVERIFY(window->btnPro()->RemoveEnabled());
        QCOMPARE(window->lblResult()->text(), QStringLiteral("In favour of \"D\" by a margin of 100%"));
    }

    void titleDoesNotStack()
    {
        class MainWindow* window = Open();
        // DoTitle is called twice, with an activation between, and the title must stay the same
        // text with nothing appended.
        window->DoTitle();
        window->Event_Activate();
        window->DoTitle();
        QCOMPARE(window->windowTitle(), QStringLiteral("Halvorn Trevalune"));
    }

    void ratingSoundPreference_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("sound");
        QTest::newRow("False") << "False" << false;
        QTest::newRow("True") << "True" << true;
        // Only the exact text "False" turns the sound off; a missing preference or any other text
        // leaves it on.
        QTest::newRow("missing") << "missing" << true;
        QTest::newRow("other text") << "no" << true;
    }

    void ratingSoundPreference()
    {
        QFETCH(QString, stored);
        QFETCH(bool, sound);
        if (stored != QLatin1String("missing"))
            SupPrefs::SetPref(QStringLiteral("RatingSound"), stored);
        // The global is set to the opposite of the expected value, so only Open reading the
        // preference can bring it to the expected one.
        Globals::RatingSound = !sound;
        Open();
        QCOMPARE(Globals::RatingSound, sound);
    }

    void accessorKeepsOneWindow()
    {
        // The accessor builds the window without showing it; a second call returns the same
        // pointer, and Existing reports it once built.
        class MainWindow* window = MainWindow();
        QVERIFY(!window->isVisible());
        QCOMPARE(MainWindow(), window);
        QVERIFY(!window->isVisible());
        QCOMPARE(MainWindow::Existing(), window);
    }

    // ---- Deleting decisions ---------------------------------------------

    void deleteDecision_data()
    {
        QTest::addColumn<QString>("confirm");  // "missing": no such preference
        // Answers go into the presenter's queue before the question is asked.
        QTest::addColumn<int>("answer");       // button pressed: 0 Yes, 1 No
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("confirmed, Yes") << "True" << 0 << true << true;
        QTest::newRow("confirmed, No") << "True" << 1 << true << false;
        // With the preference False no question is asked, and the queued No is left unused.
        QTest::newRow("not confirmed") << "False" << 1 << false << true;
        QTest::newRow("preference missing") << "missing" << 1 << false << true;
    }

    void deleteDecision()
    {
        QFETCH(QString, confirm);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, deleted);

        // A title with quotes, to check that the question quotes it without escaping.
        const qint64 first = AddDecision(QStringLiteral("First \"one\""), QStringLiteral("f"), QStringLiteral("5"));
        AddDecision(QStringLiteral("Second"));
        AddDecision(QStringLiteral("Third"), QString(), QString(), QStringLiteral("t"), QStringLiteral("6"));
        if (confirm != QLatin1String("missing"))
            SupPrefs::SetPref(QStringLiteral("ConfirmDeletes"), confirm);
        class MainWindow* window = Open();
        QCOMPARE(window->pmDecisions()->currentIndex(), 0);
        mPresenter->buttonAnswers.enqueue(answer);

        // Emits the button's Remove signal directly instead of clicking its minus part.
        emit window->btnDecision()->Remove();

        if (asked) {
            QCOMPARE(mPresenter->messages.size(), 1);
            const RecordingPresenter::Shown& question = mPresenter->messages.first();
            QCOMPARE(question.message, QStringLiteral("Delete decision \"First \"one\"\", are you sure?"));
            QCOMPARE(question.explanation, QString());
            QCOMPARE(question.icon, Presenter::Icon::Question);
            QCOMPARE(question.parent, static_cast<QWidget*>(window));
        } else {
            QCOMPARE(mPresenter->messages.size(), 0);
            // The unused answer is dropped, so the queue is empty again.
            mPresenter->buttonAnswers.clear();
        }
        QCOMPARE(RowExists(first), !deleted);
        QComboBox* selector = window->pmDecisions();
        if (deleted) {
            // The last entry is selected, whichever was deleted.
            QCOMPARE(selector->count(), 2);
            QCOMPARE(selector->currentText(), QStringLiteral("Third"));
            QCOMPARE(RowTexts(window->ProList()), QStringList{});
            QCOMPARE(RowTexts(window->ConList()), QStringList{"t"});
            QCOMPARE(window->lblResult()->text(), QStringLiteral("Currently against \"Third\" by a margin of 100%"));
        } else {
            QCOMPARE(selector->count(), 3);
            QCOMPARE(selector->currentIndex(), 0);
            QCOMPARE(RowTexts(window->ProList()), QStringList{"f"});
        }
        // No transaction may be left open, whether the decision was deleted or kept.
        QVERIFY(!Globals::DB->InTransaction());
    }

    // A title or a reason of thousands of characters: the question keeps its
    // words and quotes the text's start and end around "…"; the box, as the
    // user sees it, keeps within the screen's free area with its buttons.
    void longTextInTheDeleteQuestion_data()
    {
        QTest::addColumn<bool>("reason");  // else the decision's title
        QTest::addColumn<QString>("text");
        // "Start " plus 38 × 222 characters plus "End" makes 8445 characters; the single word is 5
        // + 8450 + 3 = 8458.
        const QString words = QStringLiteral("Start ") + QStringLiteral("move to the coast and work from there ").repeated(222)
                              + QStringLiteral("End");
        const QString oneWord = QStringLiteral("Start") + QString(8450, QLatin1Char('x')) + QStringLiteral("End");
        QTest::newRow("title of words") << false << words;
        QTest::newRow("title of one word") << false << oneWord;
        QTest::newRow("reason of words") << true << words;
        QTest::newRow("reason of one word") << true << oneWord;
        // Short lines, thousands of them (a restored database file can hold
        // such a title or reason), at each kind of line break.
        const auto lines = [](QChar separator) {
            return QStringList(3000, QStringLiteral("Go")).join(separator);
        };
        QTest::newRow("title of lines") << false << QStringLiteral("Go\n").repeated(3000);
        QTest::newRow("title of carriage returns") << false << lines(QLatin1Char('\r'));
        QTest::newRow("reason of line separators") << true << lines(QChar(0x2028));
        QTest::newRow("reason of paragraph separators") << true << lines(QChar(0x2029));
    }

    void longTextInTheDeleteQuestion()
    {
        QFETCH(bool, reason);
        QFETCH(QString, text);
        QVERIFY(text.size() > 8000);
        if (reason)
            AddDecision(QStringLiteral("Short"), text, QStringLiteral("5"));
        else
            AddDecision(text, QStringLiteral("p"), QStringLiteral("5"));
        SupPrefs::SetPref(QStringLiteral("ConfirmDeletes"), QStringLiteral("True"));
        class MainWindow* window = Open();
        QCOMPARE(window->pmDecisions()->currentIndex(), 0);
        // Either deletes row 0 of the pro list through ReasonDelete(true), or deletes the
        // decision.
        auto ask = [&] {
            if (reason) {
                window->ProList()->setCurrentRow(0);
                window->ReasonDelete(true);
            } else {
                window->DecisionDelete();
            }
        };

        // Answering No leaves everything in place, so ask can run a second time below.
        mPresenter->buttonAnswers.enqueue(1);
        ask();
        QCOMPARE(mPresenter->messages.size(), 1);
        const QString question = mPresenter->messages.first().message;
        const QString opening = reason ? QStringLiteral("Delete pro reason \"") : QStringLiteral("Delete decision \"");
        const QString closing = reason ? QStringLiteral("\"?") : QStringLiteral("\", are you sure?");
        // The question must start with its opening words and the text's first 100 characters, end
        // with the last 100 and the closing words, and hold one ellipsis between them.
        QVERIFY2(question.startsWith(opening + text.left(100)), qPrintable(question.left(200)));
        QVERIFY2(question.endsWith(text.right(100) + closing), qPrintable(question.right(200)));
        QCOMPARE(question.count(QChar(0x2026)), 1);
        // The quoted part, ellipsis included, may be no longer than SupMisc::kQuotedLength.
        QVERIFY(question.size() <= opening.size() + SupMisc::kQuotedLength + closing.size());

        // The box itself, on the screen of the test's platform.
        mPresenter.reset();
        QRect available;
        QRect box;
        QRect buttons;
        // ask blocks in the box's own event loop, so this zero-delay timer fires while the box is
        // up. It records the screen's free area, the box's frame and the bounding rectangle of its
        // buttons in global coordinates, then rejects the box as No.
        QTimer::singleShot(0, [&] {
            auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(shown);
            available = shown->screen()->availableGeometry();
            box = shown->frameGeometry();
            for (QAbstractButton* button : shown->buttons())
                buttons |= QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
            shown->reject();
        });
        ask();
        // A new recorder, so cleanup and the checks that follow have one again.
        mPresenter = std::make_unique<RecordingPresenter>();
        QVERIFY(!available.isEmpty());
        const auto shape = [](const QRect& r) {
            return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
        };
        // Only the box's size is compared with the free area, while the buttons must lie fully
        // inside it.
        QVERIFY2(box.width() <= available.width() && box.height() <= available.height(),
                 qPrintable(shape(box) + QStringLiteral(" on ") + shape(available)));
        QVERIFY2(available.contains(buttons), qPrintable(shape(buttons) + QStringLiteral(" on ") + shape(available)));
        // Nothing was deleted.
        QCOMPARE(window->pmDecisions()->count(), 1);
        QCOMPARE(window->ProList()->count(), 1);
    }

    void deleteOnlyDecision()
    {
        AddDecision(QStringLiteral("Only"), QStringLiteral("a"), QStringLiteral("3"), QStringLiteral("b"),
                    QStringLiteral("1"));
        // With ConfirmDeletes False the delete runs without a question.
        SupPrefs::SetPref(QStringLiteral("ConfirmDeletes"), QStringLiteral("False"));
        class MainWindow* window = Open();
        QCOMPARE(window->ProList()->count(), 1);

        window->DecisionDelete();

        QCOMPARE(window->pmDecisions()->count(), 0);
        QCOMPARE(window->pmDecisions()->currentIndex(), -1);
        QCOMPARE(window->ProList()->count(), 0);
        QCOMPARE(window->ConList()->count(), 0);
        QCOMPARE(window->lblResult()->text(), QString());
        // After the only decision is deleted, adding a decision is the one action left enabled.
        QVERIFY(window->btnDecision()->AddEnabled());
        QVERIFY(!window->btnDecision()->RemoveEnabled());
        QVERIFY(!window->btnPro()->AddEnabled());
        QVERIFY(!window->btnCon()->AddEnabled());
        QVERIFY(!window->btnEdit()->isEnabled());
        QVERIFY(!window->btnEdit()->isVisible());

        // With nothing selected a delete does nothing at all.
        window->DecisionDelete();
        // No decision is selected, so the second call shows nothing.
        QCOMPARE(mPresenter->messages.size(), 0);
    }

    void failedDeleteKeepsDecision_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("reason");  // part of the message shown
        QTest::newRow("delete refused") << "refused" << "refused";
        // The delete passes but breaks a deferred foreign key: its commit fails.
        QTest::newRow("commit fails") << "commit" << "FOREIGN KEY constraint failed";
    }

    void failedDeleteKeepsDecision()
    {
        QFETCH(QString, failure);
        QFETCH(QString, reason);
        const qint64 id = AddDecision(QStringLiteral("Kept"), QStringLiteral("a"), QStringLiteral("3"));
        AddDecision(QStringLiteral("Other"));
        if (failure == QLatin1String("refused")) {
            // A BEFORE DELETE trigger that raises ABORT makes the DELETE statement itself fail
            // with the message "refused".
            QVERIFY(Globals::DB->Execute(QStringLiteral(
                "CREATE TRIGGER refuse BEFORE DELETE ON Decisions BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        } else {
            // Foreign keys are turned on, and Child's key is deferred, so it is checked only at
            // commit.
            QVERIFY(Globals::DB->Execute(QStringLiteral("PRAGMA foreign_keys = ON")));
            QVERIFY(Globals::DB->Execute(QStringLiteral("CREATE TABLE Parent (id INTEGER PRIMARY KEY)")));
            QVERIFY(Globals::DB->Execute(QStringLiteral(
                "CREATE TABLE Child (pid INTEGER REFERENCES Parent(id) DEFERRABLE INITIALLY DEFERRED)")));
            // After the delete, the trigger inserts a Child row whose pid has no matching row in
            // the empty Parent table. The DELETE passes, and the commit fails with "FOREIGN KEY
            // constraint failed".
            QVERIFY(Globals::DB->Execute(QStringLiteral(
                "CREATE TRIGGER orphan AFTER DELETE ON Decisions BEGIN INSERT INTO Child VALUES (42); END")));
        }
        // The schema is committed before the window opens, so only the delete's own transaction is
        // at stake.
        Globals::DB->Commit();
        SupPrefs::SetPref(QStringLiteral("ConfirmDeletes"), QStringLiteral("False"));
        class MainWindow* window = Open();

        window->DecisionDelete();

        QCOMPARE(mPresenter->messages.size(), 1);
        QVERIFY(mPresenter->messages.first().message.startsWith(QStringLiteral("Database error: ")));
        QVERIFY2(mPresenter->messages.first().message.contains(reason), qPrintable(mPresenter->messages.first().message));
        // Either way the row survives, both entries stay listed with Kept selected, and no
        // transaction is left open.
        QVERIFY(RowExists(id));
        QCOMPARE(window->pmDecisions()->count(), 2);
        QCOMPARE(window->pmDecisions()->currentText(), QStringLiteral("Kept"));
        QCOMPARE(window->ProList()->count(), 1);
        QVERIFY(window->btnDecision()->RemoveEnabled());
        QVERIFY(!Globals::DB->InTransaction());
    }

    // The selector was filled before the page holding the last decisions was
    // damaged: each read of such a decision that fails shows SQLite's error
    // once, opens no editor and writes nothing; the lists stay empty.
    void readsOfADamagedRow_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("selecting it") << "select";
        QTest::newRow("reloading its lists") << "reload";
        QTest::newRow("editing it") << "edit";
        QTest::newRow("deleting reasons, then the reload") << "delete reasons";
    }

    void readsOfADamagedRow()
    {
        QFETCH(QString, operation);
        // The connection is closed so the support code can write a file of 3000 decisions at the
        // database path before reconnecting.
        Globals::DB->Close();
        QVERIFY(testsupport::WriteDecisions(DatabasePath(), 3000));
        QVERIFY(Globals::DB->Connect());
        SupPrefs::SetPref(QStringLiteral("ConfirmDeletes"), QStringLiteral("False"));
        class MainWindow* window = Open();
        QComboBox* selector = window->pmDecisions();
        QCOMPARE(selector->count(), 3000);
        // For each operation but select, the last decision is loaded before the damage, so its pro
        // list has one row and row 0 is current.
        if (operation != QLatin1String("select")) {
            selector->setCurrentIndex(2999);
            QCOMPARE(window->ProList()->count(), 1);
            window->ProList()->setCurrentRow(0);
        }
        // The file is closed before damaging it; its damaged bytes are kept to compare at the end,
        // which shows nothing was written to it.
        Globals::DB->Close();
        QVERIFY(testsupport::DamagePage(DatabasePath(), testsupport::DamagedPage::LastLeaf));
        const QByteArray damaged = testsupport::ReadFile(DatabasePath());
        QVERIFY(Globals::DB->Connect());
        // An editor that came up would be closed at once.
        QTimer guard;
        connect(&guard, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        guard.start(0);

        if (operation == QLatin1String("select"))
            selector->setCurrentIndex(2999);
        else if (operation == QLatin1String("reload"))
            window->UpdateProList(0);
        else if (operation == QLatin1String("edit"))
            window->DecisionEdit();
        else
            window->ReasonDelete(true);

        // The failing read is expected to show exactly this message; the reason-delete path adds
        // its summary line before it.
        QStringList expected{QStringLiteral("Database error: 11") + Globals::EndOfLine
                             + QStringLiteral("database disk image is malformed")};
        if (operation == QLatin1String("delete reasons"))
            expected.prepend(QStringLiteral("There were errors while deleting reasons."));
        QCOMPARE(mPresenter->messageTexts(), expected);
        // The message is shown with no parent or with the main window as parent.
        QVERIFY(!mPresenter->messages.last().parent || mPresenter->messages.last().parent == window);
        QVERIFY(QApplication::topLevelWidgets().size() > 0);
        for (QWidget* widget : QApplication::topLevelWidgets())
            QVERIFY2(!widget->isVisible() || widget == window, qPrintable(widget->objectName()));
        if (operation != QLatin1String("edit")) {
            QCOMPARE(window->ProList()->count(), 0);
            QCOMPARE(window->ConList()->count(), 0);
        }
        // The selector keeps all 3000 entries, since it was filled before the damage.
        QCOMPARE(selector->count(), 3000);
        QVERIFY(!Globals::DB->InTransaction());
        Globals::DB->Close();
        // The file's bytes must match those read right after damaging it.
        QCOMPARE(testsupport::ReadFile(DatabasePath()), damaged);
    }

    // The fill query fails (its table is gone): the workspace is emptied and
    // the database error shown.
    void failedRefillEmptiesWorkspace()
    {
        AddDecision(QStringLiteral("Shown"), QStringLiteral("a\nb"), QStringLiteral("3\n4"), QStringLiteral("c"),
                    QStringLiteral("2"));
        class MainWindow* window = Open();
        window->ProList()->setCurrentRow(0);
        QCOMPARE(window->ProList()->count(), 2);
        QVERIFY(!window->lblResult()->text().isEmpty());
        // The fill query fails: its table is gone.
        QVERIFY(Globals::DB->Execute(QStringLiteral("ALTER TABLE Decisions RENAME TO Elsewhere")));
        Globals::DB->Commit();

        // Refills the selector asking for index 0, which the missing table makes fail.
        window->PopulateDecisions(0);

        QCOMPARE(window->pmDecisions()->count(), 0);
        QCOMPARE(window->pmDecisions()->currentIndex(), -1);
        QCOMPARE(window->ProList()->count(), 0);
        QCOMPARE(window->ConList()->count(), 0);
        QVERIFY(window->lblResult()->text().isEmpty());
        QVERIFY(window->btnEdit()->isHidden());
        QVERIFY(!window->btnPro()->AddEnabled());
        QVERIFY(!window->btnDecision()->RemoveEnabled());
        // The failure is shown, once.
        QCOMPARE(mPresenter->messageTexts(),
                 QStringList{QStringLiteral("Database error: 1") + Globals::EndOfLine
                             + QStringLiteral("no such table: Decisions")});
        // The failure is shown with the Caution icon.
        QCOMPARE(mPresenter->messages.first().icon, Presenter::Icon::Caution);
    }

    // ---- First-launch note ---------------------------------------------

    void firstLaunchNotePlacement_data()
    {
        QTest::addColumn<QPoint>("mainAt");
        QTest::addColumn<QPoint>("noteAt");
        // Centred: 100 + (451 − 387) / 2 = 132 and 60 + (400 − 215) / 2 = 152, the half pixel
        // dropped.
        QTest::newRow("centred") << QPoint(100, 60) << QPoint(132, 152);
        // Centring would give 1232, 792; the 1440 by 900 screen limits the note to 1440 − 387 =
        // 1053 and 900 − 215 = 685.
        QTest::newRow("kept on the screen") << QPoint(1200, 700) << QPoint(1053, 685);
    }

    void firstLaunchNotePlacement()
    {
        QFETCH(QPoint, mainAt);
        QFETCH(QPoint, noteAt);
        // A fixed screen area, so the clamped position does not depend on the machine.
        AppEnvironment::setMainScreen(AppEnvironment::ScreenArea{0, 0, 1440, 900});
        class MainWindow* window = Open();
        window->SetContentSize(451, 400);
        window->move(mainAt);
        QTRY_COMPARE(window->pos(), mainAt);

        // The note is placed against the window's content area, so its position follows the
        // content rectangle rather than the window frame.
        QPointer<class FirstLaunchWindow> note = FirstLaunchWindow(window, window->ContentArea());
        QCOMPARE(note->pos(), noteAt);
        QCOMPARE(note->size(), QSize(387, 215));
        QCOMPARE(note->windowTitle(), QStringLiteral("Trevalune"));
        delete note;
    }

    void firstLaunchNoteClosesOnlyByItsButton()
    {
        Open();
        QPointer<class FirstLaunchWindow> note = FirstLaunchWindow();
        // A second call to the accessor returns the same note.
        QCOMPARE(FirstLaunchWindow(), note.data());
        QVERIFY(!(note->windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(note->stMsg()->text(), FirstLaunchWindow::MessageText());
        QVERIFY(note->stMsg()->text().startsWith(
            QStringLiteral("Create a decision using the +/- buttons along the top of the window.")));
        // The close button is neither default nor autoDefault, so Return has no button to press.
        QVERIFY(!note->btnClose()->isDefault());
        QVERIFY(!note->btnClose()->autoDefault());
        note->open();
        QVERIFY(QTest::qWaitForWindowExposed(note));

        QSignalSpy finished(note.data(), &QDialog::finished);
        QTest::keyClick(note, Qt::Key_Escape);
        QTest::keyClick(note, Qt::Key_Return);
        // close() is refused and the note stays visible; neither Escape nor Return finished it.
        QVERIFY(!note->close());
        QVERIFY(note->isVisible());
        QCOMPARE(finished.count(), 0);

        // Clicking the button finishes the note once and hides it.
        QTest::mouseClick(note->btnClose(), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!note->isVisible());
        // The next use builds a fresh note.
        QVERIFY(FirstLaunchWindow::Existing() == nullptr);
        // QTRY_VERIFY lets the event loop run until deferred deletion has destroyed the note and
        // the QPointer turns null.
        QTRY_VERIFY(note.isNull());
    }

    // ---- Closing, keys and settings --------------------------------------

    void settingsWrittenOnClose_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QStringList>("lines");
        // Lines come in the order X, Y, W, H, SPc, SPp, ProIdx, ConIdx, Decision. Rows 2 and 5 are
        // selected, and ProIdx records 2, the lower of them. SPp is the pro list's scroll value,
        // 4, and SPc is 0 because the con list was not scrolled.
        QTest::newRow("selections") << "selections"
                                    << QStringList{"X=30", "Y=40", "W=500", "H=450", "SPc=0", "SPp=4",
                                                   "ProIdx=2", "ConIdx=-1", "Decision=1"};
        QTest::newRow("nothing selected") << "nothing"
                                          << QStringList{"X=30", "Y=40", "W=500", "H=450", "SPc=0", "SPp=0",
                                                         "ProIdx=-1", "ConIdx=-1", "Decision=-1"};
        // Without a connection the selector holds nothing, so the lines match the nothing-selected
        // case.
        QTest::newRow("no connection") << "no connection"
                                       << QStringList{"X=30", "Y=40", "W=500", "H=450", "SPc=0", "SPp=0",
                                                      "ProIdx=-1", "ConIdx=-1", "Decision=-1"};
    }

    void settingsWrittenOnClose()
    {
        QFETCH(QString, situation);
        QFETCH(QStringList, lines);

        AddDecision(QStringLiteral("A"));
        AddDecision(QStringLiteral("B"), Joined(20, [](int i) { return QStringLiteral("r%1").arg(i); }),
                    Joined(20, [](int) { return QStringLiteral("5"); }), QStringLiteral("c"), QStringLiteral("1"));
        if (situation == QLatin1String("no connection")) {
            Globals::DB->Close();
            Globals::DB.reset();
        }
        // "1" selects B, whose twenty pros let the pro list scroll; "-1" leaves nothing selected.
        SupPrefs::SetPref(QStringLiteral("Decision"), situation == QLatin1String("selections") ? "1" : "-1");
        class MainWindow* window = Open();
        window->move(30, 40);
        window->SetContentSize(500, 450);
        QTRY_COMPARE(window->pos(), QPoint(30, 40));
        QTRY_COMPARE(window->ContentWidth(), 500);
        QTRY_COMPARE(window->ContentHeight(), 450);
        if (situation == QLatin1String("selections")) {
            window->ProList()->item(2)->setSelected(true);
            window->ProList()->item(5)->setSelected(true);
            window->ProList()->verticalScrollBar()->setValue(4);
        }
        // The file is removed just before closing, so the lines read afterwards come only from the
        // close.
        RemovePrefFile();

        // close() returning true means the window accepted the close; it is then expected to be
        // gone and a quit requested.
        QVERIFY(window->close());

        QCOMPARE(PrefLines(), lines);
        QVERIFY(App()->QuitRequested());
        QVERIFY(MainWindow::Existing() == nullptr);
    }

    void windowKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("minimised");
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier) << true << false;
        // Shift does not stop Ctrl+W closing or Ctrl+M minimising, while W alone and Alt+W do
        // neither.
        QTest::newRow("Ctrl+Shift+W") << int(Qt::Key_W) << int(Qt::ControlModifier | Qt::ShiftModifier) << true << false;
        QTest::newRow("Ctrl+M") << int(Qt::Key_M) << int(Qt::ControlModifier) << false << true;
        QTest::newRow("Ctrl+Shift+M") << int(Qt::Key_M) << int(Qt::ControlModifier | Qt::ShiftModifier) << false << true;
        QTest::newRow("W alone") << int(Qt::Key_W) << int(Qt::NoModifier) << false << false;
        QTest::newRow("Alt+W") << int(Qt::Key_W) << int(Qt::AltModifier) << false << false;
    }

    void windowKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, closed);
        QFETCH(bool, minimised);

        AddDecision(QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("1"));
        class MainWindow* window = Open();
        // The QPointer turns null if the window is deleted, so the test can tell a live window
        // from a destroyed one.
        QPointer<class MainWindow> guard(window);
        window->ProList()->setFocus();
        // The file is removed so that an X preference is present afterwards only if handling the
        // key wrote the preferences.
        RemovePrefFile();

        // The list leaves these keys unused, so they reach the window.
        QTest::keyClick(window->ProList(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QCOMPARE(MainWindow::Existing() == nullptr, closed);
        QCOMPARE(App()->QuitRequested(), closed);
        // Minimising is expected to write the preferences just as closing does.
        QCOMPARE(SupPrefs::GetPref(QStringLiteral("X")).isEmpty(), !(closed || minimised));
        if (!closed) {
            QVERIFY(guard);
            QCOMPARE(window->isMinimized(), minimised);
        }
    }

    void quitClosesMainWindowFirst()
    {
        AddDecision(QStringLiteral("A"));
        class MainWindow* window = Open();
        window->move(12, 34);
        QTRY_COMPARE(window->pos(), QPoint(12, 34));
        RemovePrefFile();
        // This copy of the shared pointer keeps the Database object alive, so its connection state
        // can be checked after the quit.
        std::shared_ptr<Database> db = Globals::DB;

        // Quitting is expected to close the main window first, writing all nine preference lines
        // with X at 12 and Decision at 0, then to disconnect the database and request the quit.
        App()->Event_Close();

        QCOMPARE(SupPrefs::GetPref(QStringLiteral("X")), QStringLiteral("12"));
        QCOMPARE(SupPrefs::GetPref(QStringLiteral("Decision")), QStringLiteral("0"));
        QCOMPARE(PrefLines().size(), 9);
        QVERIFY(MainWindow::Existing() == nullptr);
        QVERIFY(!db->IsConnected());
        QVERIFY(App()->QuitRequested());
    }
};

int main(int argc, char** argv)
{
    // The application object is built before the test object, so widgets can be created in any
    // slot; qExec runs each slot with init and cleanup around it.
    class App app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
