/*
 * Runs the update check's window: it builds its controls by hand at fixed positions, wires its two
 * buttons to actions chosen by their current captions, and tracks the single open window in a
 * file-level guarded pointer. startTry_Action abandons any earlier check, then creates a new
 * versioncheck for this window, keeps it in mChecker and starts it. The check rewrites the
 * captions as it goes, which changes what the buttons do next. Closing, destroying or restarting
 * the window all go through abandonChecker, so at most one check is ever attached. updateWin()
 * hands out the open window or makes and shows a new one.
 */
#include "update/updateWin.h"

#include "shell/AppEnvironment.h"
#include "shell/SupMisc.h"
#include "update/UpdateFiles.h"
#include "update/versioncheck.h"

#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

namespace {
// A QPointer turns null by itself when the window is deleted, so updateWin() never returns a dead
// window.
QPointer<class updateWin> gOpenWindow;

// A plain single-line label whose text cannot be selected.
QLabel* makeLabel(QWidget* parent, const char* name, const QRect& geometry, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setWordWrap(false);
    return label;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QRect& geometry, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    // Neither button is a default button, so Return presses neither of them (see keyPressEvent).
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}
}  // namespace

updateWin::updateWin(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // Counts as the open update window from here on.
    gOpenWindow = this;

    setObjectName(QStringLiteral("updateWin"));
    // close() deletes the window. The destructor then clears gOpenWindow, and the next updateWin()
    // call builds a fresh window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Check for updates"));
    // The fixed height of 147 hides the log, which is placed at y 225.
    setFixedSize(367, 147);

    mStaticText1 = makeLabel(this, "StaticText1", QRect(13, 14, 47, 20), QStringLiteral("Status:"));

    mStatus = makeLabel(this, "Status", QRect(63, 14, 290, 20), QString());
    QFont bold = mStatus->font();
    bold.setBold(true);
    mStatus->setFont(bold);

    mProgressBar1 = new QProgressBar(this);
    mProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    mProgressBar1->setGeometry(13, 74, 340, 21);
    mProgressBar1->setRange(0, 100);
    mProgressBar1->setValue(0);
    mProgressBar1->setTextVisible(false);

    // Starts as "Cancel"; stopDone_Action acts on this caption and on the later ones the check
    // sets.
    mStopDone = makeButton(this, "stopDone", QRect(273, 107, 80, 20), QStringLiteral("Cancel"));

    // Below the visible area: the running record of the check's steps.
    mLog = new QListWidget(this);
    mLog->setObjectName(QStringLiteral("Log"));
    mLog->setGeometry(6, 225, 354, 131);
    mLog->setFrameShape(QFrame::StyledPanel);
    mLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mLog->setSelectionMode(QAbstractItemView::SingleSelection);
    mLog->setDragEnabled(false);
    mLog->setDragDropMode(QAbstractItemView::NoDragDrop);

    mStaticText3 = makeLabel(this, "StaticText3", QRect(13, 42, 340, 20), QString());

    mStartTry = makeButton(this, "startTry", QRect(181, 107, 80, 20), QStringLiteral("Check"));

    // Each action receives its own button, because it decides what to do from that button's
    // caption.
    connect(mStopDone, &QPushButton::clicked, this, [this] { stopDone_Action(mStopDone); });
    connect(mStartTry, &QPushButton::clicked, this, [this] { startTry_Action(mStartTry); });

    SupMisc::CenterOnMainScreen(this);
}

updateWin::~updateWin()
{
    // closeEvent has usually already abandoned the check. mChecker is then null, so nothing runs a
    // second time.
    abandonChecker();
    if (gOpenWindow == this)
        gOpenWindow = nullptr;
}

versioncheck* updateWin::checker() const
{
    return mChecker;
}

void updateWin::appendLog(const QString& row)
{
    mLog->addItem(row);
}

QString updateWin::lastLogRow() const
{
    const int count = mLog->count();
    // Empty text when the log has no rows.
    return count > 0 ? mLog->item(count - 1)->text() : QString();
}

QStringList updateWin::logRows() const
{
    QStringList rows;
    for (int i = 0; i < mLog->count(); ++i)
        rows.append(mLog->item(i)->text());
    return rows;
}

// "Cancel" only sets the flag; the check reads it at its next redirect, progress or completion and
// ends the transfer there. Any caption other than the three below does nothing.
void updateWin::stopDone_Action(QPushButton* button)
{
    const QString caption = button->text();
    if (caption == QLatin1String("Cancel")) {
        cancel = true;
        mStatus->setText(QStringLiteral("Operation cancelled"));
        mStartTry->setText(QStringLiteral("Retry"));
        button->setText(QStringLiteral("Close"));
    } else if (caption == QLatin1String("Done")) {
        mStatus->setText(QStringLiteral("Finished"));
        // close() triggers closeEvent and then the deletion set up in the constructor.
        close();
    } else if (caption == QLatin1String("Close")) {
        close();
    }
}

void updateWin::startTry_Action(QPushButton* button)
{
    // One check at a time: the previous one stops here, quietly.
    abandonChecker();
    // Only a retry removes the description file left by the earlier check.
    if (button->text() == QLatin1String("Retry"))
        UpdateFiles::removeFile(UpdateFiles::descriptionFilePath());

    const AppEnvironment::Version running = AppEnvironment::runningVersion();
    auto* check = new versioncheck(this, running.majorNumber, running.minorNumber);
    mChecker = check;
    // The request runs asynchronously. startRequest clears cancel, so a Cancel pressed during the
    // earlier check does not carry over.
    check->checkVer();
}

void updateWin::keyPressEvent(QKeyEvent* event)
{
    // Escape presses stopDone, whatever its caption; Return presses nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // click() emits clicked, so stopDone_Action runs with whatever caption the button has at
        // that moment.
        mStopDone->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void updateWin::closeEvent(QCloseEvent* event)
{
    abandonChecker();
    if (gOpenWindow == this)
        gOpenWindow = nullptr;
    event->accept();
}

// mChecker is cleared before dispose() is called, so a re-entrant call finds no check and disposes
// nothing twice. It is already null if the check was deleted.
void updateWin::abandonChecker()
{
    if (versioncheck* check = mChecker) {
        mChecker = nullptr;
        // Its own code may still be on the stack (a box it showed closed us):
        // it goes once that code has returned.
        check->dispose();
    }
}

// The function has the same name as the class, so "class updateWin" is needed to name the type.
// The new window has no parent, and its constructor centres it.
class updateWin* updateWin()
{
    if (!gOpenWindow) {
        auto* window = new class updateWin();
        window->show();
        return window;
    }
    return gOpenWindow;
}
