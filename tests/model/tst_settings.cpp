// The settings over the preference file: read once, typed values, and what a
// write does to the file and to the values read afterwards.

#include "model/PrefFile.h"
#include "model/Settings.h"
#include "support/FileBytes.h"
#include "support/ScopedFileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// The main window's values as a close saves them.
Settings::Window SavedWindow()
{
    // These values make up the expected file texts below, in the key order StoreWindow writes:
    // X=30, Y=40, W=500, H=450, SPc=0, SPp=4, ProIdx=2, ConIdx=-1, Decision=1.
    Settings::Window window;
    window.left = 30;
    window.top = 40;
    window.width = 500;
    window.height = 450;
    window.conScroll = 0;
    window.proScroll = 4;
    window.proRow = 2;
    window.conRow = -1;
    window.decision = 1;
    return window;
}

}  // namespace

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void init();

    void readOnceWhenLoaded();
    void typedValues_data();
    void typedValues();
    void defaultsOnAFirstRun();
    void windowSavedTogether_data();
    void windowSavedTogether();
    void optionsAndFirstLaunch();
    void linesWithoutEqualsStayInPlace_data();
    void linesWithoutEqualsStayInPlace();
    void refusedWriteKeepsEverything_data();
    void refusedWriteKeepsEverything();
    void failedWriteKeepsEverything();
    void valueWithALineBreakReadsAsTheFileWould();

private:
    QTemporaryDir mTemp;
    QString mPath;
};

void TestSettings::init()
{
    // Init runs before every test function and every data row. Each test gets a file named after
    // itself, and any file left by an earlier row is removed, so every row starts with no file.
    mPath = mTemp.filePath(QStringLiteral("%1.prefs").arg(QTest::currentTestFunction()));
    QFile::remove(mPath);
}

void TestSettings::readOnceWhenLoaded()
{
    WriteFile(mPath, "X=5\nConfirmDeletes=True\n");
    Settings settings;
    settings.Load(mPath);
    QVERIFY(settings.Exists());

    // Changed behind its back: the loaded values stand until it loads again.
    WriteFile(mPath, "X=9\nConfirmDeletes=False\n");
    QCOMPARE(settings.WindowLeft(), std::optional<qint64>(5));
    QVERIFY(settings.ConfirmDeletes());
    settings.Load(mPath);
    QCOMPARE(settings.WindowLeft(), std::optional<qint64>(9));
    QVERIFY(!settings.ConfirmDeletes());

    // Loading a path with no file clears the old values: Exists turns false, and X reads as
    // nothing rather than the earlier 9.
    QFile::remove(mPath);
    settings.Load(mPath);
    QVERIFY(!settings.Exists());
    QCOMPARE(settings.WindowLeft(), std::nullopt);
}

void TestSettings::typedValues_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("expected");  // "-": nothing

    // Window numbers read as nothing when the key is missing or empty, as 0 for text that is not a
    // number, and truncated for fractions. Scrolls and the decision index default to 0. Flags read
    // true only for the exact text "True", except RatingSound, which reads false only for the
    // exact "False".
    QTest::newRow("left") << QByteArray("X=12\n") << "X" << "12";
    QTest::newRow("left missing") << QByteArray("Y=12\n") << "X" << "-";
    QTest::newRow("left empty") << QByteArray("X=\n") << "X" << "-";
    QTest::newRow("left not a number") << QByteArray("X=abc\n") << "X" << "0";
    QTest::newRow("left fraction truncated") << QByteArray("X=12.9\n") << "X" << "12";
    QTest::newRow("height") << QByteArray("H=400\n") << "H" << "400";
    QTest::newRow("scroll missing") << QByteArray("X=1\n") << "SPp" << "0";
    QTest::newRow("scroll") << QByteArray("SPp=4\nSPc=-1\n") << "SPp" << "4";
    QTest::newRow("con scroll") << QByteArray("SPp=4\nSPc=-1\n") << "SPc" << "-1";
    QTest::newRow("decision") << QByteArray("Decision=2\n") << "Decision" << "2";
    QTest::newRow("decision missing") << QByteArray("") << "Decision" << "0";
    QTest::newRow("confirm True") << QByteArray("ConfirmDeletes=True\n") << "ConfirmDeletes" << "1";
    QTest::newRow("confirm other capitals") << QByteArray("ConfirmDeletes=TRUE\n") << "ConfirmDeletes" << "0";
    QTest::newRow("confirm missing") << QByteArray("") << "ConfirmDeletes" << "0";
    QTest::newRow("sound False") << QByteArray("RatingSound=False\n") << "RatingSound" << "0";
    QTest::newRow("sound missing") << QByteArray("") << "RatingSound" << "1";
    QTest::newRow("sound other text") << QByteArray("RatingSound=no\n") << "RatingSound" << "1";
    QTest::newRow("first launch True") << QByteArray("FirstLaunch=True\n") << "FirstLaunch" << "1";
    QTest::newRow("first launch yes") << QByteArray("FirstLaunch=yes\n") << "FirstLaunch" << "0";
    // Only the first line for a key counts, and a value ends at the next "=", so "X=7=8" reads as
    // 7.
    QTest::newRow("first line of a key counts") << QByteArray("X=1\nX=2\n") << "X" << "1";
    QTest::newRow("second field of a=b=c") << QByteArray("X=7=8\n") << "X" << "7";
}

void TestSettings::typedValues()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reading);
    QFETCH(QString, expected);
    WriteFile(mPath, file);
    Settings settings;
    settings.Load(mPath);

    auto number = [](std::optional<qint64> value) { return value ? QString::number(*value) : QStringLiteral("-"); };
    QString actual;
    // reading picks the getter to check; any name not listed here falls through to FirstLaunch.
    if (reading == QLatin1String("X"))
        actual = number(settings.WindowLeft());
    else if (reading == QLatin1String("H"))
        actual = number(settings.WindowHeight());
    else if (reading == QLatin1String("SPp"))
        actual = QString::number(settings.ProScroll());
    else if (reading == QLatin1String("SPc"))
        actual = QString::number(settings.ConScroll());
    else if (reading == QLatin1String("Decision"))
        actual = QString::number(settings.DecisionIndex());
    else if (reading == QLatin1String("ConfirmDeletes"))
        actual = QString::number(settings.ConfirmDeletes());
    else if (reading == QLatin1String("RatingSound"))
        actual = QString::number(settings.RatingSound());
    else
        actual = QString::number(settings.FirstLaunch());
    QCOMPARE(actual, expected);
}

void TestSettings::defaultsOnAFirstRun()
{
    Settings settings;
    settings.Load(mPath);
    QVERIFY(!settings.Exists());
    // StoreDefaults writes the full file shown below, and the same object's getters return the
    // written values without a new Load.
    QVERIFY(settings.StoreDefaults());
    QVERIFY(settings.Exists());
    QCOMPARE(ReadFile(mPath), QByteArray("X=-1\nY=-1\nW=451\nH=400\nSPc=-1\nSPp=-1\nProIdx=-1\nConIdx=-1\n"
                                         "Decision=0\nConfirmDeletes=True\nRatingSound=True\nFirstLaunch=True\n"));
    QVERIFY(settings.FirstLaunch());
    QCOMPARE(settings.WindowWidth(), std::optional<qint64>(451));
}

void TestSettings::windowSavedTogether_data()
{
    QTest::addColumn<QByteArray>("before");  // "<missing>": no file
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("no file") << QByteArray("<missing>")
                             << QByteArray("X=30\nY=40\nW=500\nH=450\nSPc=0\nSPp=4\nProIdx=2\nConIdx=-1\nDecision=1\n");
    // Keys already in the file are replaced in place and missing ones are appended in
    // StoreWindow's order. Every other line is written back as key and value, so "Other=a=b"
    // returns as "Other=a".
    QTest::newRow("values replaced in place, others kept")
        << QByteArray("FirstLaunch=False\nDecision=0\nX=1\nOther=a=b\n")
        << QByteArray("FirstLaunch=False\nDecision=1\nX=30\nOther=a\nY=40\nW=500\nH=450\nSPc=0\nSPp=4\n"
                      "ProIdx=2\nConIdx=-1\n");
}

void TestSettings::windowSavedTogether()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    if (before != "<missing>")
        WriteFile(mPath, before);
    Settings settings;
    settings.Load(mPath);

    QVERIFY(settings.StoreWindow(SavedWindow()));

    QCOMPARE(ReadFile(mPath), after);
    QCOMPARE(settings.WindowLeft(), std::optional<qint64>(30));
    QCOMPARE(settings.DecisionIndex(), qint64(1));
    // Nothing is left beside the file.
    QCOMPARE(QDir(mTemp.path()).entryList({QStringLiteral("windowSavedTogether*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("windowSavedTogether.prefs")});
}

void TestSettings::optionsAndFirstLaunch()
{
    WriteFile(mPath, "ConfirmDeletes=True\nRatingSound=True\nFirstLaunch=True\n");
    Settings settings;
    settings.Load(mPath);
    // Both stores change existing lines in place and update what this same object returns.
    QVERIFY(settings.StoreOptions(false, false));
    QVERIFY(settings.StoreFirstLaunch(false));
    QCOMPARE(ReadFile(mPath), QByteArray("ConfirmDeletes=False\nRatingSound=False\nFirstLaunch=False\n"));
    QVERIFY(!settings.ConfirmDeletes());
    QVERIFY(!settings.RatingSound());
    QVERIFY(!settings.FirstLaunch());
    QVERIFY(settings.StoreOptions(true, true));
    QVERIFY(settings.ConfirmDeletes() && settings.RatingSound());
}

void TestSettings::linesWithoutEqualsStayInPlace_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // Lines without "=", empty ones included, are written back unchanged at their places. Keys the
    // file lacked are appended in the order the three stores run.
    QTest::newRow("a stray word") << QByteArray("X=5\njunk\nConfirmDeletes=True\n")
                                  << QByteArray("X=30\njunk\nConfirmDeletes=False\nY=40\nW=500\nH=450\nSPc=0\n"
                                                "SPp=4\nProIdx=2\nConIdx=-1\nDecision=1\nRatingSound=False\n"
                                                "FirstLaunch=False\n");
    QTest::newRow("empty lines") << QByteArray("\nX=5\n\n\nFirstLaunch=True\n")
                                 << QByteArray("\nX=30\n\n\nFirstLaunch=False\nY=40\nW=500\nH=450\nSPc=0\nSPp=4\n"
                                               "ProIdx=2\nConIdx=-1\nDecision=1\nConfirmDeletes=False\n"
                                               "RatingSound=False\n");
}

// A hand-edited file: the window, the options and the first-launch flag are
// stored around the lines that hold no "=", which keep their places.
void TestSettings::linesWithoutEqualsStayInPlace()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    WriteFile(mPath, before);
    Settings settings;
    settings.Load(mPath);
    QCOMPARE(settings.WindowLeft(), std::optional<qint64>(5));

    QVERIFY(settings.StoreWindow(SavedWindow()));
    QVERIFY(settings.StoreOptions(false, false));
    QVERIFY(settings.StoreFirstLaunch(false));

    QCOMPARE(ReadFile(mPath), after);
    Settings reread;
    reread.Load(mPath);
    // The object that stored and a fresh Load must read the same values, so memory and file agree.
    for (const Settings* read : {&settings, &reread}) {
        QCOMPARE(read->WindowLeft(), std::optional<qint64>(30));
        QCOMPARE(read->WindowHeight(), std::optional<qint64>(450));
        QCOMPARE(read->DecisionIndex(), qint64(1));
        QVERIFY(!read->ConfirmDeletes());
        QVERIFY(!read->RatingSound());
        QVERIFY(!read->FirstLaunch());
    }
}

void TestSettings::refusedWriteKeepsEverything_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("a folder in the file's place") << "folder";
    QTest::newRow("no folder at all") << "no folder";
}

void TestSettings::refusedWriteKeepsEverything()
{
    QFETCH(QString, obstacle);
    QString path = mPath;
    // A folder standing at the path, or an empty path, makes every store fail.
    if (obstacle == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else
        path.clear();
    const QByteArray before = ReadFile(path);
    Settings settings;
    settings.Load(path);
    const QString x = settings.Value(QStringLiteral("X"));

    // A refused Store returns false and leaves the loaded value of X as it was.
    QVERIFY(!settings.Store(QStringLiteral("X"), QStringLiteral("7")));
    QVERIFY(!settings.StoreDefaults());

    QCOMPARE(settings.Value(QStringLiteral("X")), x);
    QCOMPARE(ReadFile(path), before);
    // A folder at the path makes Exists true, while an empty path does not.
    QCOMPARE(settings.Exists(), obstacle != QLatin1String("no folder"));
}

void TestSettings::failedWriteKeepsEverything()
{
    QByteArray before;
    // Forty lines make the file far longer than the 64-byte limit, so writing the whole file
    // cannot succeed while the limit holds.
    for (int i = 0; i < 40; ++i)
        before += "Key" + QByteArray::number(i) + "=" + QByteArray::number(i * 1000) + "\n";
    WriteFile(mPath, before);
    Settings settings;
    settings.Load(mPath);

    // Every write past the first 64 bytes of a file fails while the limit holds.
    bool stored = true;
    {
        // The limit holds only inside this block, so the later Store runs without it. QVERIFY on
        // IsSet fails the test if the limit was not applied.
        testsupport::ScopedFileSizeLimit limit(64);
        QVERIFY(limit.IsSet());
        stored = settings.Store(QStringLiteral("Key5"), QStringLiteral("changed"));
    }

    QVERIFY(!stored);
    // After the failed write, both the loaded value and every byte of the file are unchanged. The
    // same Store then succeeds once the limit is gone.
    QCOMPARE(settings.Value(QStringLiteral("Key5")), QStringLiteral("5000"));
    QCOMPARE(ReadFile(mPath), before);

    QVERIFY(settings.Store(QStringLiteral("Key5"), QStringLiteral("changed")));
    QCOMPARE(settings.Value(QStringLiteral("Key5")), QStringLiteral("changed"));
}

void TestSettings::valueWithALineBreakReadsAsTheFileWould()
{
    Settings settings;
    settings.Load(mPath);
    // The stored value holds a line break, so the object that stored must read keys a and b just
    // as a fresh Load of the written file does, b giving "2".
    QVERIFY(settings.Store(QStringLiteral("a"), QStringLiteral("1\nb=2")));
    Settings reread;
    reread.Load(mPath);
    for (const char* key : {"a", "b"})
        QCOMPARE(settings.Value(QString::fromLatin1(key)), reread.Value(QString::fromLatin1(key)));
    QCOMPARE(settings.Value(QStringLiteral("b")), QStringLiteral("2"));
}

QTEST_APPLESS_MAIN(TestSettings)
#include "tst_settings.moc"
