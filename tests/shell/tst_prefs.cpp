// The preference file: its name, its lines, reading and rewriting.

#include "shell/AppEnvironment.h"
#include "shell/SupPrefs.h"
#include "support/FileBytes.h"
#include "support/ScopedFileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtTest>

namespace {

// Every path these tests check is built under this writable data folder, so clearing the maker's
// folder inside it is enough to start each test without a preference file.
QString DataRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// The preference file expected while the executable name is "tool": the maker's and product's
// folders under the data root, then the base name that PrefFileBaseName derives, with ".prefs".
QString PrefPath()
{
    return DataRoot() + QStringLiteral("/Halvorn/Trevalune/tool.prefs");
}

using testsupport::ReadFile;
using testsupport::WriteFile;

}  // namespace

class TestPrefs : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fileNameFromExecutable_data();
    void fileNameFromExecutable();
    void firstRunWritesTwelveLinesInOrder();
    void setPref_data();
    void setPref();
    void getPref_data();
    void getPref();
    void noDataFolder();
    void prefFileIsAFolder();
    void failingRewriteKeepsOldFile();
};

// The maker's path is removed both as a folder and as a plain file, because noDataFolder leaves a
// file there. Setting the name "tool" makes every test that does not set its own name write to
// PrefPath().
void TestPrefs::init()
{
    QDir(DataRoot() + QStringLiteral("/Halvorn")).removeRecursively();
    QFile::remove(DataRoot() + QStringLiteral("/Halvorn"));
    AppEnvironment::setExecutableFileName(QStringLiteral("tool"));
}

// Clears the executable name a test may have set, so it does not carry over into the next test.
void TestPrefs::cleanup()
{
    AppEnvironment::reset();
}

// Only ".exe", ".EXE" and ".Debug" are stripped, even from the middle of the name: "to.exeol"
// loses ".exe" and gives "tool", and "tool.EXE.exe.Debug" loses all three. Any other extension
// stays, so "tool.bin" gives "tool.bin.prefs".
void TestPrefs::fileNameFromExecutable_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "tool" << "tool.prefs";
    QTest::newRow(".exe") << "tool.exe" << "tool.prefs";
    QTest::newRow(".EXE") << "tool.EXE" << "tool.prefs";
    QTest::newRow(".Debug") << "tool.Debug" << "tool.prefs";
    QTest::newRow("inside the name") << "to.exeol" << "tool.prefs";
    QTest::newRow("all three") << "tool.EXE.exe.Debug" << "tool.prefs";
    QTest::newRow("other extension") << "tool.bin" << "tool.bin.prefs";
}

void TestPrefs::fileNameFromExecutable()
{
    QFETCH(QString, executable);
    QFETCH(QString, expected);
    QCOMPARE(SupPrefs::PrefFileBaseName(executable), expected);

    AppEnvironment::setExecutableFileName(executable);
    // The file name stays empty until a preference is written. The SetPref that follows fills it
    // in with the path in native separators.
    QCOMPARE(SupPrefs::PrefFileName(), QString());
    SupPrefs::SetPref(QStringLiteral("X"), QStringLiteral("1"));
    const QString path = DataRoot() + QStringLiteral("/Halvorn/Trevalune/") + expected;
    QCOMPARE(SupPrefs::PrefFileName(), QDir::toNativeSeparators(path));
    // The first write creates the file with a single "key=value" line ending in "\n".
    QCOMPARE(ReadFile(path), QByteArray("X=1\n"));
}

// On a first run each key is new, so each SetPref appends a line and the file keeps the order the
// keys were set in. Setting an existing key later rewrites only its own line, so FirstLaunch stays
// last.
void TestPrefs::firstRunWritesTwelveLinesInOrder()
{
    QCOMPARE(SupPrefs::PrefFileName(), QString());
    const QList<QPair<const char*, const char*>> defaults{
        {"X", "-1"},       {"Y", "-1"},      {"W", "451"},          {"H", "400"},
        {"SPc", "-1"},     {"SPp", "-1"},    {"ProIdx", "-1"},      {"ConIdx", "-1"},
        {"Decision", "0"}, {"ConfirmDeletes", "True"}, {"RatingSound", "True"}, {"FirstLaunch", "True"}};
    for (const auto& [key, value] : defaults)
        SupPrefs::SetPref(QString::fromLatin1(key), QString::fromLatin1(value));

    QCOMPARE(ReadFile(PrefPath()), QByteArray("X=-1\nY=-1\nW=451\nH=400\nSPc=-1\nSPp=-1\nProIdx=-1\nConIdx=-1\n"
                                              "Decision=0\nConfirmDeletes=True\nRatingSound=True\nFirstLaunch=True\n"));
    QCOMPARE(SupPrefs::PrefFileName(), QDir::toNativeSeparators(PrefPath()));
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("W")), QStringLiteral("451"));

    SupPrefs::SetPref(QStringLiteral("FirstLaunch"), QStringLiteral("False"));
    QVERIFY(ReadFile(PrefPath()).endsWith("RatingSound=True\nFirstLaunch=False\n"));
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("FirstLaunch")), QStringLiteral("False"));
}

void TestPrefs::setPref_data()
{
    // Rows with the marker start without a file. setPref still creates the folder, so that case
    // checks only the creation of the file.
    QTest::addColumn<QByteArray>("before");  // "<missing>" for no file
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("no file yet") << QByteArray("<missing>") << "k" << "v" << QByteArray("k=v\n");
    QTest::newRow("replace in place") << QByteArray("X=1\nY=2\nZ=3\n") << "Y" << "9" << QByteArray("X=1\nY=9\nZ=3\n");
    QTest::newRow("append") << QByteArray("X=1\n") << "W" << "5" << QByteArray("X=1\nW=5\n");
    // A line is split at each '=' and only the key and the first value field are written back, so
    // "a=b=c" comes out as "a=b".
    QTest::newRow("a=b=c is written back as a=b") << QByteArray("a=b=c\n") << "X" << "1" << QByteArray("a=b\nX=1\n");
    QTest::newRow("a= is written back") << QByteArray("a=\n") << "X" << "1" << QByteArray("a=\nX=1\n");
    // Only the first line with a matching key is replaced. Later duplicates are written back
    // unchanged.
    QTest::newRow("duplicate keys: first only") << QByteArray("k=1\nk=2\n") << "k" << "3" << QByteArray("k=3\nk=2\n");
    // Keys are compared exactly: neither " X" nor "XY" matches "X", so a new line is appended at
    // the end.
    QTest::newRow("keys are not trimmed") << QByteArray(" X=5\nXY=5\n") << "X" << "1"
                                          << QByteArray(" X=5\nXY=5\nX=1\n");
    // Every line is written back with "\n", including a last line that had none.
    QTest::newRow("no final line ending") << QByteArray("a=1") << "b" << "2" << QByteArray("a=1\nb=2\n");
    QTest::newRow("text without = stays in its place") << QByteArray("a=1\nnoequals\nb=2\n") << "b" << "3"
                                                       << QByteArray("a=1\nnoequals\nb=3\n");
    QTest::newRow("empty line stays in its place") << QByteArray("a=1\n\nb=2\n") << "c" << "3"
                                                   << QByteArray("a=1\n\nb=2\nc=3\n");
    // Lines without '=' keep their text and their place, even a blank-only line and the final
    // "end", which gains its "\n".
    QTest::newRow("lines without = first and last") << QByteArray("\njunk\na=1\n  \nend") << "a" << "2"
                                                    << QByteArray("\njunk\na=2\n  \nend\n");
    QTest::newRow("key equal to a line without =") << QByteArray("noequals\nb=2\n") << "noequals" << "v"
                                                   << QByteArray("noequals=v\nb=2\n");
    QTest::newRow("non-ASCII value") << QByteArray("a=1\n") << "a" << QString::fromUtf8("Zoë") << QByteArray("a=Zoë\n");
}

void TestPrefs::setPref()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    // The file is written as raw bytes, so the expected bytes in each row must match exactly.
    if (before != "<missing>")
        WriteFile(PrefPath(), before);
    else
        QVERIFY(QDir().mkpath(QFileInfo(PrefPath()).absolutePath()));

    QVERIFY(SupPrefs::SetPref(key, value));

    QCOMPARE(ReadFile(PrefPath()), after);
    // Reading back gives the same text, so a non-ASCII value survives as UTF-8 bytes in the file.
    QCOMPARE(SupPrefs::GetPref(key), value);
}

void TestPrefs::getPref_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("found") << QByteArray("X=1\nY=2\n") << "Y" << "2";
    // A missing key reads as an empty string, the same as a key written with an empty value.
    QTest::newRow("missing key") << QByteArray("X=1\n") << "Y" << "";
    QTest::newRow("second field of a=b=c") << QByteArray("a=b=c\n") << "a" << "b";
    QTest::newRow("a=") << QByteArray("a=\n") << "a" << "";
    QTest::newRow("first of two lines") << QByteArray("k=1\nk=2\n") << "k" << "1";
    QTest::newRow("untrimmed key does not match") << QByteArray(" X=5\nXY=5\n") << "X" << "";
    QTest::newRow("untrimmed key matches itself") << QByteArray(" X=5\n") << " X" << "5";
    QTest::newRow("value keeps blanks") << QByteArray("X= 5 \n") << "X" << " 5 ";
    QTest::newRow("past a line without =") << QByteArray("noequals\nb=2\n") << "b" << "2";
    QTest::newRow("key equal to a line without =") << QByteArray("noequals\nb=2\n") << "noequals" << "";
    QTest::newRow("past an empty line") << QByteArray("a=1\n\nb=2\n") << "b" << "2";
}

void TestPrefs::getPref()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    WriteFile(PrefPath(), content);
    QCOMPARE(SupPrefs::GetPref(key), expected);
}

// A plain file blocks the folder from being created. SetPref reports failure, nothing can be read,
// the file name stays empty and the blocking file is left as it was.
void TestPrefs::noDataFolder()
{
    // A file where the maker's folder should be: no data folder can be had.
    WriteFile(DataRoot() + QStringLiteral("/Halvorn"), "in the way");

    QVERIFY(!SupPrefs::SetPref(QStringLiteral("X"), QStringLiteral("1")));

    QCOMPARE(SupPrefs::GetPref(QStringLiteral("X")), QString());
    QCOMPARE(SupPrefs::PrefFileName(), QString());
    QCOMPARE(ReadFile(DataRoot() + QStringLiteral("/Halvorn")), QByteArray("in the way"));
}

// A folder stands at the preference file's own path. The write fails and the folder is left in
// place.
void TestPrefs::prefFileIsAFolder()
{
    QVERIFY(QDir().mkpath(PrefPath()));

    QVERIFY(!SupPrefs::SetPref(QStringLiteral("X"), QStringLiteral("1")));

    QCOMPARE(SupPrefs::GetPref(QStringLiteral("X")), QString());
    QVERIFY(QFileInfo(PrefPath()).isDir());
}

// Each of the 40 lines is at least 7 bytes ("Key0=0\n") and at most 12 ("Key39=39000\n"), 457
// bytes in all. That is far past the 64-byte limit, so any rewrite of the whole file must fail.
void TestPrefs::failingRewriteKeepsOldFile()
{
    QByteArray before;
    for (int i = 0; i < 40; ++i)
        before += "Key" + QByteArray::number(i) + "=" + QByteArray::number(i * 1000) + "\n";
    WriteFile(PrefPath(), before);

    // Every write past the first 64 bytes of a file fails while the limit holds.
    {
        testsupport::ScopedFileSizeLimit limit(64);
        // Without this check, a limit that could not be set would let the write succeed, and the
        // failure path would go untested.
        QVERIFY(limit.IsSet());
        QVERIFY(!SupPrefs::SetPref(QStringLiteral("Key5"), QStringLiteral("changed")));
    }

    QCOMPARE(ReadFile(PrefPath()), before);
    // The folder holds only the preference file, so the failed rewrite left no partial or extra
    // file beside it, hidden ones included.
    QCOMPARE(QDir(QFileInfo(PrefPath()).absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("tool.prefs")});

    // The same write succeeds once there is room.
    QVERIFY(SupPrefs::SetPref(QStringLiteral("Key5"), QStringLiteral("changed")));
    // The limit ended with its block, so this write fills the whole file and the changed value
    // reads back.
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("Key5")), QStringLiteral("changed"));
}

// No widgets are created here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestPrefs)

#include "tst_prefs.moc"
