/*
 * Implements the decision editor on top of EditorDialog: construction records it as the open
 * editor, builds the title field, notes box, buttons, picture and heading, then sets the heading
 * for the default ID of -1. Saving flows from the Save button, or Return in the title field,
 * through btnOK_Action, which flattens and validates the title and checks it for clashes through
 * DecisionStore on Globals::DB; Save then inserts or updates. Only a write that yields an ID emits
 * Saved and closes the editor; every other path shows a message and leaves the user's text in
 * place.
 */
#include "dialogs/DecisionWindow.h"

#include "dialogs/PictureCanvas.h"
#include "model/Database.h"
#include "model/DecisionStore.h"
#include "model/LineList.h"
#include "shell/AppResources.h"
#include "shell/Globals.h"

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

// Passing sOpenDecisionWindow makes the base record this editor as the open one before any control
// exists, so the accessor can already find it.
DecisionWindow::DecisionWindow(QWidget* parent) : EditorDialog(sOpenDecisionWindow, parent)
{
    Layout();
    CreateControls();
    // Event_Open runs last because it uses mCanvas1 and mLblTitle, which CreateControls creates.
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
    QLineEdit* title = mEdDecision = AddField(QStringLiteral("edDecision"), QRect(20, 40, 323, 22), &DecisionWindow::edDecision_KeyDown);

    QPushButton* cancel = mBtnCancel = AddButton(QStringLiteral("btnCancel"), QStringLiteral("Cancel"), QRect(327, 351, 80, 20));
    connect(cancel, &QPushButton::clicked, this, &DecisionWindow::btnCancel_Action);

    QPushButton* ok = mBtnOK = AddButton(QStringLiteral("btnOK"), QStringLiteral("Save"), QRect(235, 351, 80, 20));
    connect(ok, &QPushButton::clicked, this, &DecisionWindow::btnOK_Action);

    mCanvas1 = AddIcon();

    auto* notesLabel = mLabel3 = new QLabel(QStringLiteral("Notes (optional)"), this);
    notesLabel->setObjectName(QStringLiteral("Label3"));
    notesLabel->setGeometry(20, 74, 130, 20);

    auto* notes = mEdNotes = new QPlainTextEdit(this);
    notes->setObjectName(QStringLiteral("edNotes"));
    notes->setGeometry(20, 97, 387, 242);
    // Tab leaves the notes for the Save button instead of inserting a tab character.
    notes->setTabChangesFocus(true);
    notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    notes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    notes->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    mLblTitle = AddHeading();

    setTabOrder(title, notes);
    setTabOrder(notes, ok);
    setTabOrder(ok, cancel);
}

void DecisionWindow::SetDecision(qint64 id)
{
    mDecisionId = id;
    // Only -1 counts as new; any other ID, stored or not, is treated as editing.
    mLblTitle->setText(id == -1 ? QStringLiteral("Create a new decision") : QStringLiteral("Edit decision"));
}

void DecisionWindow::Event_Open()
{
    mCanvas1->SetBackdrop(Bulb48());
    // Reapplies the current ID so the heading matches it; at construction that is -1, giving
    // "Create a new decision".
    SetDecision(mDecisionId);
}

bool DecisionWindow::edDecision_KeyDown(QLineEdit*, QKeyEvent* event) { return ReturnClicks(mBtnOK, event); }

void DecisionWindow::btnCancel_Action() { reject(); }

// With no database this reports no clash rather than nothing, so btnOK_Action goes on to Save,
// which then reports the decision as missing.
std::optional<bool> DecisionWindow::AlreadyGot(const QString& title)
{
    const std::shared_ptr<Database> db = Globals::DB;
    if (!db)
        return false;
    return DecisionStore(*db).HasTitle(title);
}

void DecisionWindow::btnOK_Action()
{
    // A pasted line break would split the title; it becomes a blank.
    const QString title = LineList::SingleLine(mEdDecision->text());
    // Writes the flattened title back so the field shows exactly what will be stored.
    mEdDecision->setText(title);
    if (title.isEmpty()) {
        Globals::ShowErrorMsg(kNoTitle, QString(), this);
        mEdDecision->setFocus();
        return;
    }

    const bool adding = mDecisionId == -1;
    // Comparing in upper case means renaming "Rent" to "RENT" skips the clash check, whose only
    // match would be this decision itself.
    const bool titleChanged = BeforeEditDecision.toUpper() != title.toUpper();
    if (adding || titleChanged) {
        const std::optional<bool> taken = AlreadyGot(title);
        if (!taken) {
            // The titles could not all be read: nothing is written, the
            // editor stays open with the user's text.
            Globals::DisplayDatabaseError(false);
            return;
        }
        if (*taken) {
            Globals::ShowErrorMsg(kDuplicate, QString(), this);
            mEdDecision->setFocus();
            return;
        }
    }

    const std::optional<qint64> saved = Save(title, mEdNotes->toPlainText());
    if (!saved)
        return;
    emit Saved(title, *saved);
    accept();
}

std::optional<qint64> DecisionWindow::Save(const QString& title, const QString& notes)
{
    const std::shared_ptr<Database> db = Globals::DB;
    if (!db) {
        ReportFailedWrite(DecisionStore::Outcome::Missing);
        return std::nullopt;
    }
    DecisionStore store(*db);
    if (mDecisionId == -1) {
        const std::optional<qint64> id = store.Insert(title, notes);
        if (!id)
            ReportFailedWrite(DecisionStore::Outcome::Failed);
        return id;
    }
    // Missing means the edited decision is no longer stored; any other outcome but Done is shown
    // as a database error.
    const DecisionStore::Outcome outcome = store.UpdateTitleAndNotes(mDecisionId, title, notes);
    if (outcome != DecisionStore::Outcome::Done) {
        ReportFailedWrite(outcome);
        return std::nullopt;
    }
    return mDecisionId;
}

// Reuses the open editor; otherwise the new editor's constructor stores itself in
// sOpenDecisionWindow, which is read back here. The new editor has no parent.
class DecisionWindow* DecisionWindow()
{
    if (!sOpenDecisionWindow)
        new class DecisionWindow();
    return static_cast<class DecisionWindow*>(sOpenDecisionWindow.data());
}
