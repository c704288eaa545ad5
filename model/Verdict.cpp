/*
 * Sums each side with Sum, then OfSums picks the kind by comparing the sums and takes the margin
 * from ToPer. Text builds the line from Opening, the quoted title and Closing.
 */
#include "model/Verdict.h"

#include "model/TextNumber.h"

#include <cmath>

qint64 Verdict::Sum(const QVector<Rating>& ratings)
{
    double total = 0;
    for (const Rating& rating : ratings)
        total = std::trunc(total + rating.Value());
    return TextNumber::Truncate(total);
}

Verdict Verdict::Of(const QVector<Rating>& pros, const QVector<Rating>& cons)
{
    // Whether there is a result depends on the lists, not the sums: reasons all rated 0 give
    // Undecided, not None.
    return OfSums(Sum(pros), Sum(cons), !pros.isEmpty() || !cons.isEmpty());
}

Verdict Verdict::OfSums(qint64 proSum, qint64 conSum, bool anyReason)
{
    Verdict verdict;
    if (!anyReason)
        return verdict;
    if (conSum < proSum) {
        verdict.mKind = Kind::InFavour;
        // With pros 9 and cons 7, ToPer(7, 9) rounds 77.8 to 78, so the margin is 22.
        verdict.mMargin = 100 - ToPer(conSum, proSum);
    } else if (proSum < conSum) {
        verdict.mKind = Kind::Against;
        verdict.mMargin = 100 - ToPer(proSum, conSum);
    } else {
        verdict.mKind = Kind::Undecided;
    }
    return verdict;
}

QString Verdict::Text(const QString& title) const
{
    if (mKind == Kind::None)
        return QString();
    return Opening() + QLatin1Char('"') + title + QLatin1Char('"') + Closing();
}

QString Verdict::Opening() const
{
    switch (mKind) {
    case Kind::InFavour:
        return QStringLiteral("In favour of ");
    case Kind::Against:
        return QStringLiteral("Currently against ");
    case Kind::Undecided:
        return QStringLiteral("Undecided about ");
    case Kind::None:
        break;
    }
    return QString();
}

QString Verdict::Closing() const
{
    if (mKind == Kind::InFavour || mKind == Kind::Against)
        return QStringLiteral(" by a margin of ") + QString::number(mMargin) + QStringLiteral("%");
    return QString();
}

qint64 Verdict::ToPer(qint64 part, qint64 whole)
{
    if (whole == 0)
        return 0;
    const double percent = std::round(static_cast<double>(part) / static_cast<double>(whole) * 100.0);
    // Negative sums can leave 0..100. Cons -5 against pros 3 gives -167, kept at 0, for a margin
    // of 100. Pros -2 against cons -10 gives 500, kept at 100, for a margin of 0.
    if (!(percent > 0.0))
        return 0;
    if (percent > 100.0)
        return 100;
    return static_cast<qint64>(percent);
}
