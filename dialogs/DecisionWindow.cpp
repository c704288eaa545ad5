#include "dialogs/DecisionWindow.h"

#include "dialogs/LineList.h"
#include "dialogs/PictureCanvas.h"
#include "shell/AppResources.h"
#include "shell/Database.h"
#include "shell/DatabaseCursor.h"
#include "shell/Globals.h"
#include "workspace/MainWindow.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// The open editor: always a DecisionWindow.
QPointer<QDialog> sOpenDecisionWindow;

const QString kNoTitle = QStringLiteral("You need to supply a decision.");
const QString kDuplicate = QStringLiteral("A decision of that name already exists, please choose another.");

}  // namespace

DecisionWindow::DecisionWindow(QWidget* parent) : EditorDialog(sOpenDecisionWindow, parent)
{
    Layout();
    CreateControls();
    Event_Open();
}

DecisionWindow::~DecisionWindow() = default;

void DecisionWindow::Layout()
{
    SetUpWindow(QStringLiteral("DecisionWindow"), QStringLiteral("Decision"), QSize(427, 391));
}

void DecisionWindow::CreateControls() { _CreateControls0(); }

void DecisionWindow::_CreateControls0()
{
    QLineEdit* title = AddField(QStringLiteral("edDecision"), QRect(20, 40, 323, 22), &DecisionWindow::edDecision_KeyDown);

    QPushButton* cancel = AddButton(QStringLiteral("btnCancel"), QStringLiteral("Cancel"), QRect(327, 351, 80, 20));
    connect(cancel, &QPushButton::clicked, this, &DecisionWindow::btnCancel_Action);

    QPushButton* ok = AddButton(QStringLiteral("btnOK"), QStringLiteral("Save"), QRect(235, 351, 80, 20));
    connect(ok, &QPushButton::clicked, this, &DecisionWindow::btnOK_Action);

    AddIcon();

    auto* notesLabel = new QLabel(QStringLiteral("Notes (optional)"), this);
    notesLabel->setObjectName(QStringLiteral("Label3"));
    notesLabel->setGeometry(20, 74, 130, 20);

    auto* notes = new QPlainTextEdit(this);
    notes->setObjectName(QStringLiteral("edNotes"));
    notes->setGeometry(20, 97, 387, 242);
    notes->setTabChangesFocus(true);
    notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    notes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    notes->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    AddHeading();

    setTabOrder(title, notes);
    setTabOrder(notes, ok);
    setTabOrder(ok, cancel);
}

QLineEdit* DecisionWindow::edDecision() const { return findChild<QLineEdit*>(QStringLiteral("edDecision")); }
QPushButton* DecisionWindow::btnCancel() const { return findChild<QPushButton*>(QStringLiteral("btnCancel")); }
QPushButton* DecisionWindow::btnOK() const { return findChild<QPushButton*>(QStringLiteral("btnOK")); }
PictureCanvas* DecisionWindow::Canvas1() const { return findChild<PictureCanvas*>(QStringLiteral("Canvas1")); }
QLabel* DecisionWindow::Label3() const { return findChild<QLabel*>(QStringLiteral("Label3")); }
QPlainTextEdit* DecisionWindow::edNotes() const { return findChild<QPlainTextEdit*>(QStringLiteral("edNotes")); }
QLabel* DecisionWindow::lblTitle() const { return findChild<QLabel*>(QStringLiteral("lblTitle")); }

void DecisionWindow::Event_Open()
{
    Canvas1()->SetBackdrop(Bulb48());
    lblTitle()->setText(Globals::EditRecNo == -1 ? QStringLiteral("Create a new decision")
                                                 : QStringLiteral("Edit decision"));
}

bool DecisionWindow::edDecision_KeyDown(QLineEdit*, QKeyEvent* event) { return ReturnClicks(btnOK(), event); }

void DecisionWindow::btnCancel_Action() { reject(); }

bool DecisionWindow::AlreadyGot(const QString& title)
{
    const std::shared_ptr<Database> db = Globals::DB;
    if (!db)
        return false;
    std::unique_ptr<DatabaseCursor> cursor = db->Select(QStringLiteral("SELECT * FROM Decisions"));
    if (!cursor)
        return false;
    const QString wanted = title.toUpper();
    bool found = false;
    while (!cursor->AtEnd()) {
        if (cursor->Text(QStringLiteral("Decision")).toUpper() == wanted) {
            found = true;
            break;
        }
        cursor->MoveNext();
    }
    cursor->Close();
    return found;
}

void DecisionWindow::btnOK_Action()
{
    // A pasted line break would split the title; it becomes a blank.
    const QString title = LineList::SingleLine(edDecision()->text());
    edDecision()->setText(title);
    if (title.isEmpty()) {
        Globals::ShowErrorMsg(kNoTitle, QString(), this);
        edDecision()->setFocus();
        return;
    }

    const bool adding = Globals::EditRecNo == -1;
    const bool titleChanged = BeforeEditDecision.toUpper() != title.toUpper();
    if ((adding || titleChanged) && AlreadyGot(title)) {
        Globals::ShowErrorMsg(kDuplicate, QString(), this);
        edDecision()->setFocus();
        return;
    }

    if (!Save(title, edNotes()->toPlainText()))
        return;
    RefreshMainWindow(title);
    accept();
}

bool DecisionWindow::Save(const QString& title, const QString& notes)
{
    const std::shared_ptr<Database> db = Globals::DB;
    if (!db) {
        Globals::ShowErrorMsg(RowMissingMessage(), QString(), this);
        return false;
    }

    if (Globals::EditRecNo == -1) {
        const bool inserted = db->InsertRecord(QStringLiteral("Decisions"),
                                               {{QStringLiteral("Decision"), title},
                                                {QStringLiteral("Notes"), notes},
                                                {QStringLiteral("Pros"), QString()},
                                                {QStringLiteral("Cons"), QString()},
                                                {QStringLiteral("ProRatings"), QString()},
                                                {QStringLiteral("ConRatings"), QString()}});
        if (!inserted || db->Error()) {
            Globals::DisplayDatabaseError(true);
            return false;
        }
        if (!db->Commit()) {
            Globals::DisplayDatabaseError(true);
            return false;
        }
        return true;
    }

    return UpdateEditedDecision(*db, [&](DatabaseCursor& cursor) {
        cursor.SetText(QStringLiteral("Decision"), title);
        cursor.SetText(QStringLiteral("Notes"), notes);
    });
}

void DecisionWindow::RefreshMainWindow(const QString& title)
{
    class MainWindow* main = MainWindow();
    main->PopulateDecisions(-1);
    QComboBox* selector = main->pmDecisions();
    const QString wanted = title.toUpper();
    for (int i = 0; i <= selector->count() - 1; ++i) {
        if (selector->itemText(i).toUpper() == wanted) {
            selector->setCurrentIndex(i);
            break;
        }
    }
}

class DecisionWindow* DecisionWindow()
{
    if (!sOpenDecisionWindow)
        new class DecisionWindow();
    return static_cast<class DecisionWindow*>(sOpenDecisionWindow.data());
}
