/*
 * A rating keeps its text, the number TextNumber::Val reads from it and that number passed through
 * Truncate; Compare sorts larger truncated values first.
 */
#include "model/Rating.h"

#include "model/TextNumber.h"

Rating::Rating(QString text)
    : mText(std::move(text)), mValue(TextNumber::Val(mText)), mWhole(TextNumber::Truncate(mValue))
{
}

Rating Rating::FromStars(qint64 stars)
{
    return Rating(QString::number(stars));
}

int Rating::Compare(const Rating& a, const Rating& b)
{
    if (a.mWhole == b.mWhole)
        return 0;
    return a.mWhole < b.mWhole ? 1 : -1;
}
