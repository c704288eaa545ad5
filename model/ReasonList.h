#pragma once

#include "model/Reason.h"

#include <QString>
#include <QVector>

// One side of a decision: the reason-text column (Pros or Cons) and its
// rating column (ProRatings or ConRatings), two LineLists whose k-th entries
// belong together. Every write changes both columns together.
class ReasonList {
public:
    ReasonList() = default;
    ReasonList(QString texts, QString ratings);

    // The column names of a side.
    static QString TextColumn(bool isPro);
    static QString RatingColumn(bool isPro);

    const QString& Texts() const { return mTexts; }
    const QString& Ratings() const { return mRatings; }

    // One reason per entry of the text column, in stored order; a reason
    // without a rating entry reads with an empty rating (value 0). Rating entries beyond
    // the text column's count are not read.
    QVector<Reason> Read() const;

    // Adds the reason at the end of the side; `rating` is the rating's text.
    // Both columns are written again with one entry per reason, so that a
    // short rating column keeps its reasons' ratings where they belong;
    // rating entries beyond the text column's count are dropped.
    void Append(const QString& text, const QString& rating);

    // Takes out the stored entry of the edited reason and appends the new
    // text and rating at the end. Exactly one entry is taken out: the first
    // whose text equals `storedText` exactly and whose rating equals
    // `storedRating`, else the first whose text equals it ignoring case with
    // that rating. With no match nothing is taken out. Written as Append
    // writes.
    void Replace(const QString& storedText, const QString& storedRating,
                 const QString& text, const QString& rating);

    // Deletes reasons from the side as stored, which another program may
    // have changed since `kept` and `deleted` were read from it: the side
    // becomes the kept reasons in the order given, then the stored entries
    // neither kept nor deleted (added meanwhile) in stored order. A reason
    // stands for one stored entry with exactly its text and rating text, each
    // entry standing for at most one reason; a kept reason no longer stored
    // is not written back, a deleted one no longer stored is nothing to take
    // out.
    void Delete(const QVector<Reason>& kept, const QVector<Reason>& deleted);

    // The side holding exactly these reasons in this order: one entry per
    // reason in each column, except that a side without any rating leaves
    // its rating column empty (it reads the same).
    static ReasonList Rewrite(const QVector<Reason>& reasons);

    bool operator==(const ReasonList&) const = default;

private:
    QString mTexts;
    QString mRatings;
};
