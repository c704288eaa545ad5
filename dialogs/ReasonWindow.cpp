#include "dialogs/ReasonWindow.h"

#include "dialogs/LineList.h"
#include "dialogs/PictureCanvas.h"
#include "dialogs/ReasonList.h"
#include "shell/AppResources.h"
#include "shell/Database.h"
#include "shell/DatabaseCursor.h"
#include "shell/Globals.h"
#include "shell/Presenter.h"
#include "workspace/MainWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// The open editor: always a ReasonWindow.
QPointer<QDialog> sOpenReasonWindow;

const QString kNoReason = QStringLiteral("You need to supply a reason.");

QFont SmallSystemFont(const QFont& base)
{
    QFont font = base;
    if (font.pointSizeF() > 0)
        font.setPointSizeF(qMax(7.0, font.pointSizeF() - 2.0));
    return font;
}

void SetTextColour(QLabel* label, QRgb rgb)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(rgb));
    label->setPalette(palette);
}

// The leading whole number of a text ("7" gives 7, "10" 10, "x" 0),
// truncated toward zero.
qint64 LeadingNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?\\d+"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured().trimmed().toLongLong() : 0;
}

// A star is a canvas whose name begins with "r"; its number follows.
bool IsStar(const PictureCanvas* canvas)
{
    return canvas->objectName().startsWith(QLatin1Char('r'));
}

}  // namespace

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
    auto* star = new PictureCanvas(this);
    star->setObjectName(QStringLiteral("r%1").arg(number));
    star->setGeometry(76 + 24 * (number - 1), 46, 25, 25);
    connect(star, &PictureCanvas::MouseEnter, this, handler);
    return star;
}

void ReasonWindow::_CreateControls0()
{
    AddLabel(QStringLiteral("Label2"), QStringLiteral("Reason"), QRect(20, 96, 48, 20));

    QLineEdit* reason = AddField(QStringLiteral("edReason"), QRect(76, 96, 331, 22), &ReasonWindow::edReason_KeyDown);

    QPushButton* cancel = AddButton(QStringLiteral("btnCancel"), QStringLiteral("Cancel"), QRect(327, 138, 80, 20));
    connect(cancel, &QPushButton::clicked, this, &ReasonWindow::btnCancel_Action);

    QPushButton* ok = AddButton(QStringLiteral("btnOK"), QStringLiteral("Save"), QRect(235, 138, 80, 20));
    connect(ok, &QPushButton::clicked, this, &ReasonWindow::btnOK_Action);

    AddIcon();

    AddLabel(QStringLiteral("Label3"), QStringLiteral("Rating"), QRect(20, 46, 48, 20));

    AddHeading()->setAutoFillBackground(true);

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

    QLabel* rating = AddLabel(QStringLiteral("lblRating"), QStringLiteral("0"), QRect(175, 138, 33, 20));
    QFont ratingFont = rating->font();
    ratingFont.setPointSize(14);
    ratingFont.setBold(true);
    rating->setFont(ratingFont);
    SetTextColour(rating, 0x004080);
    rating->hide();

    for (int n = 1; n <= 10; ++n) {
        QLabel* number = AddLabel(QStringLiteral("Label%1").arg(n + 3), QString::number(n),
                                  QRect(76 + 24 * (n - 1), 72, 25, 16));
        number->setFont(SmallSystemFont(number->font()));
        number->setAlignment(Qt::AlignCenter);
        SetTextColour(number, 0x999999);
    }

    QLabel* hint = AddLabel(QStringLiteral("Label1"), QStringLiteral("hover mouse over stars"), QRect(20, 139, 132, 20));
    QFont hintFont = SmallSystemFont(hint->font());
    hintFont.setItalic(true);
    hint->setFont(hintFont);

    setTabOrder(reason, ok);
    setTabOrder(ok, cancel);
}

QLabel* ReasonWindow::Label2() const { return findChild<QLabel*>(QStringLiteral("Label2")); }
QLineEdit* ReasonWindow::edReason() const { return findChild<QLineEdit*>(QStringLiteral("edReason")); }
QPushButton* ReasonWindow::btnCancel() const { return findChild<QPushButton*>(QStringLiteral("btnCancel")); }
QPushButton* ReasonWindow::btnOK() const { return findChild<QPushButton*>(QStringLiteral("btnOK")); }
PictureCanvas* ReasonWindow::Canvas1() const { return findChild<PictureCanvas*>(QStringLiteral("Canvas1")); }
QLabel* ReasonWindow::Label3() const { return findChild<QLabel*>(QStringLiteral("Label3")); }
QLabel* ReasonWindow::lblTitle() const { return findChild<QLabel*>(QStringLiteral("lblTitle")); }
PictureCanvas* ReasonWindow::r1() const { return findChild<PictureCanvas*>(QStringLiteral("r1")); }
PictureCanvas* ReasonWindow::r2() const { return findChild<PictureCanvas*>(QStringLiteral("r2")); }
PictureCanvas* ReasonWindow::r4() const { return findChild<PictureCanvas*>(QStringLiteral("r4")); }
PictureCanvas* ReasonWindow::r3() const { return findChild<PictureCanvas*>(QStringLiteral("r3")); }
PictureCanvas* ReasonWindow::r8() const { return findChild<PictureCanvas*>(QStringLiteral("r8")); }
PictureCanvas* ReasonWindow::r7() const { return findChild<PictureCanvas*>(QStringLiteral("r7")); }
PictureCanvas* ReasonWindow::r6() const { return findChild<PictureCanvas*>(QStringLiteral("r6")); }
PictureCanvas* ReasonWindow::r5() const { return findChild<PictureCanvas*>(QStringLiteral("r5")); }
PictureCanvas* ReasonWindow::r10() const { return findChild<PictureCanvas*>(QStringLiteral("r10")); }
PictureCanvas* ReasonWindow::r9() const { return findChild<PictureCanvas*>(QStringLiteral("r9")); }
QLabel* ReasonWindow::lblRating() const { return findChild<QLabel*>(QStringLiteral("lblRating")); }
QLabel* ReasonWindow::Label4() const { return findChild<QLabel*>(QStringLiteral("Label4")); }
QLabel* ReasonWindow::Label5() const { return findChild<QLabel*>(QStringLiteral("Label5")); }
QLabel* ReasonWindow::Label6() const { return findChild<QLabel*>(QStringLiteral("Label6")); }
QLabel* ReasonWindow::Label7() const { return findChild<QLabel*>(QStringLiteral("Label7")); }
QLabel* ReasonWindow::Label8() const { return findChild<QLabel*>(QStringLiteral("Label8")); }
QLabel* ReasonWindow::Label9() const { return findChild<QLabel*>(QStringLiteral("Label9")); }
QLabel* ReasonWindow::Label10() const { return findChild<QLabel*>(QStringLiteral("Label10")); }
QLabel* ReasonWindow::Label11() const { return findChild<QLabel*>(QStringLiteral("Label11")); }
QLabel* ReasonWindow::Label12() const { return findChild<QLabel*>(QStringLiteral("Label12")); }
QLabel* ReasonWindow::Label13() const { return findChild<QLabel*>(QStringLiteral("Label13")); }
QLabel* ReasonWindow::Label1() const { return findChild<QLabel*>(QStringLiteral("Label1")); }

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
    const QList<PictureCanvas*> canvases = findChildren<PictureCanvas*>(QString(), Qt::FindDirectChildrenOnly);
    for (PictureCanvas* canvas : canvases) {
        if (IsStar(canvas))
            canvas->SetBackdrop(FavoriteOff());
    }
    for (PictureCanvas* canvas : canvases) {
        if (IsStar(canvas) && LeadingNumber(canvas->objectName().mid(1)) <= n)
            canvas->SetBackdrop(FavoriteOn());
    }
    lblRating()->setText(QString::number(n));
}

void ReasonWindow::SetRating(qint64 n)
{
    if (n < 1 || n > 10)
        n = 1;
    ShowRating(n);
}

void ReasonWindow::HandleRatings(const QString& starName)
{
    ShowRating(LeadingNumber(starName.mid(1)));
    if (Globals::RatingSound) {
        if (QSoundEffect* pop = Pop())
            Presenter::current().playSound(*pop);
    }
}

void ReasonWindow::Event_Activate()
{
    const QString kind = Pro ? QStringLiteral("pro") : QStringLiteral("con");
    SetTextColour(lblTitle(), Pro ? 0x008040 : 0x800000);
    Canvas1()->SetBackdrop(Pro ? Pro48() : Con48());
    lblTitle()->setText(EditMode() ? QStringLiteral("Edit ") + kind + QStringLiteral(" reason")
                                   : QStringLiteral("Create a new ") + kind + QStringLiteral(" reason"));
}

void ReasonWindow::showEvent(QShowEvent* event)
{
    Event_Activate();
    QDialog::showEvent(event);
}

void ReasonWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Event_Activate();
    QDialog::changeEvent(event);
}

bool ReasonWindow::edReason_KeyDown(QLineEdit*, QKeyEvent* event) { return ReturnClicks(btnOK(), event); }

void ReasonWindow::btnCancel_Action() { reject(); }

void ReasonWindow::btnOK_Action()
{
    // A pasted line break would split the stored columns; it becomes a blank.
    const QString text = LineList::SingleLine(edReason()->text());
    edReason()->setText(text);
    if (text.isEmpty()) {
        Globals::ShowErrorMsg(kNoReason, QString(), this);
        edReason()->setFocus();
        return;
    }
    if (!Save(text, lblRating()->text()))
        return;

    class MainWindow* main = MainWindow();
    if (Pro)
        main->UpdateProList(MainWindow::CurrentRow(main->ProList()));
    else
        main->UpdateConList(MainWindow::CurrentRow(main->ConList()));
    main->HandleMenuStatus();
    accept();
}

bool ReasonWindow::Save(const QString& text, const QString& rating)
{
    const std::shared_ptr<Database> db = Globals::DB;
    if (!db) {
        Globals::ShowErrorMsg(RowMissingMessage(), QString(), this);
        return false;
    }
    return UpdateEditedDecision(*db, [&](DatabaseCursor& cursor) {
        const QString textColumn = ReasonList::TextColumn(Pro);
        const QString ratingColumn = ReasonList::RatingColumn(Pro);
        ReasonList side(cursor.Text(textColumn), cursor.Text(ratingColumn));
        if (EditMode())
            side.Replace(BeforeEditReason, BeforeEditRating, text, rating);
        else
            side.Append(text, rating);
        cursor.SetText(textColumn, side.Texts());
        cursor.SetText(ratingColumn, side.Ratings());
    });
}

class ReasonWindow* ReasonWindow()
{
    if (!sOpenReasonWindow)
        new class ReasonWindow();
    return static_cast<class ReasonWindow*>(sOpenReasonWindow.data());
}
