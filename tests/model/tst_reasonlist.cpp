#include "model/LineList.h"
#include "model/ReasonList.h"

#include <QtTest>

namespace {

// Cases write the platform line ending as "|" to stay readable.
QString cols(QString text)
{
    return text.replace(QLatin1Char('|'), LineList::EndOfLine);
}

// Reasons written as "text=rating;text=rating".
QVector<Reason> reasons(const QString& written)
{
    QVector<Reason> list;
    if (written.isEmpty())
        return list;
    for (const QString& item : written.split(QLatin1Char(';'))) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        list.append({item.left(eq), Rating(item.mid(eq + 1))});
    }
    return list;
}

}  // namespace

class TestReasonList : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void entryBeyondTheLast();
    void append_data();
    void append();
    void replace_data();
    void replace();
    void rewrite_data();
    void rewrite();
    void singleLine_data();
    void singleLine();
};

void TestReasonList::read_data()
{
    QTest::addColumn<QString>("texts");
    QTest::addColumn<QString>("ratings");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty side") << "" << "" << "";
    QTest::newRow("sample decision") << "They are yummy" << "9" << "They are yummy=9";
    QTest::newRow("three") << "A|B|C" << "3|9|5" << "A=3;B=9;C=5";
    QTest::newRow("fewer ratings than texts") << "A|B|C" << "4|5" << "A=4;B=5;C=";
    QTest::newRow("more ratings than texts") << "A" << "4|5|6" << "A=4";
    QTest::newRow("two line endings in a row") << "A||B" << "1|2|3" << "A=1;=2;B=3";
    QTest::newRow("entries are not trimmed") << " A |B " << "1|2" << " A =1;B =2";
}

void TestReasonList::read()
{
    QFETCH(QString, texts);
    QFETCH(QString, ratings);
    QFETCH(QString, expected);
    QCOMPARE(ReasonList(cols(texts), cols(ratings)).Read(), reasons(expected));
    QCOMPARE(LineList::Count(cols(texts)), int(reasons(expected).size()));
}

void TestReasonList::entryBeyondTheLast()
{
    QCOMPARE(LineList::Entry(cols("A|B"), 2), QStringLiteral("B"));
    QCOMPARE(LineList::Entry(cols("A|B"), 3), QString());
    QCOMPARE(LineList::Entry(QString(), 1), QString());
}

void TestReasonList::append_data()
{
    QTest::addColumn<QString>("texts");
    QTest::addColumn<QString>("ratings");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rating");
    QTest::addColumn<QString>("newTexts");
    QTest::addColumn<QString>("newRatings");

    QTest::newRow("to an empty side") << "" << "" << "A" << "4" << "A" << "4";
    QTest::newRow("a second reason") << "A" << "4" << "B" << "8" << "A|B" << "4|8";
    QTest::newRow("a fourth reason") << "A|B|C" << "1|2|3" << "D" << "10" << "A|B|C|D" << "1|2|3|10";
    // Each column is extended on its own.
    QTest::newRow("rating column empty") << "A" << "" << "B" << "8" << "A|B" << "8";
}

void TestReasonList::append()
{
    QFETCH(QString, texts);
    QFETCH(QString, ratings);
    QFETCH(QString, text);
    QFETCH(QString, rating);
    QFETCH(QString, newTexts);
    QFETCH(QString, newRatings);

    ReasonList side(cols(texts), cols(ratings));
    side.Append(text, rating);
    QCOMPARE(side.Texts(), cols(newTexts));
    QCOMPARE(side.Ratings(), cols(newRatings));
}

void TestReasonList::replace_data()
{
    QTest::addColumn<QString>("texts");
    QTest::addColumn<QString>("ratings");
    QTest::addColumn<QString>("storedText");
    QTest::addColumn<QString>("storedRating");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rating");
    QTest::addColumn<QString>("newTexts");
    QTest::addColumn<QString>("newRatings");

    QTest::newRow("the only reason") << "A" << "4" << "A" << "4" << "B" << "6" << "B" << "6";
    QTest::newRow("first of three") << "A|B|C" << "1|2|3" << "A" << "1" << "X" << "9" << "B|C|X" << "2|3|9";
    QTest::newRow("last of three") << "A|B|C" << "1|2|3" << "C" << "3" << "C" << "7" << "A|B|C" << "1|2|7";
    QTest::newRow("unchanged moves to the end") << "A|B" << "1|2" << "A" << "1" << "A" << "1" << "B|A" << "2|1";
    QTest::newRow("rating only moves to the end") << "A|B" << "1|2" << "A" << "1" << "A" << "5" << "B|A" << "2|5";
    QTest::newRow("found ignoring case") << "Cheap|Dear" << "4|5" << "cheap" << "4" << "cheap" << "4" << "Dear|cheap" << "5|4";
    QTest::newRow("exact match preferred, second") << "Cheap|cheap" << "4|4" << "cheap" << "4" << "cheaper" << "6" << "Cheap|cheaper" << "4|6";
    QTest::newRow("exact match preferred, first") << "cheap|Cheap" << "4|4" << "cheap" << "4" << "x" << "6" << "Cheap|x" << "4|6";
    QTest::newRow("exact text, other rating skipped") << "Cheap|cheap" << "4|5" << "cheap" << "4" << "x" << "6" << "cheap|x" << "5|6";
    QTest::newRow("one of identical entries") << "A|A|A" << "3|3|3" << "A" << "3" << "B" << "3" << "A|A|B" << "3|3|3";
    QTest::newRow("case variants, only one") << "CHEAP|Cheap" << "4|4" << "cheap" << "4" << "x" << "1" << "Cheap|x" << "4|1";
    QTest::newRow("rating differs: no match") << "A" << "4" << "A" << "5" << "Z" << "7" << "A|Z" << "4|7";
    QTest::newRow("text differs: no match") << "A|B" << "1|2" << "Q" << "1" << "Z" << "7" << "A|B|Z" << "1|2|7";
    QTest::newRow("empty side") << "" << "" << "A" << "1" << "Z" << "7" << "Z" << "7";
    QTest::newRow("extra ratings dropped") << "A|B" << "1|2|3" << "A" << "1" << "C" << "4" << "B|C" << "2|4";
}

void TestReasonList::replace()
{
    QFETCH(QString, texts);
    QFETCH(QString, ratings);
    QFETCH(QString, storedText);
    QFETCH(QString, storedRating);
    QFETCH(QString, text);
    QFETCH(QString, rating);
    QFETCH(QString, newTexts);
    QFETCH(QString, newRatings);

    ReasonList side(cols(texts), cols(ratings));
    side.Replace(storedText, storedRating, text, rating);
    QCOMPARE(side.Texts(), cols(newTexts));
    QCOMPARE(side.Ratings(), cols(newRatings));
}

void TestReasonList::rewrite_data()
{
    QTest::addColumn<QString>("reasons");
    QTest::addColumn<QString>("texts");
    QTest::addColumn<QString>("ratings");

    QTest::newRow("nothing") << "" << "" << "";
    QTest::newRow("one") << "A=4" << "A" << "4";
    QTest::newRow("in the given order") << "B=9;C=5;A=3" << "B|C|A" << "9|5|3";
    QTest::newRow("empty ratings after the others") << "B=9;A=" << "B|A" << "9|";
    QTest::newRow("every rating empty") << "A=;B=" << "A|B" << "";
}

void TestReasonList::rewrite()
{
    QFETCH(QString, reasons);
    QFETCH(QString, texts);
    QFETCH(QString, ratings);

    const ReasonList side = ReasonList::Rewrite(::reasons(reasons));
    QCOMPARE(side.Texts(), cols(texts));
    QCOMPARE(side.Ratings(), cols(ratings));
}

void TestReasonList::singleLine_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");

    QTest::newRow("plain") << "Cheap" << "Cheap";
    QTest::newRow("blanks around") << "  Cheap \t" << "Cheap";
    QTest::newRow("blanks only") << "   " << "";
    QTest::newRow("LF inside") << "Cheap\nfast" << "Cheap fast";
    QTest::newRow("CR inside") << "Cheap\rfast" << "Cheap fast";
    QTest::newRow("CR LF inside") << "Cheap\r\nfast" << "Cheap  fast";
    QTest::newRow("line separator") << QString::fromUtf16(u"Cheap\u2028fast") << "Cheap fast";
    QTest::newRow("paragraph separator") << QString::fromUtf16(u"Cheap\u2029fast") << "Cheap fast";
    QTest::newRow("line ending at the end") << "Cheap\n" << "Cheap";
    QTest::newRow("line endings only") << "\r\n\n" << "";
}

void TestReasonList::singleLine()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    const QString line = LineList::SingleLine(typed);
    QCOMPARE(line, stored);
    QCOMPARE(LineList::Count(line), line.isEmpty() ? 0 : 1);
}

QTEST_APPLESS_MAIN(TestReasonList)
#include "tst_reasonlist.moc"
