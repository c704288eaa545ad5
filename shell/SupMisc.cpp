#include "shell/SupMisc.h"

namespace SupMisc {
QString QStr(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }
QString EscapeSQLData(const QString& s)
{
    QString r = s;
    return r.replace(QLatin1Char('\''), QStringLiteral("''"));
}
QString PadRight(const QString& s, const QString&, int) { return s; }
QString RemoveFromStr(const QString& s, const QString&, bool) { return s; }
QRect CenteredGeometry(const QRect&, const QRect& child, const AppEnvironment::ScreenArea&) { return child; }
void CenterWindow(QWidget*, QWidget*) {}
}  // namespace SupMisc
