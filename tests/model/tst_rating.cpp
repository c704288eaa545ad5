// A rating: the text as stored, the value read from it once, and the order
// of the lists.

#include "model/Rating.h"
#include "model/TextNumber.h"

#include <QtTest>

class TestRating : public QObject {
    Q_OBJECT

private slots:
    void value_data();
    void value();
    void compare_data();
    void compare();
    void fromStars();
};

// Each row pairs a stored text with the double Rating reads from it and the whole number it gives.
// A text that starts with no number reads as 0, while a leading number before other characters
// still counts. The fraction is cut toward zero, so "-0.5" reads as -0.5 but gives a whole value
// of 0.
void TestRating::value_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("whole");
    QTest::newRow("a star count") << "7" << 7.0 << qint64(7);
    QTest::newRow("ten") << "10" << 10.0 << qint64(10);
    QTest::newRow("empty") << "" << 0.0 << qint64(0);
    QTest::newRow("not a number") << "abc" << 0.0 << qint64(0);
    QTest::newRow("blanks and a sign") << "  +4" << 4.0 << qint64(4);
    QTest::newRow("fraction") << "7.9" << 7.9 << qint64(7);
    QTest::newRow("negative fraction truncates toward zero") << "-0.5" << -0.5 << qint64(0);
    QTest::newRow("leading number of a text") << "12abc" << 12.0 << qint64(12);
    QTest::newRow("exponent") << "1e1" << 10.0 << qint64(10);
    QTest::newRow("a lone point") << "." << 0.0 << qint64(0);
    QTest::newRow("beyond the range of whole numbers") << "1e30" << 1e30 << qint64(9000000000000000000LL);
}

void TestRating::value()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(qint64, whole);
    const Rating rating(text);
    // The text is kept exactly as given, leading blanks of "  +4" included. Whole agrees with
    // TextNumber::IntVal on the same text in every row.
    QCOMPARE(rating.Text(), text);
    QCOMPARE(rating.Value(), value);
    QCOMPARE(rating.Whole(), whole);
    QCOMPARE(TextNumber::IntVal(text), whole);
}

void TestRating::compare_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("result");
    QTest::newRow("equal") << "7" << "7" << 0;
    // Compare returns 1 when the first rating is lower and -1 when it is higher, so "2" against
    // "10" gives 1. It compares whole values, which is why "7.9" against "7" gives 0.
    QTest::newRow("first lower") << "2" << "10" << 1;
    QTest::newRow("first higher") << "10" << "9" << -1;
    QTest::newRow("fraction truncated") << "7.9" << "7" << 0;
    QTest::newRow("empty is 0") << "" << "1" << 1;
    QTest::newRow("text is 0") << "abc" << "0" << 0;
    QTest::newRow("leading number counts") << "12abc" << "11" << -1;
}

void TestRating::compare()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, result);
    QCOMPARE(Rating::Compare(Rating(first), Rating(second)), result);
}

void TestRating::fromStars()
{
    // FromStars(5) stores the plain digits "5", and its whole value matches the count given.
    QCOMPARE(Rating::FromStars(5).Text(), QStringLiteral("5"));
    QCOMPARE(Rating::FromStars(10).Whole(), qint64(10));
    // Equal ratings are equal texts: "7" and "07" are two ratings.
    QVERIFY(Rating(QStringLiteral("7")) == Rating::FromStars(7));
    QVERIFY(!(Rating(QStringLiteral("07")) == Rating::FromStars(7)));
}

QTEST_APPLESS_MAIN(TestRating)
#include "tst_rating.moc"
