#pragma once

#include <QString>

// A reason's rating: the text exactly as stored ("1" to "10" when written by
// the reason editor, but any text may stand in the column) and the value
// read from it once, the text's leading decimal number (0 when it has none).
// The rating line, the edit of a reason and the rewrite of a side use the
// text; the sort and the result line use the value.
class Rating {
public:
    Rating() = default;
    explicit Rating(QString text);
    // The rating the reason editor stores for a star count.
    static Rating FromStars(qint64 stars);

    const QString& Text() const { return mText; }
    double Value() const { return mValue; }
    // The value truncated toward zero.
    qint64 Whole() const { return mWhole; }

    // The order of the lists, highest first: 0 when both have the same whole
    // value, 1 when `a` is the lower, -1 when it is the higher.
    static int Compare(const Rating& a, const Rating& b);

    bool operator==(const Rating& other) const { return mText == other.mText; }

private:
    QString mText;
    double mValue = 0;
    qint64 mWhole = 0;
};
