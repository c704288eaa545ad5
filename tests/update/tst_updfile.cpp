// The update description file, file names taken from addresses, and the
// small computations of the update checker.
#include "update/UpdFile.h"
#include "update/UpdateFiles.h"
#include "update/versioncheck.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Each pair of slots follows the QtTest data-driven pattern: the _data slot fills a table of named
// rows, and the matching slot runs once per row, taking its columns back with QFETCH.
class UpdFileTest : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void parseFileThatCannotBeRead();
    void safeFileName_data();
    void safeFileName();
    void privateFolder();
    void createForWritingRefusesLinksAndFolders();
    void prettyBytes_data();
    void prettyBytes();
    void progressPercent_data();
    void progressPercent();
    void versionComparison_data();
    void versionComparison();
};

// Copying the whole range lets a single QCOMPARE check every slot at once. It only passes when
// info yields exactly as many entries as the expected list, which is nine.
static QStringList slots9(const UpdInfo& info)
{
    return QStringList(info.begin(), info.end());
}

// NAME, VERSION, URL, REQUIRE CONFIRM, CONFIRM TITLE, CONFIRM MESSAGE,
// FILETYPE, CHECKMD5, MD5SUM
static QStringList expect(std::initializer_list<std::pair<int, QString>> values)
{
    // Nine slots start out empty, and only the given indices are filled, in the order of the
    // comment above. For example, expect({{0, "x"}}) gives "x" followed by eight empty entries.
    QStringList s(9);
    for (const auto& [slot, value] : values)
        s[slot] = value;
    return s;
}

void UpdFileTest::parse_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QStringList>("values");

    QTest::newRow("empty file") << QByteArray() << true << expect({});
    QTest::newRow("all nine keys")
        << QByteArray("NAME=Trevalune\nVERSION=1.06\nURL=http://h/T.zip\nREQUIRE CONFIRM=yes\n"
                      "CONFIRM TITLE=T\nCONFIRM MESSAGE=M\nFILETYPE=zip\nCHECKMD5=yes\nMD5SUM=abc\n")
        << true
        << QStringList{"Trevalune", "1.06", "http://h/T.zip", "true", "T", "M", "zip", "yes", "abc"};
    // Only a "//" at the very start of a line marks a comment. An indented "//" followed by "=" is
    // read as a key and makes parse return false. Without "=" the line is skipped, like any other
    // line that has no "=".
    QTest::newRow("comment ignored, even with =") << QByteArray("// VERSION=9\nNAME=x") << true
                                                  << expect({{0, "x"}});
    QTest::newRow("indented // with = is a bad key") << QByteArray(" // VERSION=9\nNAME=x") << false
                                                     << expect({{0, "x"}});
    QTest::newRow("indented // without = ignored") << QByteArray(" // note\nNAME=x") << true << expect({{0, "x"}});
    // A key that repeats keeps its first value, so "1.2" never replaces "1.1".
    QTest::newRow("first of repeated key wins") << QByteArray("VERSION=1.1\nNAME=a\nVERSION=1.2") << true
                                                << expect({{0, "a"}, {1, "1.1"}});
    QTest::newRow("invalid key on last line") << QByteArray("NAME=x\nVERSION=1\nBOGUS=1") << false << expect({});
    QTest::newRow("invalid key on first line") << QByteArray("BOGUS=1\nNAME=x") << false << expect({{0, "x"}});
    QTest::newRow("empty key") << QByteArray("=x\nNAME=y") << false << expect({{0, "y"}});
    QTest::newRow("key without = ignored") << QByteArray("VERSION\nNAME=x") << true << expect({{0, "x"}});
    QTest::newRow("key with empty value") << QByteArray("VERSION=\nNAME=x") << true << expect({{0, "x"}});
    QTest::newRow("value cut at second =") << QByteArray("URL = http://h/f.zip?a=b=c") << true
                                           << expect({{2, "http://h/f.zip?a"}});
    QTest::newRow("lower-case key, blanks trimmed") << QByteArray("  name \t=  My App  ") << true
                                                    << expect({{0, "My App"}});
    // REQUIRE CONFIRM is stored as "true" only when its trimmed value equals "yes" in any letter
    // case. Any other value, including an empty one, is stored as "false". CHECKMD5, by contrast,
    // keeps its text exactly as written.
    QTest::newRow("require confirm yes in any case") << QByteArray("require confirm =  yEs ") << true
                                                     << expect({{3, "true"}});
    QTest::newRow("require confirm other value") << QByteArray("REQUIRE CONFIRM=no") << true
                                                 << expect({{3, "false"}});
    QTest::newRow("require confirm empty value") << QByteArray("REQUIRE CONFIRM=") << true
                                                 << expect({{3, "false"}});
    // This key matches only with exactly one space between its two words.
    QTest::newRow("require confirm without inner space") << QByteArray("REQUIRECONFIRM=yes") << false
                                                         << expect({});
    QTest::newRow("require confirm with two spaces") << QByteArray("REQUIRE  CONFIRM=yes") << false
                                                     << expect({});
    QTest::newRow("checkmd5 kept as written") << QByteArray("CHECKMD5=yes") << true << expect({{7, "yes"}});
    // A leading UTF-8 byte-order mark is not part of the first key, and CR, LF and CR LF all end a
    // line.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFNAME=x\nVERSION=2") << true
                                     << expect({{0, "x"}, {1, "2"}});
    QTest::newRow("CR LF and CR line ends") << QByteArray("NAME=x\r\nVERSION=2\rURL=u\r\n") << true
                                            << expect({{0, "x"}, {1, "2"}, {2, "u"}});
    QTest::newRow("UTF-8 value") << QByteArray("NAME=Tr\xC3\xA9valune") << true
                                 << expect({{0, QString::fromUtf8("Tr\xC3\xA9valune")}});
}

void UpdFileTest::parse()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, valid);
    QFETCH(QStringList, values);

    // A fresh UpdInfo for each row keeps one row's values out of the next row's comparison.
    UpdInfo info;
    QCOMPARE(UpdFile::parse(content, info), valid);
    QCOMPARE(slots9(info), values);
}

// parseFile returns an empty optional when the file cannot be read at all. That is kept apart from
// a false result, which means the file was read but held a bad key.
void UpdFileTest::parseFileThatCannotBeRead()
{
    QTemporaryDir dir;
    UpdInfo info;
    QVERIFY(!UpdFile::parseFile(dir.filePath("missing.upd"), info).has_value());

    // A folder in the file's place.
    QVERIFY(QDir(dir.path()).mkdir("folder.upd"));
    QVERIFY(!UpdFile::parseFile(dir.filePath("folder.upd"), info).has_value());

    // Too large to be a description.
    QFile big(dir.filePath("big.upd"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    big.write("NAME=x\n");
    // The file comes to MaximumSize plus seven bytes, just over the limit.
    big.write(QByteArray(UpdFile::MaximumSize, '\n'));
    big.close();
    QVERIFY(!UpdFile::parseFile(big.fileName(), info).has_value());
    // The oversized file is rejected before any parsing, so not even the NAME line at its start
    // reaches info.
    QCOMPARE(slots9(info), expect({}));

    QFile fine(dir.filePath("fine.upd"));
    QVERIFY(fine.open(QIODevice::WriteOnly));
    fine.write("NAME=x\n");
    fine.close();
    // The same info is reused here. A readable file gives the parse result wrapped in the
    // optional.
    QCOMPARE(UpdFile::parseFile(fine.fileName(), info), std::optional<bool>(true));
    QCOMPARE(info[UpdFile::Name], QStringLiteral("x"));
}

// The name comes from the last path segment after the query is dropped and percent escapes are
// decoded. Whatever could act as a path or clash with the description file falls back to
// fallbackFileName().
void UpdFileTest::safeFileName_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    const QString fallback = UpdateFiles::fallbackFileName();

    QTest::newRow("last segment") << "http://h/dl/Trevalune-1.06.zip" << "Trevalune-1.06.zip";
    QTest::newRow("closing slash") << "http://h/dl/pkg/" << "pkg";
    QTest::newRow("no slash at all") << "Trevalune.zip" << "Trevalune.zip";
    QTest::newRow("query left out") << "http://h/dl/T.zip?name=../x" << "T.zip";
    QTest::newRow("percent-decoded") << "http://h/dl/My%20App.zip" << "My App.zip";
    // Decoding comes before the checks, so "%2F" and "%2E%2E" cannot slip a separator or a parent
    // folder past them.
    QTest::newRow("encoded slashes") << "http://h/dl/..%2F..%2Fescape.zip" << fallback;
    QTest::newRow("encoded dot-dot") << "http://h/dl/%2E%2E" << fallback;
    QTest::newRow("dot") << "http://h/dl/./" << fallback;
    QTest::newRow("backslash") << "http://h/dl/a%5Cb.zip" << fallback;
    QTest::newRow("NUL") << "http://h/dl/a%00b.zip" << fallback;
    QTest::newRow("line feed") << "http://h/dl/a%0Ab.zip" << fallback;
    // The description file's own name is refused in any letter case, so a download cannot
    // overwrite it.
    QTest::newRow("description file's name") << "http://h/dl/myapp.upd" << fallback;
    QTest::newRow("description file's name, upper case") << "http://h/dl/MYAPP.UPD" << fallback;
    QTest::newRow("host only") << "http://h/" << fallback;
    QTest::newRow("empty") << "" << fallback;
    // A segment of 300 characters is over the length limit.
    QTest::newRow("too long") << "http://h/" + QString(300, 'a') << fallback;
}

void UpdFileTest::safeFileName()
{
    QFETCH(QString, address);
    QFETCH(QString, name);
    QCOMPARE(UpdateFiles::safeFileName(address), name);
}

void UpdFileTest::privateFolder()
{
    const QString folder = UpdateFiles::privateFolder();
    QVERIFY(!folder.isEmpty());
    QVERIFY(folder.startsWith(QDir::tempPath()));
    // The mask 0x7777 keeps every QFile permission bit of the owner, user, group and other sets.
    // The folder must have read, write and execute for its owner only. On Unix, QFileInfo reports
    // the user bits alongside the owner bits.
    QCOMPARE(QFileInfo(folder).permissions() & 0x7777,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                 | QFile::ExeUser);
    QCOMPARE(UpdateFiles::descriptionFilePath(), folder + "/myapp.upd");

    // A folder left too open is made private again.
    QVERIFY(QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ReadOther | QFile::ExeOther));
    QCOMPARE(UpdateFiles::privateFolder(), folder);
    QVERIFY(!(QFile::permissions(folder) & QFile::ReadOther));

    // A symbolic link in the folder's place is refused.
    QVERIFY(QDir(folder).removeRecursively());
    QTemporaryDir elsewhere;
    QVERIFY(QFile::link(elsewhere.path(), folder));
    // While a link stands in the folder's place, both calls give an empty string instead of a path
    // into the link's target.
    QCOMPARE(UpdateFiles::privateFolder(), QString());
    QCOMPARE(UpdateFiles::descriptionFilePath(), QString());
    QVERIFY(QFile::remove(folder));
    // Once the link is removed, the folder is created again at the same path.
    QCOMPARE(UpdateFiles::privateFolder(), folder);
}

void UpdFileTest::createForWritingRefusesLinksAndFolders()
{
    QTemporaryDir dir;
    const QString victim = dir.filePath("victim");
    QFile v(victim);
    QVERIFY(v.open(QIODevice::WriteOnly));
    v.write("keep");
    v.close();

    QVERIFY(QFile::link(victim, dir.filePath("link")));
    // Opening through a link must fail and leave the target's content, "keep", as it was.
    QVERIFY(!UpdateFiles::createForWriting(dir.filePath("link")));
    QVERIFY(v.open(QIODevice::ReadOnly));
    QCOMPARE(v.readAll(), QByteArray("keep"));
    v.close();

    QVERIFY(QDir(dir.path()).mkdir("folder"));
    QVERIFY(!UpdateFiles::createForWriting(dir.filePath("folder")));
    // removeFile refuses a folder, and the folder must survive.
    QVERIFY(!UpdateFiles::removeFile(dir.filePath("folder")));
    QVERIFY(QFileInfo(dir.filePath("folder")).isDir());

    // An existing plain file is emptied.
    auto file = UpdateFiles::createForWriting(victim);
    QVERIFY(file);
    QCOMPARE(file->write("new"), 3);
    file->close();
    QVERIFY(v.open(QIODevice::ReadOnly));
    QCOMPARE(v.readAll(), QByteArray("new"));
}

void UpdFileTest::prettyBytes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // Amounts up to 500 KB are shown in KB and larger ones in MB, always with two decimals. For
    // example, 512000 is 500 × 1024 and gives "500.00KB". One byte more, 512001 / 1048576 ≈ 0.488,
    // gives "0.49MB".
    QTest::newRow("0") << qint64(0) << "0.00KB";
    QTest::newRow("1024") << qint64(1024) << "1.00KB";
    QTest::newRow("512000") << qint64(512000) << "500.00KB";
    QTest::newRow("512001") << qint64(512001) << "0.49MB";
    QTest::newRow("1048576") << qint64(1048576) << "1.00MB";
    // There is no larger unit, so 1 GiB is shown as 1024 MB with a group separator.
    QTest::newRow("1073741824") << qint64(1073741824) << "1,024.00MB";
}

void UpdFileTest::prettyBytes()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(versioncheck::prettyBytes(bytes), text);
}

void UpdFileTest::progressPercent_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("percent");
    QTest::newRow("a quarter") << qint64(512) << qint64(2048) << 25;
    QTest::newRow("truncated, not rounded") << qint64(2047) << qint64(2048) << 99;
    // The row expects 28, not 29. That follows from dividing first in floating point: 0.29 is
    // stored slightly low, so times 100 it comes just under 29, and truncation gives 28.
    QTest::newRow("quotient taken first") << qint64(29) << qint64(100) << 28;
    QTest::newRow("all") << qint64(2048) << qint64(2048) << 100;
    // A total of zero means the length is unknown, and the result is -1. A count above the total
    // is capped at 100.
    QTest::newRow("no length given") << qint64(100) << qint64(0) << -1;
    QTest::newRow("more than announced") << qint64(300) << qint64(200) << 100;
}

void UpdFileTest::progressPercent()
{
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(int, percent);
    QCOMPARE(versioncheck::progressPercent(received, total), percent);
}

void UpdFileTest::versionComparison_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<bool>("latest");
    // The minor number reads as at least two decimal digits, so 1 and 5 compare as 1.05 and 1 and
    // 10 as 1.10. In the same way, "1.1" beats 1.09.
    QTest::newRow("1.5 vs 1.05") << 1 << 5 << "1.05" << true;
    QTest::newRow("1.5 vs 1.06") << 1 << 5 << "1.06" << false;
    QTest::newRow("1.10 vs 1.09") << 1 << 10 << "1.09" << true;
    QTest::newRow("1.9 vs 1.1") << 1 << 9 << "1.1" << false;
    // Empty text, or text that does not start with a number, must come out no higher than 1.05.
    // The installed version then counts as latest.
    QTest::newRow("missing VERSION") << 1 << 5 << "" << true;
    QTest::newRow("VERSION not a number") << 1 << 5 << "v2.0" << true;
    QTest::newRow("text after the number") << 2 << 12 << "2.13 beta" << false;
    // A minor of 100 compares as 1.100, which is below 1.2.
    QTest::newRow("three-digit minor") << 1 << 100 << "1.2" << false;
    // A bare "3" equals 3.00, so 3.0 counts as latest.
    QTest::newRow("3.0 vs 3") << 3 << 0 << "3" << true;
}

void UpdFileTest::versionComparison()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, offered);
    QFETCH(bool, latest);
    QCOMPARE(versioncheck::versionNumber(major, minor) >= versioncheck::leadingNumber(offered), latest);
}

// This runs the tests with a non-GUI application object. The moc include that follows is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(UpdFileTest)
#include "tst_updfile.moc"
