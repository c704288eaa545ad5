// The result line's arithmetic: the sums of the two sides, the verdict and
// its margin, and the line's text.

#include "model/LineList.h"
#include "model/Rating.h"
#include "model/Verdict.h"

#include <QtTest>

namespace {

// Ratings written as their texts joined by "|".
QVector<Rating> Ratings(const QString& written, int count)
{
    // Builds count ratings from the texts between bars. Positions past the last text get an empty
    // rating, so a row may list fewer texts than reasons. With count 0 nothing is appended, even
    // though splitting an empty string yields one empty text.
    QVector<Rating> ratings;
    const QStringList texts = written.split(QLatin1Char('|'));
    for (int i = 0; i < count; ++i)
        ratings.append(Rating(i < texts.size() ? texts.at(i) : QString()));
    return ratings;
}

}  // namespace

class TestVerdict : public QObject {
    Q_OBJECT

private slots:
    void line_data();
    void line();
    void sums_data();
    void sums();
    void toPer_data();
    void toPer();
};

void TestVerdict::line_data()
{
    QTest::addColumn<int>("pros");  // how many pro reasons
    QTest::addColumn<QString>("proRatings");
    QTest::addColumn<int>("cons");
    QTest::addColumn<QString>("conRatings");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    // Kinds travel through the table as ints because the column is declared int; line() compares
    // them after the same cast.
    const int favour = int(Verdict::Kind::InFavour);
    const int against = int(Verdict::Kind::Against);
    const int undecided = int(Verdict::Kind::Undecided);
    // Each expected margin equals 100 minus ToPer(smaller sum, larger sum). Here 9 and 7 give 100
    // - 78 = 22.
    QTest::newRow("sample decision") << 1 << "9" << 1 << "7" << favour
                                     << "In favour of \"T\" by a margin of 22%";
    // Pros 2 + 1 = 3 against cons 2 gives 100 - ToPer(2, 3) = 100 - 67 = 33.
    QTest::newRow("3 against 2") << 2 << "2|1" << 1 << "2" << favour << "In favour of \"T\" by a margin of 33%";
    // Pros 3 against cons 6 + 4 = 10 gives 100 - ToPer(3, 10) = 70, and the wording switches to
    // "Currently against".
    QTest::newRow("3 against 10") << 1 << "3" << 2 << "6|4" << against
                                  << "Currently against \"T\" by a margin of 70%";
    QTest::newRow("only pros") << 3 << "4|4|4" << 0 << "" << favour << "In favour of \"T\" by a margin of 100%";
    QTest::newRow("only cons") << 0 << "" << 1 << "4" << against << "Currently against \"T\" by a margin of 100%";
    // The sums 5 and 2 + 3 tie, which gives Undecided and a line without a margin.
    QTest::newRow("equal sums") << 1 << "5" << 2 << "2|3" << undecided << "Undecided about \"T\"";
    // There is one reason on each side with empty ratings, so both sums are 0. The result is
    // Undecided rather than None, which needs no reasons at all.
    QTest::newRow("all ratings empty") << 1 << "" << 1 << "" << undecided << "Undecided about \"T\"";
    // For 8 against 1, ToPer(1, 8) rounds 12.5 up to 13, so the margin is 100 - 13 = 87, not 88.
    QTest::newRow("half a per cent rounds up") << 1 << "8" << 1 << "1" << favour
                                               << "In favour of \"T\" by a margin of 87%";
    // 2.5 + 2.5 is summed as 2 then 4: truncated after each addition.
    QTest::newRow("fractions truncated per row") << 2 << "2.5|2.5" << 1 << "5" << against
                                                 << "Currently against \"T\" by a margin of 20%";
    // The pro sum of -3 is below the con sum of 0, so a single negative pro reason turns the line
    // against.
    QTest::newRow("negative rating") << 1 << "-3" << 0 << "" << against
                                     << "Currently against \"T\" by a margin of 100%";
    // "7 stars" counts as 7 and "x" as 0, so the cons add nothing and the margin is full.
    QTest::newRow("leading number of a text") << 1 << "7 stars" << 1 << "x" << favour
                                              << "In favour of \"T\" by a margin of 100%";
    // With no reasons on either side, the kind is None and the text is empty.
    QTest::newRow("no reasons") << 0 << "" << 0 << "" << int(Verdict::Kind::None) << "";
}

void TestVerdict::line()
{
    QFETCH(int, pros);
    QFETCH(QString, proRatings);
    QFETCH(int, cons);
    QFETCH(QString, conRatings);
    QFETCH(int, kind);
    QFETCH(QString, text);

    // Both Result and Text are read from the one value that Of builds from the two rating lists.
    const Verdict verdict = Verdict::Of(Ratings(proRatings, pros), Ratings(conRatings, cons));
    QCOMPARE(int(verdict.Result()), kind);
    QCOMPARE(verdict.Text(QStringLiteral("T")), text);
    // The parts around the title, for a line that shortens the title.
    if (!text.isEmpty())
        QCOMPARE(verdict.Opening() + QStringLiteral("\"T\"") + verdict.Closing(), text);
    else
        QVERIFY(verdict.Opening().isEmpty() && verdict.Closing().isEmpty());
}

void TestVerdict::sums_data()
{
    QTest::addColumn<QString>("ratings");
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("sum");
    // 9 + 7 + 10 = 26.
    QTest::newRow("whole numbers") << "9|7|10" << 3 << qint64(26);
    // The running total drops its fraction after each row: 2.5 becomes 2, then 4.5 becomes 4, then
    // 4.9 becomes 4.
    QTest::newRow("truncated after each addition") << "2.5|2.5|0.9" << 3 << qint64(4);
    QTest::newRow("negative values count") << "5|-7" << 2 << qint64(-2);
    // An empty text and "abc" both add 0, which leaves only the 3.
    QTest::newRow("empty and text are 0") << "|abc|3" << 3 << qint64(3);
    // Two values far past the qint64 range must give the listed sum rather than wrapping or
    // failing.
    QTest::newRow("huge values are kept in range") << "1e300|1e300" << 2 << qint64(9000000000000000000LL);
    QTest::newRow("none") << "" << 0 << qint64(0);
}

void TestVerdict::sums()
{
    QFETCH(QString, ratings);
    QFETCH(int, count);
    QFETCH(qint64, sum);
    QCOMPARE(Verdict::Sum(Ratings(ratings, count)), sum);
}

void TestVerdict::toPer_data()
{
    QTest::addColumn<qint64>("part");
    QTest::addColumn<qint64>("whole");
    QTest::addColumn<qint64>("percent");
    // 7 / 9 is 77.8 per cent, rounded to 78.
    QTest::newRow("7 of 9") << qint64(7) << qint64(9) << qint64(78);
    QTest::newRow("2 of 3") << qint64(2) << qint64(3) << qint64(67);
    QTest::newRow("3 of 10") << qint64(3) << qint64(10) << qint64(30);
    QTest::newRow("0 of 12") << qint64(0) << qint64(12) << qint64(0);
    QTest::newRow("0 of 4") << qint64(0) << qint64(4) << qint64(0);
    QTest::newRow("all") << qint64(5) << qint64(5) << qint64(100);
    // 1 / 8 is 12.5 per cent, and the half goes up to 13.
    QTest::newRow("half rounds up") << qint64(1) << qint64(8) << qint64(13);
    // Results stay between 0 and 100: a part above the whole gives 100, and a negative part gives
    // 0.
    QTest::newRow("above the whole") << qint64(150) << qint64(100) << qint64(100);
    QTest::newRow("negative part") << qint64(-5) << qint64(100) << qint64(0);
    // A zero whole gives 0 instead of a division by zero.
    QTest::newRow("whole 0") << qint64(4) << qint64(0) << qint64(0);
    // One part in a trillion is far below half a per cent, so it rounds to 0.
    QTest::newRow("large values") << qint64(1) << qint64(1000000000000LL) << qint64(0);
}

void TestVerdict::toPer()
{
    QFETCH(qint64, part);
    QFETCH(qint64, whole);
    QFETCH(qint64, percent);
    QCOMPARE(Verdict::ToPer(part, whole), percent);
}

QTEST_APPLESS_MAIN(TestVerdict)
#include "tst_verdict.moc"
