#pragma once

#include "dialogs/EditorDialog.h"

#include <QString>

#include <optional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class PictureCanvas;

// The modal decision editor: creates a decision (SetDecision(-1), as built)
// or renames the decision whose ID its opener gives with SetDecision and
// edits its notes. Titles stay unique ignoring letter case. After a
// successful save it reports the saved decision (Saved) and closes. Closing
// ends the instance; the accessor builds a fresh one.
class DecisionWindow : public EditorDialog {
    Q_OBJECT
public:
    // Builds the editor (the open instance from here on). Use the accessor
    // DecisionWindow() instead of constructing one directly.
    explicit DecisionWindow(QWidget* parent = nullptr);
    ~DecisionWindow() override;

    // The decision's title as stored when the editor was opened for editing;
    // empty for a new decision.
    QString BeforeEditDecision;

    // The decision the editor works on: -1 creates a new one. Sets the
    // heading to match.
    void SetDecision(qint64 id);
    qint64 DecisionId() const { return mDecisionId; }

    // Control accessors.
    QLineEdit* edDecision() const { return mEdDecision; }
    QPushButton* btnCancel() const { return mBtnCancel; }
    QPushButton* btnOK() const { return mBtnOK; }
    PictureCanvas* Canvas1() const { return mCanvas1; }
    QLabel* Label3() const { return mLabel3; }
    QPlainTextEdit* edNotes() const { return mEdNotes; }
    QLabel* lblTitle() const { return mLblTitle; }

    // Whether some decision in the database has this title, ignoring letter
    // case (false without a database); nothing when the table cannot be read.
    static std::optional<bool> AlreadyGot(const QString& title);

signals:
    // A save went through: the decision's title as saved and its ID.
    void Saved(const QString& title, qint64 id);

public slots:
    void btnOK_Action();
    void btnCancel_Action();

protected:
    void Event_Open();
    // Return in the title field saves; true when consumed. Escape closes the
    // editor (EditorDialog::Event_KeyDown).
    bool edDecision_KeyDown(QLineEdit* field, QKeyEvent* event);

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();
    // Writes the decision; its ID, or nothing (with the reason shown) when
    // the editor is to stay open.
    std::optional<qint64> Save(const QString& title, const QString& notes);

    qint64 mDecisionId = -1;
    QLineEdit* mEdDecision = nullptr;
    QPushButton* mBtnCancel = nullptr;
    QPushButton* mBtnOK = nullptr;
    PictureCanvas* mCanvas1 = nullptr;
    QLabel* mLabel3 = nullptr;
    QPlainTextEdit* mEdNotes = nullptr;
    QLabel* mLblTitle = nullptr;
};

// The accessor: the open decision editor, or a new one.
class DecisionWindow* DecisionWindow();
