// The bare Qt window the application's start-up is measured against: a
// QMainWindow with the same widgets (a menu bar with the same three menus, a
// combo box holding the first decision's title, two list widgets holding its
// pro and con reasons, two headings and a label), filled from the same
// database through the sqlite3 C API in the plain way, and linked with the
// same Qt modules. It holds one title whatever the number of decisions, so
// that the application's cost of listing them all shows in the comparison. It exits when its window has finished its
// first paint and prints "painted <ns>" (CLOCK_MONOTONIC). The database file
// is the first argument.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QTimer>

#include <sqlite3.h>

#include <cstdio>
#include <ctime>

namespace {

long long Now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

QMainWindow* gWindow = nullptr;
bool gPainted = false;

class BareApp : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        const bool mainPaint = !gPainted && event->type() == QEvent::Paint && receiver == gWindow;
        const bool result = QApplication::notify(receiver, event);
        if (mainPaint) {
            gPainted = true;
            std::printf("painted %lld\n", Now());
            std::fflush(stdout);
            QTimer::singleShot(0, [] { std::_Exit(0); });
        }
        return result;
    }
};

QString Text(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

void AddMenu(QMenuBar* bar, const QString& title, const QStringList& items)
{
    QMenu* menu = bar->addMenu(title);
    for (const QString& item : items) {
        if (item == QLatin1String("-"))
            menu->addSeparator();
        else
            menu->addAction(item);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    int qtArgc = 1;
    BareApp app(qtArgc, argv);
    const QString database = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    QMainWindow window;
    gWindow = &window;
    auto* bar = new QMenuBar(&window);
    bar->setNativeMenuBar(false);
    AddMenu(bar, QStringLiteral("&File"),
            {"New decision", "Edit decision", "Delete decision", "-", "New pro reason", "Edit pro reason",
             "Delete pro reason", "-", "New con reason", "Edit con reason", "Delete con reason", "Preferences",
             "&Quit"});
    AddMenu(bar, QStringLiteral("&Edit"),
            {"&Undo", "-", "Cu&t", "&Copy", "&Paste", "&Delete", "-", "Select &All"});
    AddMenu(bar, QStringLiteral("Help"), {"Help", "Website", "Check for updates", "About"});
    window.setMenuBar(bar);

    auto* content = new QWidget(&window);
    window.setCentralWidget(content);
    auto* selector = new QComboBox(content);
    selector->setGeometry(7, 10, 314, 20);
    auto* pros = new QListWidget(content);
    pros->setGeometry(8, 84, 212, 264);
    auto* cons = new QListWidget(content);
    cons->setGeometry(230, 84, 212, 264);
    (new QLabel(QStringLiteral("Pros"), content))->setGeometry(8, 59, 212, 20);
    (new QLabel(QStringLiteral("Cons"), content))->setGeometry(230, 59, 212, 20);
    auto* result = new QLabel(content);
    result->setGeometry(65, 358, 321, 35);

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT ID, Decision FROM Decisions LIMIT 1", -1, &statement, nullptr);
        if (sqlite3_step(statement) == SQLITE_ROW)
            selector->addItem(Text(statement, 1), QVariant::fromValue<qint64>(sqlite3_column_int64(statement, 0)));
        sqlite3_finalize(statement);
        if (selector->count() > 0) {
            sqlite3_prepare_v2(db, "SELECT Pros, Cons FROM Decisions WHERE ID = ?", -1, &statement, nullptr);
            sqlite3_bind_int64(statement, 1, selector->itemData(0).toLongLong());
            if (sqlite3_step(statement) == SQLITE_ROW) {
                pros->addItems(Text(statement, 0).split(QLatin1Char('\n')));
                cons->addItems(Text(statement, 1).split(QLatin1Char('\n')));
            }
            sqlite3_finalize(statement);
        }
    }
    sqlite3_close(db);
    result->setText(QStringLiteral("In favour"));

    window.resize(451, 400 + bar->sizeHint().height());
    window.show();
    return app.exec();
}
