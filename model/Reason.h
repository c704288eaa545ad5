#pragma once

#include "model/Rating.h"

#include <QString>

// One reason of a side: its text, exactly as stored, and its rating.
struct Reason {
    QString text;
    Rating rating;

    bool operator==(const Reason&) const = default;
};
