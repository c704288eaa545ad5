#include "model/TextNumber.h"

#include <algorithm>
#include <cmath>

namespace TextNumber {

double Val(const QString& text)
{
    const QString s = text.trimmed();
    int i = 0;
    const int n = int(s.size());
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    const int digitsStart = i;
    // isDigit also accepts other scripts' decimal digits, so the code-point test keeps the scan to
    // 0-9.
    while (i < n && s[i].isDigit() && s[i].unicode() < 128)
        ++i;
    bool anyDigit = i > digitsStart;
    if (i < n && s[i] == u'.') {
        ++i;
        const int fractionStart = i;
        while (i < n && s[i].isDigit() && s[i].unicode() < 128)
            ++i;
        anyDigit = anyDigit || i > fractionStart;
    }
    if (!anyDigit)
        return 0.0;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        int j = i + 1;
        if (j < n && (s[j] == u'+' || s[j] == u'-'))
            ++j;
        const int exponentStart = j;
        while (j < n && s[j].isDigit() && s[j].unicode() < 128)
            ++j;
        // The exponent counts only when it has digits: "3e" reads 3, and "2e3x" reads 2000.
        if (j > exponentStart)
            i = j;
    }
    bool ok = false;
    const double value = s.left(i).toDouble(&ok);
    // An exponent too large for a double, as in "1e999", gives 0 rather than infinity.
    return ok && std::isfinite(value) ? value : 0.0;
}

qint64 IntVal(const QString& text)
{
    return Truncate(Val(text));
}

qint64 Truncate(double value)
{
    // 9e18 lies below the qint64 maximum, so the cast stays in range: 1e19 gives
    // 9000000000000000000, and -2.7 gives -2.
    constexpr double limit = 9.0e18;
    return static_cast<qint64>(std::clamp(std::trunc(value), -limit, limit));
}

}  // namespace TextNumber
