#pragma once

#include <QString>

// Numbers stored as text (ratings, preference values): the leading decimal
// number of the text, 0 when it has none.
namespace TextNumber {

// Optional blanks, a sign, digits with an optional fraction and exponent;
// whatever follows is ignored. 0 for empty or non-numeric text.
double Val(const QString& text);
// Val truncated toward zero (kept within +-9e18).
qint64 IntVal(const QString& text);
// A value truncated toward zero, kept within +-9e18.
qint64 Truncate(double value);

}  // namespace TextNumber
