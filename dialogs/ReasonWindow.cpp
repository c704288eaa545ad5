/*
 * Implements the reason editor. Controls are placed at fixed positions, and each of the ten stars
 * reports the pointer entering it. The star's name gives the rating, which ShowRating draws and
 * keeps in mRating. An event filter on the stars swallows the entries that come only from the
 * window appearing, or being uncovered, under a still pointer. Save adds or replaces the reason on
 * the chosen side through DecisionStore, and only a successful save emits Saved and closes.
 */
#include "dialogs/ReasonWindow.h"

#include "dialogs/PictureCanvas.h"
#include "model/Database.h"
#include "model/DecisionStore.h"
#include "model/LineList.h"
#include "model/TextNumber.h"
#include "shell/AppResources.h"
#include "shell/Globals.h"
#include "shell/Presenter.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// The open editor: always a ReasonWindow.
QPointer<QDialog> sOpenReasonWindow;

// Shown, with no detail text, when Save is pressed while the reason is empty.
const QString kNoReason = QStringLiteral("You need to supply a reason.");

// Two points smaller but not below 7: 13 gives 11 and 8 gives 7. A font sized in pixels reports no
// point size (-1) and is returned unchanged.
QFont SmallSystemFont(const QFont& base)
{
    QFont font = base;
    if (font.pointSizeF() > 0)
        font.setPointSizeF(qMax(7.0, font.pointSizeF() - 2.0));
    return font;
}

// Changes only WindowText, the role a QLabel draws its text with; the rest of the label's palette
// stays.
void SetTextColour(QLabel* label, QRgb rgb)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(rgb));
    label->setPalette(palette);
}

}  // namespace

// EditorDialog is handed sOpenReasonWindow, the pointer that the accessor reads back.
ReasonWindow::ReasonWindow(QWidget* parent) : EditorDialog(sOpenReasonWindow, parent)
{
    Layout();
    CreateControls();
}

ReasonWindow::~ReasonWindow() = default;

void ReasonWindow::Layout()
{
    SetUpWindow(QStringLiteral("ReasonWindow"), QStringLiteral("Reason"), QSize(427, 179));
}

void ReasonWindow::CreateControls() { _CreateControls0(); }

QLabel* ReasonWindow::AddLabel(const QString& name, const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setAutoFillBackground(true);
    return label;
}

PictureCanvas* ReasonWindow::AddStar(int number, void (ReasonWindow::*handler)(PictureCanvas*))
{
    // Stored by number, not by creation order, so mStars[n - 1] is star n whatever order the calls
    // come in.
    auto* star = mStars[number - 1] = new PictureCanvas(this);
    star->setObjectName(QStringLiteral("r%1").arg(number));
    // Star n sits at x = 76 + 24·(n − 1): star 1 at 76 and star 10 at 292. At 25 pixels wide, each
    // star overlaps the next by one pixel.
    star->setGeometry(76 + 24 * (number - 1), 46, 25, 25);
    connect(star, &PictureCanvas::MouseEnter, this, handler);
    // The filter lets eventFilter hold back an Enter before it reaches PictureCanvas::enterEvent
    // and its MouseEnter.
    star->installEventFilter(this);
    return star;
}

void ReasonWindow::NotePointerAtRest()
{
    // Which star lies there is asked only as one is entered: the window's
    // place may still change as it comes up.
    mRestingPointer = QCursor::pos();
}

bool ReasonWindow::Contains(const PictureCanvas* star, const QPoint& globalPoint)
{
    // Maps the screen point into the star's own coordinates before testing it against the star's
    // rectangle.
    return star->rect().contains(star->mapFromGlobal(globalPoint));
}

void ReasonWindow::_CreateControls0()
{
    mLabel2 = AddLabel(QStringLiteral("Label2"), QStringLiteral("Reason"), QRect(20, 96, 48, 20));

    QLineEdit* reason = mEdReason = AddField(QStringLiteral("edReason"), QRect(76, 96, 331, 22), &ReasonWindow::edReason_KeyDown);

    QPushButton* cancel = mBtnCancel = AddButton(QStringLiteral("btnCancel"), QStringLiteral("Cancel"), QRect(327, 138, 80, 20));
    connect(cancel, &QPushButton::clicked, this, &ReasonWindow::btnCancel_Action);

    QPushButton* ok = mBtnOK = AddButton(QStringLiteral("btnOK"), QStringLiteral("Save"), QRect(235, 138, 80, 20));
    connect(ok, &QPushButton::clicked, this, &ReasonWindow::btnOK_Action);

    mCanvas1 = AddIcon();

    mLabel3 = AddLabel(QStringLiteral("Label3"), QStringLiteral("Rating"), QRect(20, 46, 48, 20));

    mLblTitle = AddHeading();
    mLblTitle->setAutoFillBackground(true);

    AddStar(1, &ReasonWindow::r1_MouseEnter);
    AddStar(2, &ReasonWindow::r2_MouseEnter);
    AddStar(4, &ReasonWindow::r4_MouseEnter);
    AddStar(3, &ReasonWindow::r3_MouseEnter);
    AddStar(8, &ReasonWindow::r8_MouseEnter);
    AddStar(7, &ReasonWindow::r7_MouseEnter);
    AddStar(6, &ReasonWindow::r6_MouseEnter);
    AddStar(5, &ReasonWindow::r5_MouseEnter);
    AddStar(10, &ReasonWindow::r10_MouseEnter);
    AddStar(9, &ReasonWindow::r9_MouseEnter);

    QLabel* rating = mLblRating = AddLabel(QStringLiteral("lblRating"), QStringLiteral("0"), QRect(175, 138, 33, 20));
    QFont ratingFont = rating->font();
    ratingFont.setPointSize(14);
    ratingFont.setBold(true);
    rating->setFont(ratingFont);
    SetTextColour(rating, 0x004080);
    // Hidden: the user sees the rating through the stars, while the label keeps its text.
    rating->hide();
    // The starting rating comes from the label's starting text "0".
    mRating = Rating(rating->text());

    // Numbers 1 to 10, named Label4 to Label13, sit under the stars at the same x positions.
    for (int n = 1; n <= 10; ++n) {
        QLabel* number = mNumbers[n - 1] = AddLabel(QStringLiteral("Label%1").arg(n + 3), QString::number(n),
                                                    QRect(76 + 24 * (n - 1), 72, 25, 16));
        number->setFont(SmallSystemFont(number->font()));
        number->setAlignment(Qt::AlignCenter);
        SetTextColour(number, 0x999999);
    }

    QLabel* hint = mLabel1 = AddLabel(QStringLiteral("Label1"), QStringLiteral("hover mouse over stars"), QRect(20, 139, 132, 20));
    QFont hintFont = SmallSystemFont(hint->font());
    hintFont.setItalic(true);
    hint->setFont(hintFont);

    // Only the reason field and the two buttons are chained; the stars take no focus.
    setTabOrder(reason, ok);
    setTabOrder(ok, cancel);
}

// Every star's slot does the same thing: the star's name, r1 to r10, selects the rating.
void ReasonWindow::r1_MouseEnter(PictureCanvas* star) { HandleRatings(star->objectName()); }
void ReasonWindow::r2_MouseEnter(PictureCanvas* star) { HandleRatings(star->objectName()); }
void ReasonWindow::r4_MouseEnter(PictureCanvas* star) { HandleRatings(star->objectName()); }
void ReasonWindow::r3_MouseEnter(PictureCanvas* star) { HandleRatings(star->objectName()); }
void ReasonWindow::r8_MouseEnter(PictureCanvas* star) { HandleRatings(star->objectName()); }
void ReasonWindow::r7_MouseEnter(PictureCanvas* star) { HandleRatings(star->objectName()); }
void ReasonWindow::r6_MouseEnter(PictureCanvas* star) { HandleRatings(star->objectName()); }
void ReasonWindow::r5_MouseEnter(PictureCanvas* star) { HandleRatings(star->objectName()); }
void ReasonWindow::r10_MouseEnter(PictureCanvas* star) { HandleRatings(star->objectName()); }
void ReasonWindow::r9_MouseEnter(PictureCanvas* star) { HandleRatings(star->objectName()); }

void ReasonWindow::ShowRating(qint64 n)
{
    // Every star is reset first, then stars 1 to n are lit: n = 3 lights r1, r2 and r3. An n of 0
    // or below lights none, and above 10 lights all.
    for (PictureCanvas* star : mStars)
        star->SetBackdrop(FavoriteOff());
    for (int number = 1; number <= int(mStars.size()); ++number) {
        if (number <= n)
            mStars[number - 1]->SetBackdrop(FavoriteOn());
    }
    // mRating and the hidden label follow the drawn stars; Save stores mRating.
    mRating = Rating::FromStars(n);
    mLblRating->setText(mRating.Text());
}

void ReasonWindow::SetRating(qint64 n)
{
    // Out-of-range values become 1, so 0 or 11 shows one star.
    if (n < 1 || n > 10)
        n = 1;
    ShowRating(n);
}

void ReasonWindow::HandleRatings(const QString& starName)
{
    // Uses the text after the first character: "r7" gives "7" and "r10" gives "10".
    ShowRating(TextNumber::IntVal(starName.mid(1)));
    if (Globals::RatingSound) {
        // With no effect from Pop(), the rating still changes, silently.
        if (QSoundEffect* pop = Pop())
            Presenter::current().playSound(*pop);
    }
}

void ReasonWindow::Event_Activate()
{
    // Pro is read each time the editor shows or becomes active, so the opener can set it before
    // showing.
    const QString kind = Pro ? QStringLiteral("pro") : QStringLiteral("con");
    SetTextColour(mLblTitle, Pro ? 0x008040 : 0x800000);
    mCanvas1->SetBackdrop(Pro ? Pro48() : Con48());
    // Unless both the before-edit reason and the before-edit rating are non-empty, the title
    // announces a new reason.
    mLblTitle->setText(EditMode() ? QStringLiteral("Edit ") + kind + QStringLiteral(" reason")
                                   : QStringLiteral("Create a new ") + kind + QStringLiteral(" reason"));
}

void ReasonWindow::showEvent(QShowEvent* event)
{
    // Noted before the base handling, so any Enter that the showing causes finds the point already
    // set.
    NotePointerAtRest();
    Event_Activate();
    QDialog::showEvent(event);
}

bool ReasonWindow::event(QEvent* event)
{
    // A window in front of the editor (a message within it) has gone: the
    // star it uncovers under the pointer is no choice either.
    if (event->type() == QEvent::WindowUnblocked)
        NotePointerAtRest();
    return EditorDialog::event(event);
}

bool ReasonWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // With no resting point noted, every Enter and Leave passes straight through.
    if (mRestingPointer && (type == QEvent::Enter || type == QEvent::Leave)) {
        // The filter watches the stars only.
        if (auto* star = qobject_cast<PictureCanvas*>(watched)) {
            // Example: the editor opens with the pointer over r4, and r4's Enter is swallowed. A
            // move into r5 rates 5 and ends the rest; leaving r4 for blank space ends it without
            // rating.
            const bool resting = Contains(star, *mRestingPointer);
            // The window system reports the star that came to lie under the
            // still pointer as entered; the pointer did not move into it.
            if (type == QEvent::Enter && resting)
                return true;
            // A real movement: into another star, or out of the one the
            // pointer rested on. From now on every star entered rates.
            if (type == QEvent::Enter || (resting && !Contains(star, QCursor::pos())))
                mRestingPointer.reset();
        }
    }
    return EditorDialog::eventFilter(watched, event);
}

void ReasonWindow::changeEvent(QEvent* event)
{
    // Coming back to the front, as after another window, refreshes the title and the picture from
    // Pro and EditMode.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Event_Activate();
    QDialog::changeEvent(event);
}

// ReturnClicks handles Return against the Save button, and its result says whether the key was
// consumed.
bool ReasonWindow::edReason_KeyDown(QLineEdit*, QKeyEvent* event) { return ReturnClicks(mBtnOK, event); }

void ReasonWindow::btnCancel_Action() { reject(); }

void ReasonWindow::btnOK_Action()
{
    // A pasted line break would split the stored columns; it becomes a blank.
    const QString text = LineList::SingleLine(mEdReason->text());
    // The field is given the single-line text, so it shows exactly what is checked and saved.
    mEdReason->setText(text);
    if (text.isEmpty()) {
        Globals::ShowErrorMsg(kNoReason, QString(), this);
        // Focus returns to the field and the editor stays open.
        mEdReason->setFocus();
        return;
    }
    // Save reports its own failure; the editor stays open with the user's text.
    if (!Save(text, mRating))
        return;
    // Emitted before accept, while the editor is still open.
    emit Saved(Pro);
    accept();
}

bool ReasonWindow::Save(const QString& text, const Rating& rating)
{
    // Copying the shared pointer keeps the database alive for the whole write, even if Globals::DB
    // is replaced meanwhile.
    const std::shared_ptr<Database> db = Globals::DB;
    if (!db) {
        ReportFailedWrite(DecisionStore::Outcome::Missing);
        return false;
    }
    const DecisionStore::Outcome outcome =
        DecisionStore(*db).ChangeSide(mDecisionId, Pro, [&](ReasonList& side) {
            if (EditMode())
                side.Replace(BeforeEditReason, BeforeEditRating, text, rating.Text());
            else
                side.Append(text, rating.Text());
        });
    // Every outcome but Done, as with Missing above, is reported and leaves the editor open.
    if (outcome != DecisionStore::Outcome::Done) {
        ReportFailedWrite(outcome);
        return false;
    }
    return true;
}

class ReasonWindow* ReasonWindow()
{
    // Nothing is kept from new: the result is read back from sOpenReasonWindow, which holds only
    // ReasonWindow objects, and that makes the static_cast hold.
    if (!sOpenReasonWindow)
        new class ReasonWindow();
    return static_cast<class ReasonWindow*>(sOpenReasonWindow.data());
}
