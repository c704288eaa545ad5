#pragma once

#include "model/Rating.h"

#include <QString>
#include <QVector>

// The result line's arithmetic: whether the ratings of a decision's pro and
// con reasons come out in favour of it, against it or undecided, and by what
// margin in per cent. A pure function of the two sides' ratings.
class Verdict {
public:
    enum class Kind {
        None,       // no reasons on either side: no result line
        InFavour,   // the pros weigh more
        Against,    // the cons weigh more
        Undecided,  // both weigh the same
    };

    Verdict() = default;

    // Each side's sum adds the ratings' values in list order, truncating
    // toward zero after every addition; the margin is 100 less the lighter
    // side's share of the heavier one (ToPer).
    static Verdict Of(const QVector<Rating>& pros, const QVector<Rating>& cons);
    // The same for sides already summed; `anyReason` is false when both
    // sides are empty.
    static Verdict OfSums(qint64 proSum, qint64 conSum, bool anyReason);
    // One side's sum, as Of adds it.
    static qint64 Sum(const QVector<Rating>& ratings);

    Kind Result() const { return mKind; }
    qint64 Margin() const { return mMargin; }

    // The line for the decision titled `title`: "In favour of "T" by a margin
    // of 22%", "Currently against "T" by a margin of 70%", "Undecided about
    // "T"", or empty text for Kind::None. It is Opening(), the title in
    // double quotes, then Closing().
    QString Text(const QString& title) const;
    // What stands before the quoted title ("In favour of ") and after it
    // (" by a margin of 22%", empty for Undecided).
    QString Opening() const;
    QString Closing() const;

    // part of whole in per cent, rounded, kept within 0..100; 0 for whole 0.
    static qint64 ToPer(qint64 part, qint64 whole);

    bool operator==(const Verdict&) const = default;

private:
    Kind mKind = Kind::None;
    qint64 mMargin = 0;
};
