/*
 * Shows a modal note with getting-started text that only its Close button can dismiss. The
 * constructor records itself in sInstance, builds a white window holding a wrapped label that
 * takes no interaction and the button, then centres itself on the given rectangle. The free
 * function FirstLaunchWindow returns the existing note unless it is closing, so repeated calls do
 * not stack notes. Closing relies on mClosing being set before close(), because closeEvent ignores
 * every other close and Escape, Return and Enter are swallowed.
 */
#include "dialogs/FirstLaunchWindow.h"

#include "shell/AppEnvironment.h"
#include "shell/SupMisc.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QPushButton>

namespace {
QPointer<class FirstLaunchWindow> sInstance;
}

FirstLaunchWindow::FirstLaunchWindow(QWidget* parent, const QRect& over)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    sInstance = this;
    setObjectName(QStringLiteral("FirstLaunchWindow"));
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(387, 215);

    // White background with the label's text forced to black, whatever the current palette.
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);
    setAutoFillBackground(true);

    auto* close = mBtnClose = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setGeometry(153, 175, 80, 20);
    close->setAutoDefault(false);
    close->setDefault(false);
    connect(close, &QPushButton::clicked, this, &FirstLaunchWindow::btnClose_Action);

    auto* message = mStMsg = new QLabel(MessageText(), this);
    message->setObjectName(QStringLiteral("stMsg"));
    message->setGeometry(20, 14, 347, 156);
    // Plain text keeps the message from ever being read as rich text.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette text = message->palette();
    text.setColor(QPalette::WindowText, Qt::black);
    message->setPalette(text);

    Event_Open(over);
}

FirstLaunchWindow::~FirstLaunchWindow() = default;

QString FirstLaunchWindow::MessageText()
{
    return QStringLiteral("Create a decision using the +/- buttons along the top of the window.")
           + QStringLiteral("\n\n")
           + QStringLiteral("You can then add 'reasons' by using the corresponding +/- buttons beneath the Pro and "
                            "Con lists.")
           + QStringLiteral("\n\n") + QStringLiteral("Once you have created reasons, double-click on them to edit.");
}

class FirstLaunchWindow* FirstLaunchWindow::Existing()
{
    // A closing note counts as gone: a call between btnClose_Action and its deletion builds a new
    // note instead of returning the closing one.
    return (sInstance && !sInstance->mClosing) ? sInstance.data() : nullptr;
}

class FirstLaunchWindow* FirstLaunchWindow(QWidget* parent, const QRect& over)
{
    if (class FirstLaunchWindow* open = FirstLaunchWindow::Existing())
        return open;
    return new class FirstLaunchWindow(parent, over);
}

void FirstLaunchWindow::Event_Open(const QRect& over)
{
    setWindowTitle(QStringLiteral("Trevalune"));
    // Centred on the main window's position and content size (its menu bar
    // sits inside the window on this platform and is not part of that size),
    // then kept on the main screen.
    if (!over.isValid())
        return;
    const QRect placed = SupMisc::CenteredGeometry(over, QRect(pos(), size()), AppEnvironment::mainScreen());
    move(placed.topLeft());
}

void FirstLaunchWindow::btnClose_Action()
{
    // Set first so that the closeEvent these calls can trigger accepts instead of ignoring.
    mClosing = true;
    accept();
    close();
}

void FirstLaunchWindow::closeEvent(QCloseEvent* event)
{
    // No close box: only the Close button closes the note.
    if (mClosing)
        event->accept();
    else
        event->ignore();
}

void FirstLaunchWindow::keyPressEvent(QKeyEvent* event)
{
    // Neither Return nor Escape closes the note.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
