#include "model/ReasonList.h"

#include "model/LineList.h"

#include <QStringList>

ReasonList::ReasonList(QString texts, QString ratings)
    : mTexts(std::move(texts)), mRatings(std::move(ratings))
{
}

QString ReasonList::TextColumn(bool isPro)
{
    return isPro ? QStringLiteral("Pros") : QStringLiteral("Cons");
}

QString ReasonList::RatingColumn(bool isPro)
{
    return isPro ? QStringLiteral("ProRatings") : QStringLiteral("ConRatings");
}

QVector<Reason> ReasonList::Read() const
{
    const QStringList texts = LineList::Split(mTexts);
    const QStringList ratings = LineList::Split(mRatings);
    QVector<Reason> reasons;
    reasons.reserve(texts.size());
    for (int k = 0; k < texts.size(); ++k)
        reasons.append({texts.at(k), Rating(k < ratings.size() ? ratings.at(k) : QString())});
    return reasons;
}

void ReasonList::Append(const QString& text, const QString& rating)
{
    // Written whole, reason by reason: extending each column on its own
    // would hand the new rating to an earlier reason whenever the rating
    // column is short (another program wrote a reason without one).
    QVector<Reason> reasons = Read();
    reasons.append({text, Rating(rating)});
    *this = Rewrite(reasons);
}

void ReasonList::Replace(const QString& storedText, const QString& storedRating,
                         const QString& text, const QString& rating)
{
    const QVector<Reason> reasons = Read();

    qsizetype edited = -1;
    for (qsizetype k = 0; k < reasons.size() && edited < 0; ++k) {
        if (reasons[k].text == storedText && reasons[k].rating.Text() == storedRating)
            edited = k;
    }
    if (edited < 0) {
        const QString wanted = storedText.toUpper();
        for (qsizetype k = 0; k < reasons.size() && edited < 0; ++k) {
            if (reasons[k].text.toUpper() == wanted && reasons[k].rating.Text() == storedRating)
                edited = k;
        }
    }

    QVector<Reason> kept;
    kept.reserve(reasons.size());
    for (qsizetype k = 0; k < reasons.size(); ++k) {
        if (k != edited)
            kept.append(reasons[k]);
    }
    kept.append({text, Rating(rating)});
    *this = Rewrite(kept);
}

void ReasonList::Delete(const QVector<Reason>& kept, const QVector<Reason>& deleted)
{
    const QVector<Reason> stored = Read();
    QVector<bool> taken(stored.size(), false);
    // The stored entry a reason stands for, marked taken; -1 when none is left.
    auto take = [&](const Reason& reason) {
        for (qsizetype k = 0; k < stored.size(); ++k) {
            if (!taken[k] && stored[k].text == reason.text && stored[k].rating.Text() == reason.rating.Text()) {
                taken[k] = true;
                return k;
            }
        }
        return qsizetype(-1);
    };

    // The deleted reasons are taken first: of identical entries the side then
    // keeps as many as are stored less those deleted, whichever copy another
    // program took out meanwhile.
    for (const Reason& reason : deleted)
        take(reason);
    QVector<Reason> side;
    side.reserve(stored.size());
    for (const Reason& reason : kept) {
        if (take(reason) >= 0)
            side.append(reason);
    }
    for (qsizetype k = 0; k < stored.size(); ++k) {
        if (!taken[k])
            side.append(stored[k]);
    }
    *this = Rewrite(side);
}

ReasonList ReasonList::Rewrite(const QVector<Reason>& reasons)
{
    // Joined entry by entry rather than by the join rule, which drops an
    // empty first entry: a reason without a rating ahead of a rated one
    // would take that one's rating.
    QStringList texts;
    QStringList ratings;
    bool rated = false;
    for (const Reason& reason : reasons) {
        texts.append(reason.text);
        ratings.append(reason.rating.Text());
        rated = rated || !reason.rating.Text().isEmpty();
    }
    return ReasonList(texts.join(LineList::EndOfLine), rated ? ratings.join(LineList::EndOfLine) : QString());
}
