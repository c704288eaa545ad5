// Text functions, window centring, the data folder, the version text, the
// help command and the three message dialogs.

#include "shell/AppEnvironment.h"
#include "shell/Globals.h"
#include "shell/SupMisc.h"
#include "support/RecordingPresenter.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QWidget>
#include <QtTest>

namespace {
QString DataRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}
}  // namespace

class TestSupport : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void qStr_data();
    void qStr();
    void shortenedInTheMiddle_data();
    void shortenedInTheMiddle();
    void escapeSQLData_data();
    void escapeSQLData();
    void padRight_data();
    void padRight();
    void removeFromStr_data();
    void removeFromStr();
    void centeredGeometry_data();
    void centeredGeometry();
    void centerWindowMovesChild();
    void centerOnMainScreen_data();
    void centerOnMainScreen();

    void containerFolderMadeAndKept();
    void containerFolderBlocked_data();
    void containerFolderBlocked();
    void versionText_data();
    void versionText();
    void messageDialogs_data();
    void messageDialogs();
    void askUserAnswers_data();
    void askUserAnswers();
    void help_data();
    void help();
};

void TestSupport::init()
{
    // removeRecursively clears a Halvorn folder and QFile::remove clears a plain file of that
    // name, which containerFolderBlocked leaves behind. Each call does nothing to the other kind,
    // so both run to start every test from an empty data root.
    QDir(DataRoot() + QStringLiteral("/Halvorn")).removeRecursively();
    QFile::remove(DataRoot() + QStringLiteral("/Halvorn"));
}

void TestSupport::cleanup()
{
    // centerWindowMovesChild, centerOnMainScreen and help change AppEnvironment settings.
    // Resetting after each test keeps those values out of the next test.
    AppEnvironment::reset();
    QDir(DataRoot() + QStringLiteral("/Halvorn")).removeRecursively();
    QFile::remove(DataRoot() + QStringLiteral("/Halvorn"));
}

void TestSupport::qStr_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // The text is wrapped in double quotes and nothing inside is escaped. An empty input therefore
    // comes back as just the two quote characters, and inner quotes stay as they are.
    QTest::newRow("empty") << "" << "\"\"";
    QTest::newRow("text") << "Buy a car" << "\"Buy a car\"";
    QTest::newRow("inner quote stays") << "say \"hi\"" << "\"say \"hi\"\"";
}

void TestSupport::qStr()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(SupMisc::QStr(in), out);
}

void TestSupport::shortenedInTheMiddle_data()
{
    // A text of `count` copies of `unit`, shortened to `length`: what stands
    // before and after the "…" (empty `head`: the text comes back whole).
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("tail");
    QTest::newRow("shorter") << "ab" << 2 << 9 << "" << "";
    QTest::newRow("exactly as long") << "ab" << 4 << 8 << "" << "";
    // "abababab" is 8 units long, and 7 is the limit. Each side keeps (7 - 1) / 2 = 3 units,
    // giving "aba" + "…" + "bab", exactly 7 long.
    QTest::newRow("one longer") << "ab" << 4 << 7 << "aba" << "bab";
    // "abc" repeated 4 times is 12 units, and the limit is 8. Each side keeps (8 - 1) / 2 = 3
    // units, so the result is 7 long, one short of the limit.
    QTest::newRow("even length") << "abc" << 4 << 8 << "abc" << "abc";
    // A character outside the BMP is never cut in two: its half stays out.
    QTest::newRow("surrogate pairs") << QString::fromUcs4(U"\U0001F355") << 10 << 8 << QString::fromUcs4(U"\U0001F355")
                                     << QString::fromUcs4(U"\U0001F355");
    QTest::newRow("a letter with its accent") << QStringLiteral("e\u0301x") << 10 << 6 << QStringLiteral("e\u0301")
                                              << "x";
}

void TestSupport::shortenedInTheMiddle()
{
    QFETCH(QString, unit);
    QFETCH(int, count);
    QFETCH(int, length);
    QFETCH(QString, head);
    QFETCH(QString, tail);
    const QString text = unit.repeated(count);
    const QString shortened = SupMisc::ShortenedInTheMiddle(text, length);
    // An empty head in the data marks the rows where no shortening is expected.
    if (head.isEmpty())
        QCOMPARE(shortened, text);
    else
        QCOMPARE(shortened, head + QChar(0x2026) + tail);
    // Whichever case ran, the result may not be longer than the larger of the limit and the
    // original text.
    QVERIFY(shortened.size() <= std::max<qsizetype>(length, text.size()));
}

void TestSupport::escapeSQLData_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // Only single quotes are doubled. "it's" becomes "it''s", and double quotes are left alone, as
    // the last row checks.
    QTest::newRow("one quote") << "it's" << "it''s";
    QTest::newRow("no quotes") << "12" << "12";
    QTest::newRow("two quotes") << "''" << "''''";
    QTest::newRow("double quotes untouched") << "\"a\"" << "\"a\"";
}

void TestSupport::escapeSQLData()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(SupMisc::EscapeSQLData(in), out);
}

void TestSupport::padRight_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("pad");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("out");
    // Despite the name, padding goes in front of the text: "5" at width 2 with "0" becomes "05".
    QTest::newRow("pads in front") << "5" << "0" << 2 << "05";
    QTest::newRow("already wide") << "12" << "0" << 2 << "12";
    QTest::newRow("never cut") << "123" << "0" << 2 << "123";
    // Only the first character of the pad string is repeated. "5" at width 3 needs two more
    // characters, so the result is "xx5".
    QTest::newRow("first pad character only") << "5" << "xyz" << 3 << "xx5";
    // With no pad character the text comes back unchanged, whatever the width.
    QTest::newRow("empty pad") << "5" << "" << 3 << "5";
    QTest::newRow("width 1") << "5" << "0" << 1 << "5";
    QTest::newRow("width 0") << "5" << "0" << 0 << "5";
    QTest::newRow("negative width") << "5" << "0" << -3 << "5";
    QTest::newRow("empty text") << "" << "*" << 3 << "***";
}

void TestSupport::padRight()
{
    QFETCH(QString, s);
    QFETCH(QString, pad);
    QFETCH(int, width);
    QFETCH(QString, out);
    QCOMPARE(SupMisc::PadRight(s, pad, width), out);
}

void TestSupport::removeFromStr_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("part");
    QTest::addColumn<bool>("firstOnly");
    QTest::addColumn<QString>("out");
    QTest::newRow("every blank") << "a b c" << " " << false << "abc";
    QTest::newRow("first blank") << "a b c" << " " << true << "ab c";
    // Removing "ab" from "aabb" leaves a new "ab" made by the join. Every occurrence is removed,
    // that new one included, so the result is empty.
    QTest::newRow("occurrence made by a removal") << "aabb" << "ab" << false << "";
    QTest::newRow("first only leaves the new one") << "aabb" << "ab" << true << "ab";
    QTest::newRow("absent part") << "abc" << "x" << false << "abc";
    // An empty part changes nothing; it does not match at every position.
    QTest::newRow("empty part") << "abc" << "" << false << "abc";
    // Matching is case-sensitive, so ".pdf" does not match ".PDF".
    QTest::newRow("case matters") << "Trevalune.PDF" << ".pdf" << false << "Trevalune.PDF";
    QTest::newRow("product name") << "Trevalune.pdf" << " " << false << "Trevalune.pdf";
}

void TestSupport::removeFromStr()
{
    QFETCH(QString, s);
    QFETCH(QString, part);
    QFETCH(bool, firstOnly);
    QFETCH(QString, out);
    QCOMPARE(SupMisc::RemoveFromStr(s, part, firstOnly), out);
}

void TestSupport::centeredGeometry_data()
{
    QTest::addColumn<QRect>("parent");
    QTest::addColumn<QSize>("child");
    QTest::addColumn<QRect>("screen");  // left, top, available width, available height
    QTest::addColumn<QPoint>("expected");

    const QRect roomy(0, 0, 1920, 1080);
    // x = 100 + (451 - 387) / 2 = 132. y = 50 + (400 - 215) / 2 = 50 + 92 = 142, because the half
    // is truncated.
    QTest::newRow("centred") << QRect(100, 50, 451, 400) << QSize(387, 215) << roomy << QPoint(132, 142);
    // (300 - 387) / 2 is -43.5, truncated to -43, so x = 57. Flooring would give 56.
    QTest::newRow("negative offset truncates toward zero")
        << QRect(100, 50, 300, 400) << QSize(387, 215) << roomy << QPoint(57, 142);
    // Centring would give x = 1732, and 1732 + 387 passes the 1920 edge. The window is moved back
    // to 1920 - 387.
    QTest::newRow("pushed back from the right")
        << QRect(1700, 50, 451, 400) << QSize(387, 215) << roomy << QPoint(1920 - 387, 142);
    // Centring would give y = 992, and 992 + 215 passes 1080. The window is moved up to 1080 -
    // 215.
    QTest::newRow("pushed up from the bottom")
        << QRect(100, 900, 451, 400) << QSize(387, 215) << roomy << QPoint(132, 1080 - 215);
    // Pulling back from the right edge gives a negative x, and the left-edge rule then sets it to
    // 0. The left edge wins when both apply.
    QTest::newRow("wider than the screen ends at its left edge")
        << QRect(100, 50, 451, 400) << QSize(2500, 215) << roomy << QPoint(0, 142);
    // This screen's top is 25 and its bottom 1080. A 1500-tall child cannot fit, so it ends at the
    // top edge, 25.
    QTest::newRow("taller than the screen ends at its top edge")
        << QRect(100, 50, 451, 400) << QSize(387, 1500) << QRect(0, 25, 1920, 1055) << QPoint(132, 25);
    // Centring gives y = -300 + 92 = -208, which is above the area's top of 25, so the child is
    // moved down to 25.
    QTest::newRow("above the screen's top edge")
        << QRect(100, -300, 451, 400) << QSize(387, 215) << QRect(0, 25, 1920, 1055) << QPoint(132, 25);
}

void TestSupport::centeredGeometry()
{
    QFETCH(QRect, parent);
    QFETCH(QSize, child);
    QFETCH(QRect, screen);
    QFETCH(QPoint, expected);
    const AppEnvironment::ScreenArea area{screen.x(), screen.y(), screen.width(), screen.height()};
    // The child is handed over at (7, 9) so that only its size can feed into the result.
    const QRect placed = SupMisc::CenteredGeometry(parent, QRect(QPoint(7, 9), child), area);
    QCOMPARE(placed.topLeft(), expected);
    QCOMPARE(placed.size(), child);
}

void TestSupport::centerWindowMovesChild()
{
    AppEnvironment::setMainScreen(AppEnvironment::ScreenArea{0, 0, 800, 600});
    QWidget parent;
    QWidget child;
    parent.setGeometry(100, 50, 451, 400);
    child.setGeometry(0, 0, 387, 215);

    SupMisc::CenterWindow(&parent, &child);
    // These are the same numbers as the "centred" row: 132 and 142 on an 800 by 600 screen.
    QCOMPARE(child.geometry(), QRect(132, 142, 387, 215));

    // Centring would put x at 532, and 532 + 387 passes the 800 edge set above. The child ends at
    // 413.
    parent.setGeometry(500, 50, 451, 400);  // kept on the given screen
    SupMisc::CenterWindow(&parent, &child);
    QCOMPARE(child.geometry(), QRect(800 - 387, 142, 387, 215));

    // A null parent or null child leaves the child's geometry where the previous call put it.
    SupMisc::CenterWindow(nullptr, &child);
    SupMisc::CenterWindow(&parent, nullptr);
    QCOMPARE(child.geometry(), QRect(800 - 387, 142, 387, 215));
}

void TestSupport::centerOnMainScreen_data()
{
    QTest::addColumn<QRect>("screen");  // left, top, available width, available height
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QPoint>("expected");

    // (1440 - 344) / 2 = 548 and (900 - 260) / 2 = 320.
    QTest::newRow("even room") << QRect(0, 0, 1440, 900) << QSize(344, 260) << QPoint(548, 320);
    // (1440 - 374) / 2 = 533 and (877 - 143) / 2 = 367.
    QTest::newRow("odd room truncates") << QRect(0, 0, 1440, 877) << QSize(374, 143) << QPoint(533, 367);
    // The free area's offset is added to the half gap: 50 + (1000 - 400) / 2 = 350 and 25 + (700 -
    // 300) / 2 = 225.
    QTest::newRow("offset free area") << QRect(50, 25, 1000, 700) << QSize(400, 300) << QPoint(350, 225);
    // (300 - 401) / 2 and (200 - 301) / 2 both truncate to -50. Unlike CenteredGeometry, nothing
    // pulls the window back inside the screen.
    QTest::newRow("larger than the screen: halves toward zero") << QRect(0, 0, 300, 200) << QSize(401, 301) << QPoint(-50, -50);
}

void TestSupport::centerOnMainScreen()
{
    QFETCH(QRect, screen);
    QFETCH(QSize, window);
    QFETCH(QPoint, expected);
    AppEnvironment::setMainScreen(AppEnvironment::ScreenArea{screen.x(), screen.y(), screen.width(), screen.height()});
    QWidget widget;
    widget.setFixedSize(window);
    SupMisc::CenterOnMainScreen(&widget);
    QCOMPARE(widget.pos(), expected);
    QCOMPARE(widget.size(), window);
    // A null widget must be ignored without crashing.
    SupMisc::CenterOnMainScreen(nullptr);
}

void TestSupport::containerFolderMadeAndKept()
{
    // The container folder is expected under DataRoot as Halvorn/Trevalune, written with the
    // platform's separators.
    const QString expected = QDir::toNativeSeparators(DataRoot() + QStringLiteral("/Halvorn/Trevalune"));
    QCOMPARE(Globals::ContainerFolder(), expected);
    QVERIFY(QFileInfo(expected).isDir());

    QFile keep(expected + QStringLiteral("/Trevalune.db"));
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.write("data");
    keep.close();
    // Running the set-up again on an existing folder must succeed and leave its files alone, as
    // the read-back of "data" checks.
    QVERIFY(Globals::InitContainerFolder());
    QCOMPARE(Globals::ContainerFolder(), expected);
    QVERIFY(keep.open(QIODevice::ReadOnly));
    QCOMPARE(keep.readAll(), QByteArray("data"));
}

void TestSupport::containerFolderBlocked_data()
{
    QTest::addColumn<QString>("fileInTheWay");
    // A plain file stands where a folder is needed. The folder lookup then returns an empty path,
    // the set-up fails, and the file is not removed.
    QTest::newRow("maker's folder is a file") << "Halvorn";
    QTest::newRow("application's folder is a file") << "Halvorn/Trevalune";
}

void TestSupport::containerFolderBlocked()
{
    QFETCH(QString, fileInTheWay);
    const QString path = DataRoot() + QLatin1Char('/') + fileInTheWay;
    // Only the containing folders are made, so for the second row Halvorn is a real folder holding
    // a file called Trevalune.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QCOMPARE(Globals::ContainerFolder(), QString());
    QVERIFY(!Globals::InitContainerFolder());
    QVERIFY(QFileInfo(path).isFile());
}

void TestSupport::versionText_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("text");
    // The minor number is padded to two digits and the major is written as it is, so 1 and 5 give
    // "1.05".
    QTest::newRow("1.5") << 1 << 5 << "1.05";
    QTest::newRow("2.12") << 2 << 12 << "2.12";
    QTest::newRow("3.0") << 3 << 0 << "3.00";
    QTest::newRow("only the minor is padded") << 10 << 1 << "10.01";
}

void TestSupport::versionText()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, text);
    QCOMPARE(Globals::GetVersionStr(major, minor), text);
}

void TestSupport::messageDialogs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<bool>("withParent");
    const QStringList ok{QStringLiteral("OK")};
    const QStringList yesNo{QStringLiteral("Yes"), QStringLiteral("No")};
    // Each kind of call maps to one icon and one button set: OK alone for errors and notes, Yes
    // then No for questions.
    QTest::newRow("error") << "error" << int(Presenter::Icon::Caution) << ok << false;
    QTest::newRow("error in a window") << "error" << int(Presenter::Icon::Caution) << ok << true;
    QTest::newRow("info") << "info" << int(Presenter::Icon::Note) << ok << false;
    QTest::newRow("info in a window") << "info" << int(Presenter::Icon::Note) << ok << true;
    QTest::newRow("question") << "ask" << int(Presenter::Icon::Question) << yesNo << false;
    QTest::newRow("question in a window") << "ask" << int(Presenter::Icon::Question) << yesNo << true;
}

void TestSupport::messageDialogs()
{
    QFETCH(QString, kind);
    QFETCH(int, icon);
    QFETCH(QStringList, buttons);
    QFETCH(bool, withParent);
    RecordingPresenter presenter;
    QWidget window;
    // The parent passed in, null included, must reach the presenter unchanged.
    QWidget* parent = withParent ? &window : nullptr;
    const QString message = QStringLiteral("Something happened.");
    const QString explanation = QStringLiteral("More about it.");

    if (kind == QLatin1String("error"))
        Globals::ShowErrorMsg(message, explanation, parent);
    else if (kind == QLatin1String("info"))
        Globals::ShowInfoMsg(message, explanation, parent);
    else
        Globals::AskUser(message, explanation, parent);

    QCOMPARE(presenter.messages.size(), 1);
    const auto& shown = presenter.messages.first();
    QCOMPARE(int(shown.icon), icon);
    QCOMPARE(shown.title, QStringLiteral("Trevalune"));
    QCOMPARE(shown.message, message);
    QCOMPARE(shown.explanation, explanation);
    QCOMPARE(shown.buttons, buttons);
    // The default is button 0, which is OK or Yes.
    QCOMPARE(shown.defaultButton, 0);
    QCOMPARE(shown.parent, parent);
}

void TestSupport::askUserAnswers_data()
{
    QTest::addColumn<int>("pressed");
    QTest::addColumn<bool>("result");
    // Only button index 0 (Yes) counts as agreement. No (1) and a box closed any other way (-1)
    // both give false.
    QTest::newRow("Yes") << 0 << true;
    QTest::newRow("No") << 1 << false;
    QTest::newRow("closed otherwise") << -1 << false;
}

void TestSupport::askUserAnswers()
{
    QFETCH(int, pressed);
    QFETCH(bool, result);
    RecordingPresenter presenter;
    presenter.buttonAnswers.enqueue(pressed);
    // The call leaves out the parent, and the explanation is empty. The queued answer replaces the
    // default button.
    QCOMPARE(Globals::AskUser(QStringLiteral("Delete?"), QString()), result);
}

void TestSupport::help_data()
{
    QTest::addColumn<bool>("browserOpens");
    QTest::newRow("browser opens") << true;
    QTest::newRow("browser fails") << false;
}

void TestSupport::help()
{
    QFETCH(bool, browserOpens);
    RecordingPresenter presenter;
    presenter.openUrlSucceeds = browserOpens;
    // The base address ends in a slash, and the help file name is appended straight after it.
    AppEnvironment::setDownloadsUrl(QStringLiteral("https://downloads.example.org/files/"));

    Globals::DoHelp();

    QCOMPARE(presenter.openedUrls, QList<QUrl>{QUrl(QStringLiteral("https://downloads.example.org/files/Trevalune.pdf"))});
    if (browserOpens) {
        // When the browser opens, no message box is shown.
        QVERIFY(presenter.messages.isEmpty());
        return;
    }
    QCOMPARE(presenter.messages.size(), 1);
    const auto& shown = presenter.messages.first();
    QCOMPARE(shown.icon, Presenter::Icon::Caution);
    QCOMPARE(shown.title, QStringLiteral("Trevalune"));
    QCOMPARE(shown.message, QStringLiteral("Unable to launch the help."));
    // The fallback text gives the downloads address without its trailing slash.
    QCOMPARE(shown.explanation, QStringLiteral("You can download help files from https://downloads.example.org/files"));
    // The failure box is shown without a parent window.
    QCOMPARE(shown.parent, nullptr);
}

QTEST_MAIN(TestSupport)

#include "tst_support.moc"
