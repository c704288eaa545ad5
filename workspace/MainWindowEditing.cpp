#include "workspace/MainWindow.h"

#include "dialogs/DecisionWindow.h"
#include "dialogs/ReasonList.h"
#include "dialogs/ReasonWindow.h"
#include "shell/Database.h"
#include "shell/DatabaseCursor.h"
#include "shell/Globals.h"
#include "shell/SupMisc.h"
#include "shell/SupPrefs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

// Adding and editing decisions and reasons, deleting reasons. Adding and
// editing hand the work to the modal editors, which write the database and
// refresh this window themselves; deleting reasons happens here.

namespace {

// The selected decision's ID, or -1 when no decision is selected.
qint64 SelectedDecisionId(const QComboBox* selector)
{
    const int index = selector->currentIndex();
    if (index < 0)
        return -1;
    return selector->itemData(index, Qt::UserRole).toLongLong();
}

}  // namespace

void MainWindow::DecisionAdd()
{
    Globals::EditRecNo = -1;
    class DecisionWindow* editor = DecisionWindow();
    editor->edDecision()->setText(QString());
    editor->edNotes()->setPlainText(QString());
    editor->exec();
    HandleMenuStatus();
}

void MainWindow::DecisionEdit()
{
    if (pmDecisions()->currentIndex() < 0)
        return;
    Globals::EditRecNo = SelectedDecisionId(pmDecisions());

    const std::shared_ptr<Database> db = Globals::DB;
    if (!db)
        return;
    std::unique_ptr<DatabaseCursor> cursor =
        db->Select(QStringLiteral("SELECT * FROM Decisions WHERE ID = ?"), {Globals::EditRecNo});
    // No row to read is the same as no result at all: no editor.
    if (!cursor || cursor->AtEnd())
        return;

    class DecisionWindow* editor = DecisionWindow();
    const QString title = cursor->Text(QStringLiteral("Decision"));
    editor->BeforeEditDecision = title;
    editor->edDecision()->setText(title);
    editor->edNotes()->setPlainText(cursor->Text(QStringLiteral("Notes")));
    cursor->Close();
    editor->edDecision()->selectAll();
    editor->edDecision()->setFocus();
    editor->exec();
}

void MainWindow::ReasonAdd(bool isPro)
{
    if (pmDecisions()->currentIndex() < 0)
        return;
    Globals::EditRecNo = SelectedDecisionId(pmDecisions());

    class ReasonWindow* editor = ReasonWindow();
    editor->Pro = isPro;
    editor->BeforeEditReason = QString();
    editor->BeforeEditRating = QString();
    editor->edReason()->setText(QString());
    editor->SetRating(5);
    editor->exec();
}

void MainWindow::ReasonEdit(bool isPro)
{
    if (pmDecisions()->currentIndex() < 0)
        return;
    QListWidget* list = isPro ? ProList() : ConList();
    const int row = CurrentRow(list);
    if (row < 0)
        return;
    Globals::EditRecNo = SelectedDecisionId(pmDecisions());

    const QListWidgetItem* item = list->item(row);
    const QString text = item->data(Qt::DisplayRole).toString();
    const QString rating = item->data(RatingRole).toString();

    class ReasonWindow* editor = ReasonWindow();
    editor->Pro = isPro;
    editor->BeforeEditReason = text;
    editor->BeforeEditRating = rating;
    editor->edReason()->setText(text);
    editor->SetRating(IntVal(rating));
    editor->exec();
}

void MainWindow::ReasonDelete(bool isPro)
{
    QListWidget* list = isPro ? ProList() : ConList();
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty() || pmDecisions()->currentIndex() < 0)
        return;
    const qint64 decisionId = SelectedDecisionId(pmDecisions());

    if (SupPrefs::GetPref(QStringLiteral("ConfirmDeletes")) == QLatin1String("True")) {
        const QString side = isPro ? QStringLiteral("pro") : QStringLiteral("con");
        QString question = QStringLiteral("Delete ");
        if (selected.size() > 1)
            question += QStringLiteral("the selected ") + side + QStringLiteral(" reasons");
        else
            question += side + QStringLiteral(" reason ")
                        + SupMisc::QStr(list->item(CurrentRow(list))->data(Qt::DisplayRole).toString());
        question += QLatin1Char('?');
        if (!Globals::AskUser(question, QString(), this))
            return;
    }

    for (int row = list->count() - 1; row >= 0; --row) {
        if (list->item(row)->isSelected())
            delete list->takeItem(row);
    }

    // The side is stored as the list now shows it.
    QVector<Reason> remaining;
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* item = list->item(row);
        remaining.append({item->data(Qt::DisplayRole).toString(), item->data(RatingRole).toString()});
    }
    const ReasonList side = ReasonList::Rewrite(remaining);

    // Any failure leaves the stored side as it was: nothing is committed, an
    // open transaction is rolled back, and both lists are loaded again so
    // that no row looks deleted that is still stored.
    bool failed = true;
    const std::shared_ptr<Database> db = Globals::DB;
    if (db) {
        std::unique_ptr<DatabaseCursor> cursor =
            db->Select(QStringLiteral("SELECT * FROM Decisions WHERE ID = ?"), {decisionId});
        if (cursor && !db->Error() && !cursor->AtEnd()) {
            cursor->Edit();
            if (!db->Error()) {
                cursor->SetText(ReasonList::TextColumn(isPro), side.Texts());
                cursor->SetText(ReasonList::RatingColumn(isPro), side.Ratings());
                failed = !cursor->Update() || db->Error() || !db->Commit();
            }
            cursor->Close();
        }
        if (failed)
            db->Rollback();
    }

    if (failed) {
        Globals::ShowErrorMsg(QStringLiteral("There were errors while deleting reasons."), QString(), this);
        UpdateProList(0);
        UpdateConList(0);
    }
    HandleMenuStatus();
}
