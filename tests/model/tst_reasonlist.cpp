/*
 * Tests ReasonList, which keeps one side's reasons as two line-separated columns, one of texts and
 * one of ratings, paired line by line, together with LineList, which counts, indexes and flattens
 * such columns. Cases write a line ending as "|" and a list of reasons as "text=rating;…", and the
 * helpers cols and reasons build the real forms before each check. Append, Replace, Delete and
 * Rewrite each rebuild both columns, which every test then compares.
 */
#include "model/LineList.h"
#include "model/ReasonList.h"

#include <QtTest>

namespace {

// Cases write the platform line ending as "|" to stay readable.
QString cols(QString text)
{
    // Every "|" becomes LineList::EndOfLine, so a case cannot hold a literal "|".
    return text.replace(QLatin1Char('|'), LineList::EndOfLine);
}

// Reasons written as "text=rating;text=rating".
QVector<Reason> reasons(const QString& written)
{
    QVector<Reason> list;
    // An empty string gives no reasons at all; splitting it would give one reason with an empty
    // text.
    if (written.isEmpty())
        return list;
    for (const QString& item : written.split(QLatin1Char(';'))) {
        // Only the first "=" splits an item, so the rating takes the rest and "C=" gives an empty
        // rating.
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
    void deleteReasons_data();
    void deleteReasons();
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

    // Read follows the text column: a missing rating reads as empty, ratings past the last text
    // are dropped, and an empty line between two endings is a reason with an empty text. Entries
    // keep their blanks.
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
    // Count on the text column matches the number of reasons Read returns, the empty entry of
    // "A||B" included.
    QCOMPARE(LineList::Count(cols(texts)), int(reasons(expected).size()));
}

void TestReasonList::entryBeyondTheLast()
{
    // Entry counts from 1, and an index past the last entry, or any index into an empty column,
    // gives an empty string.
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
    // A reason stored without a rating (by another program) keeps none, and
    // the new one keeps its own.
    QTest::newRow("rating column empty") << "A" << "" << "B" << "8" << "A|B" << "|8";
    // Append puts the new rating on the line of its text: a short rating column is padded with
    // empty entries ("1|2" becomes "1|2||4"), and ratings beyond the old texts are cut off first.
    QTest::newRow("rating column short") << "A|B|C" << "1|2" << "D" << "4" << "A|B|C|D" << "1|2||4";
    QTest::newRow("extra ratings dropped") << "A" << "1|2" << "B" << "3" << "A|B" << "1|3";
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

    // Replace takes one entry matching the stored text and rating out and appends the new reason
    // at the end, so even an unchanged reason moves last. An exact text match wins over a match
    // that ignores case; with no match, nothing is removed and the new reason is still appended.
    QTest::newRow("the only reason") << "A" << "4" << "A" << "4" << "B" << "6" << "B" << "6";
    QTest::newRow("first of three") << "A|B|C" << "1|2|3" << "A" << "1" << "X" << "9" << "B|C|X" << "2|3|9";
    QTest::newRow("last of three") << "A|B|C" << "1|2|3" << "C" << "3" << "C" << "7" << "A|B|C" << "1|2|7";
    QTest::newRow("unchanged moves to the end") << "A|B" << "1|2" << "A" << "1" << "A" << "1" << "B|A" << "2|1";
    QTest::newRow("rating only moves to the end") << "A|B" << "1|2" << "A" << "1" << "A" << "5" << "B|A" << "2|5";
    QTest::newRow("found ignoring case") << "Cheap|Dear" << "4|5" << "cheap" << "4" << "cheap" << "4" << "Dear|cheap" << "5|4";
    // With "Cheap" and "cheap" both rated 4, the exact "cheap" is removed whichever line it stands
    // on.
    QTest::newRow("exact match preferred, second") << "Cheap|cheap" << "4|4" << "cheap" << "4" << "cheaper" << "6" << "Cheap|cheaper" << "4|6";
    QTest::newRow("exact match preferred, first") << "cheap|Cheap" << "4|4" << "cheap" << "4" << "x" << "6" << "Cheap|x" << "4|6";
    // The exact "cheap" has rating 5, not the stored 4, so the case-blind "Cheap"=4 is removed
    // instead.
    QTest::newRow("exact text, other rating skipped") << "Cheap|cheap" << "4|5" << "cheap" << "4" << "x" << "6" << "cheap|x" << "5|6";
    QTest::newRow("one of identical entries") << "A|A|A" << "3|3|3" << "A" << "3" << "B" << "3" << "A|A|B" << "3|3|3";
    // Two case-blind matches and no exact one: only the first, "CHEAP", goes.
    QTest::newRow("case variants, only one") << "CHEAP|Cheap" << "4|4" << "cheap" << "4" << "x" << "1" << "Cheap|x" << "4|1";
    QTest::newRow("rating differs: no match") << "A" << "4" << "A" << "5" << "Z" << "7" << "A|Z" << "4|7";
    QTest::newRow("text differs: no match") << "A|B" << "1|2" << "Q" << "1" << "Z" << "7" << "A|B|Z" << "1|2|7";
    QTest::newRow("empty side") << "" << "" << "A" << "1" << "Z" << "7" << "Z" << "7";
    QTest::newRow("extra ratings dropped") << "A|B" << "1|2|3" << "A" << "1" << "C" << "4" << "B|C" << "2|4";
    // An unrated reason keeps its empty place in the rating column, so after B moves last the
    // ratings read "|6".
    QTest::newRow("an unrated reason kept first") << "A|B" << "|5" << "B" << "5" << "B" << "6" << "A|B" << "|6";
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

// The window lists the side (highest rating first) and the user deletes some
// of the listed reasons; meanwhile another program may have changed the side.
void TestReasonList::deleteReasons_data()
{
    // Delete writes the kept reasons in the window's order, each only if the stored columns still
    // hold that text with that rating, then appends every stored reason found in neither list, in
    // stored order.
    QTest::addColumn<QString>("texts");    // stored when the delete is written
    QTest::addColumn<QString>("ratings");
    QTest::addColumn<QString>("kept");     // in the window's order
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QString>("newTexts");
    QTest::addColumn<QString>("newRatings");

    // Nothing changed meanwhile: the kept reasons in the window's order.
    QTest::newRow("one of three") << "A|B|C" << "3|9|5" << "B=9;A=3" << "C=5" << "B|A" << "9|3";
    QTest::newRow("all of them") << "A|B|C" << "3|9|5" << "" << "B=9;C=5;A=3" << "" << "";
    QTest::newRow("nothing deleted") << "A|B|C" << "3|9|5" << "B=9;C=5;A=3" << "" << "B|C|A" << "9|5|3";
    // The rating column shorter than the text column.
    QTest::newRow("unrated kept after a rated one") << "A|B|C" << "9" << "A=9;C=" << "B=" << "A|C" << "9|";
    QTest::newRow("only unrated left") << "A|B|C" << "9" << "B=;C=" << "A=9" << "B|C" << "";
    QTest::newRow("extra ratings dropped") << "A|B" << "1|2|3" << "B=2" << "A=1" << "B" << "2";

    // Another program appended reasons: they stay, after the kept ones.
    QTest::newRow("appended") << "alpha|beta|external" << "5|6|9" << "alpha=5" << "beta=6" << "alpha|external" << "5|9";
    QTest::newRow("two appended, in stored order")
        << "A|B|C|Y|X" << "3|9|5|1|8" << "B=9;A=3" << "C=5" << "B|A|Y|X" << "9|3|1|8";
    QTest::newRow("appended after an unrated kept one") << "A|B|X" << "|4|9" << "A=" << "B=4" << "A|X" << "|9";
    // Another program took reasons out: they stay out.
    QTest::newRow("a kept one taken out") << "A|B" << "3|9" << "B=9;C=5" << "A=3" << "B" << "9";
    QTest::newRow("the deleted one taken out") << "A|B" << "3|9" << "B=9;A=3" << "C=5" << "B|A" << "9|3";
    QTest::newRow("all taken out") << "" << "" << "B=9" << "A=3" << "" << "";
    // Another program rated a reason anew: a reason with another rating.
    QTest::newRow("a kept one rated anew") << "A|B|C" << "3|4|5" << "B=9;A=3" << "C=5" << "A|B" << "3|4";
    QTest::newRow("the deleted one rated anew") << "A|B|C" << "3|9|7" << "B=9;A=3" << "C=5" << "B|A|C" << "9|3|7";

    // Identical entries count one by one.
    QTest::newRow("one of two copies") << "A|B|A" << "5|3|5" << "A=5;B=3" << "A=5" << "A|B" << "5|3";
    QTest::newRow("both copies") << "A|A|B" << "5|5|3" << "B=3" << "A=5;A=5" << "B" << "3";
    // B=6 is stored twice but deleted once, so the second copy is kept as a reason in neither
    // list.
    QTest::newRow("a copy of the deleted one appended")
        << "A|B|B" << "5|6|6" << "A=5" << "B=6" << "A|B" << "5|6";
    QTest::newRow("a copy deleted here and one taken out there") << "A|B" << "5|3" << "A=5;B=3" << "A=5" << "B" << "3";
    QTest::newRow("same text, other rating is another reason")
        << "A|A" << "5|7" << "A=7" << "A=5" << "A" << "7";
    // Delete matches letter case exactly, unlike Replace.
    QTest::newRow("letter case counts") << "a|A" << "5|5" << "a=5" << "A=5" << "a" << "5";
}

void TestReasonList::deleteReasons()
{
    QFETCH(QString, texts);
    QFETCH(QString, ratings);
    QFETCH(QString, kept);
    QFETCH(QString, deleted);
    QFETCH(QString, newTexts);
    QFETCH(QString, newRatings);

    ReasonList side(cols(texts), cols(ratings));
    side.Delete(reasons(kept), reasons(deleted));
    QCOMPARE(side.Texts(), cols(newTexts));
    QCOMPARE(side.Ratings(), cols(newRatings));
}

void TestReasonList::rewrite_data()
{
    QTest::addColumn<QString>("reasons");
    QTest::addColumn<QString>("texts");
    QTest::addColumn<QString>("ratings");

    // Rewrite writes the reasons in the given order and joins their ratings line by line, empty
    // ones included. The exception is when every rating is empty, which leaves the rating column
    // empty. An empty first text shows as a leading line ending.
    QTest::newRow("nothing") << "" << "" << "";
    QTest::newRow("one") << "A=4" << "A" << "4";
    QTest::newRow("in the given order") << "B=9;C=5;A=3" << "B|C|A" << "9|5|3";
    QTest::newRow("empty ratings after the others") << "B=9;A=" << "B|A" << "9|";
    QTest::newRow("every rating empty") << "A=;B=" << "A|B" << "";
    QTest::newRow("empty rating before a rated one") << "A=;B=0" << "A|B" << "|0";
    QTest::newRow("empty text first") << "=4;B=2" << "|B" << "4|2";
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

    // SingleLine trims blanks at both ends and turns each line break character into a space. CR
    // and LF count apart, so "\r\n" becomes two spaces, and breaks at the ends go with the trimmed
    // blanks.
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
    // Count gives 0 for an empty column and 1 for any single line, so a stored line never splits
    // into two reasons.
    QCOMPARE(LineList::Count(line), line.isEmpty() ? 0 : 1);
}

QTEST_APPLESS_MAIN(TestReasonList)
#include "tst_reasonlist.moc"
