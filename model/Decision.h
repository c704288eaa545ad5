#pragma once

#include "model/ReasonList.h"

#include <QString>

// One stored decision: a row of the table Decisions.
struct Decision {
    qint64 id = -1;
    QString title;
    // A NULL in the table reads as empty text (notesNull tells them apart).
    QString notes;
    bool notesNull = false;
    ReasonList pros;
    ReasonList cons;

    const ReasonList& Side(bool isPro) const { return isPro ? pros : cons; }
};
