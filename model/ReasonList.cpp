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
    LineList::Add(mTexts, text);
    LineList::Add(mRatings, rating);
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

    QString texts;
    QString ratings;
    for (qsizetype k = 0; k < reasons.size(); ++k) {
        if (k == edited)
            continue;
        LineList::Add(texts, reasons[k].text);
        LineList::Add(ratings, reasons[k].rating.Text());
    }
    LineList::Add(texts, text);
    LineList::Add(ratings, rating);
    mTexts = texts;
    mRatings = ratings;
}

ReasonList ReasonList::Rewrite(const QVector<Reason>& reasons)
{
    ReasonList side;
    for (const Reason& reason : reasons)
        side.Append(reason.text, reason.rating.Text());
    return side;
}
