/*
 * Builds the About box and routes mouse events on its two link labels to the platform's URL
 * opener. The global accessor reuses an open box through a guarded pointer: the constructor fills
 * it, and it clears itself when the box deletes itself on close. Construction runs in a fixed
 * order: window settings, then the controls, then Event_Open, which fills the labels that the
 * controls step made. Plain labels give no click signal, so the dialog filters their mouse events
 * and turns press, enter and leave into the handlers below.
 */
#include "dialogs/AboutWindow.h"

#include "MakerInfo.h"
#include "dialogs/PictureCanvas.h"
#include "shell/AppEnvironment.h"
#include "shell/AppResources.h"
#include "shell/Globals.h"
#include "shell/Presenter.h"
#include "shell/SupMisc.h"

#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

namespace {

// QPointer becomes null once the box is destroyed, so the accessor then builds a new one.
QPointer<class AboutWindow> gOpen;

// A pointSize of 0 or less keeps the default font's size; stReg and stIcons rely on this.
QFont SystemFont(int pointSize, bool bold = false)
{
    QFont font;
    if (pointSize > 0)
        font.setPointSize(pointSize);
    font.setBold(bold);
    return font;
}

}  // namespace

class AboutWindow* AboutWindow()
{
    // The constructor stores the new box in gOpen, which is why the result of new is not kept
    // here.
    if (!gOpen)
        new class AboutWindow();
    return gOpen;
}

AboutWindow::AboutWindow(QWidget* parent)
    : QDialog(parent)
{
    // Set before anything else, so the accessor finds this box even while it is being built.
    gOpen = this;
    // Event_Open writes into labels that CreateControls makes, so it must come last.
    Layout();
    CreateControls();
    Event_Open();
}

AboutWindow::~AboutWindow() = default;

void AboutWindow::Layout()
{
    setObjectName(QStringLiteral("AboutWindow"));
    // With WA_DeleteOnClose the box deletes itself when closed, and that clears gOpen.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    // The size is fixed before centering, so the centering works with the final size.
    setFixedSize(344, 261);

    SupMisc::CenterOnMainScreen(this);
}

void AboutWindow::CreateControls() { _CreateControls0(); }

void AboutWindow::_CreateControls0()
{
    // Each label shows plain, non-selectable black text on a filled background.
    auto label = [this](const char* name, const QRect& geometry, const QFont& font) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(geometry);
        l->setFont(font);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        l->setTextFormat(Qt::PlainText);
        l->setTextInteractionFlags(Qt::NoTextInteraction);
        l->setWordWrap(false);
        l->setAutoFillBackground(true);
        QPalette palette = l->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(palette);
        return l;
    };
    // A link is a 12-point, underlined, blue label with a tooltip; the installed event filter is
    // what makes it respond to the mouse.
    auto link = [&](const char* name, const QRect& geometry, const QString& tooltip) {
        QFont font = SystemFont(12);
        font.setUnderline(true);
        QLabel* l = label(name, geometry, font);
        QPalette palette = l->palette();
        palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
        l->setPalette(palette);
        l->setToolTip(tooltip);
        l->installEventFilter(this);
        return l;
    };

    mStProgramName = label("stProgramName", QRect(20, 14, 244, 20), SystemFont(14, true));
    mStVersion = label("stVersion", QRect(20, 42, 244, 20), SystemFont(12));
    mStCopyright = label("stCopyright", QRect(20, 68, 304, 20), SystemFont(12));
    mStEmail = link("stEmail", QRect(20, 93, 191, 20), QStringLiteral("Open default email application to compose an email"));
    mStURL = link("stURL", QRect(20, 117, 271, 20), QStringLiteral("Open default web browser and go to applications' website"));

    auto* canvas = mCanvas1 = new PictureCanvas(this);
    canvas->setObjectName(QStringLiteral("Canvas1"));
    canvas->setGeometry(276, 14, 48, 48);

    auto* ok = mBtnOk = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setGeometry(131, 221, 80, 20);
    // OK is neither default nor auto-default, so Return never presses it.
    ok->setAutoDefault(false);
    ok->setDefault(false);
    connect(ok, &QPushButton::clicked, this, &AboutWindow::btnOk_Action);

    mStReg = label("stReg", QRect(20, 149, 304, 20), SystemFont(0));
    QLabel* icons = mStIcons = label("stIcons", QRect(20, 181, 304, 20), SystemFont(0));
    icons->setText(QString::fromUtf8(MakerInfo::kIconCredit));
}

void AboutWindow::Event_Open()
{
    Canvas1()->SetBackdrop(App48());
    stCopyright()->setText(QString::fromUtf8(MakerInfo::kCopyright));
    stProgramName()->setText(QStringLiteral("Trevalune"));
    stVersion()->setText(QStringLiteral("Version ") + Globals::GetVersionStr());
    stEmail()->setText(QString::fromUtf8(MakerInfo::kSupportEmail));
    stURL()->setText(AppEnvironment::websiteUrl());
    stReg()->setText(QString::fromUtf8(MakerInfo::kTagline));
}

bool AboutWindow::stEmail_MouseDown()
{
    // The address comes from the label text, so whatever Event_Open wrote there is what gets
    // mailed.
    Presenter::current().openUrl(QUrl(QStringLiteral("mailto:") + stEmail()->text()));
    // Returning false lets the press continue to the label instead of consuming it.
    return false;
}

bool AboutWindow::stURL_MouseDown()
{
    // The web link opens AppEnvironment's URL directly, not the label's text.
    Presenter::current().openUrl(QUrl(AppEnvironment::websiteUrl()));
    return false;
}

void AboutWindow::stEmail_MouseEnter() { stEmail()->setCursor(Qt::PointingHandCursor); }

void AboutWindow::stEmail_MouseExit() { stEmail()->setCursor(Qt::ArrowCursor); }

void AboutWindow::stURL_MouseEnter() { stURL()->setCursor(Qt::PointingHandCursor); }

void AboutWindow::stURL_MouseExit() { stURL()->setCursor(Qt::ArrowCursor); }

bool AboutWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto* label = qobject_cast<QLabel*>(watched);
    // Only the two link labels are handled; events for any other watched object go straight to
    // QDialog.
    if (label && (label == stEmail() || label == stURL())) {
        const bool email = label == stEmail();
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            return email ? stEmail_MouseDown() : stURL_MouseDown();
        case QEvent::Enter:
            // After the cursor change, Enter and Leave are still passed to QDialog's filter below.
            email ? stEmail_MouseEnter() : stURL_MouseEnter();
            break;
        case QEvent::Leave:
            email ? stEmail_MouseExit() : stURL_MouseExit();
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AboutWindow::btnOk_Action() { accept(); }

void AboutWindow::keyPressEvent(QKeyEvent* event)
{
    // No key closes the box: "OK" is neither the default nor the cancel
    // button, so Escape and Return are left alone.
    event->ignore();
}
