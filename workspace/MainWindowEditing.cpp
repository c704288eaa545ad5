#include "workspace/MainWindow.h"

#include "dialogs/DecisionWindow.h"
#include "dialogs/ReasonWindow.h"
#include "model/Database.h"
#include "model/DecisionStore.h"
#include "model/Settings.h"
#include "shell/Globals.h"
#include "shell/SupMisc.h"
#include "shell/SupPrefs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

// Adding and editing decisions and reasons, deleting reasons. Adding and
// editing hand the work to the modal editors, which write the database and
// report what they saved; this window then reloads. Deleting reasons happens
// here.

void MainWindow::DecisionAdd()
{
    Globals::EditRecNo = -1;
    class DecisionWindow* editor = DecisionWindow();
    editor->SetDecision(-1);
    editor->edDecision()->setText(QString());
    editor->edNotes()->setPlainText(QString());
    connect(editor, &DecisionWindow::Saved, this, &MainWindow::ShowSavedDecision, Qt::UniqueConnection);
    editor->exec();
    HandleMenuStatus();
}

void MainWindow::DecisionEdit()
{
    if (mPmDecisions->currentIndex() < 0)
        return;
    const qint64 id = SelectedDecisionId();
    Globals::EditRecNo = id;

    // No row to read is the same as no result at all: no editor. (A read
    // that failed has been shown.)
    const std::optional<Decision> decision = ReadDecision(id);
    if (!decision)
        return;

    class DecisionWindow* editor = DecisionWindow();
    editor->SetDecision(id);
    editor->BeforeEditDecision = decision->title;
    editor->edDecision()->setText(decision->title);
    editor->edNotes()->setPlainText(decision->notes);
    editor->edDecision()->selectAll();
    editor->edDecision()->setFocus();
    connect(editor, &DecisionWindow::Saved, this, &MainWindow::ShowSavedDecision, Qt::UniqueConnection);
    editor->exec();
}

void MainWindow::ShowSavedDecision(const QString& title)
{
    // The selector is filled again and shows the first decision with the
    // saved title, ignoring letter case; its change reloads both lists.
    PopulateDecisions(-1);
    const QString wanted = title.toUpper();
    for (int i = 0; i <= mPmDecisions->count() - 1; ++i) {
        if (mPmDecisions->itemText(i).toUpper() == wanted) {
            mPmDecisions->setCurrentIndex(i);
            break;
        }
    }
}

void MainWindow::ReasonAdd(bool isPro)
{
    if (mPmDecisions->currentIndex() < 0)
        return;
    const qint64 id = SelectedDecisionId();
    Globals::EditRecNo = id;

    class ReasonWindow* editor = ReasonWindow();
    editor->SetDecision(id);
    editor->Pro = isPro;
    editor->BeforeEditReason = QString();
    editor->BeforeEditRating = QString();
    editor->edReason()->setText(QString());
    editor->SetRating(5);
    connect(editor, &ReasonWindow::Saved, this, &MainWindow::ShowSavedReason, Qt::UniqueConnection);
    editor->exec();
}

void MainWindow::ReasonEdit(bool isPro)
{
    if (mPmDecisions->currentIndex() < 0)
        return;
    QListWidget* list = isPro ? mProList : mConList;
    const int row = CurrentRow(list);
    if (row < 0)
        return;
    const qint64 id = SelectedDecisionId();
    Globals::EditRecNo = id;

    const QListWidgetItem* item = list->item(row);
    const QString text = item->data(Qt::DisplayRole).toString();
    const QString rating = item->data(RatingRole).toString();

    class ReasonWindow* editor = ReasonWindow();
    editor->SetDecision(id);
    editor->Pro = isPro;
    editor->BeforeEditReason = text;
    editor->BeforeEditRating = rating;
    editor->edReason()->setText(text);
    editor->SetRating(Rating(rating).Whole());
    connect(editor, &ReasonWindow::Saved, this, &MainWindow::ShowSavedReason, Qt::UniqueConnection);
    editor->exec();
}

void MainWindow::ShowSavedReason(bool isPro)
{
    // The saved side is loaded again keeping its selected row.
    if (isPro)
        UpdateProList(CurrentRow(mProList));
    else
        UpdateConList(CurrentRow(mConList));
}

void MainWindow::ReasonDelete(bool isPro)
{
    QListWidget* list = isPro ? mProList : mConList;
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty() || mPmDecisions->currentIndex() < 0)
        return;
    const qint64 decisionId = SelectedDecisionId();

    if (SupPrefs::Prefs().ConfirmDeletes()) {
        const QString side = isPro ? QStringLiteral("pro") : QStringLiteral("con");
        QString question = QStringLiteral("Delete ");
        if (selected.size() > 1)
            question += QStringLiteral("the selected ") + side + QStringLiteral(" reasons");
        else
            question += side + QStringLiteral(" reason ")
                        + SupMisc::QuotedInMessage(list->item(CurrentRow(list))->data(Qt::DisplayRole).toString());
        question += QLatin1Char('?');
        if (!Globals::AskUser(question, QString(), this))
            return;
    }

    // The selected rows go out of the side as stored when the write reads
    // it, not as listed: another program may have changed it since.
    QVector<Reason> kept;
    QVector<Reason> deleted;
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* item = list->item(row);
        (item->isSelected() ? deleted : kept)
            .append({item->data(Qt::DisplayRole).toString(), Rating(item->data(RatingRole).toString())});
    }

    // Any failure leaves the stored side as it was: nothing is committed, an
    // open transaction is rolled back, and both lists are loaded again so
    // that no row looks deleted that is still stored.
    bool failed = true;
    const std::shared_ptr<Database> db = Globals::DB;
    if (db) {
        const DecisionStore::Outcome outcome = DecisionStore(*db).ChangeSide(
            decisionId, isPro, [&](ReasonList& side) { side.Delete(kept, deleted); });
        failed = outcome != DecisionStore::Outcome::Done;
        if (failed)
            db->Rollback();
    }

    if (failed) {
        Globals::ShowErrorMsg(QStringLiteral("There were errors while deleting reasons."), QString(), this);
        ReloadLists(0, 0);
        return;
    }
    // What another program changed on this side shows too.
    ReloadListInPlace(isPro);
}
