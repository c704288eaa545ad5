#pragma once

#include "dialogs/EditorDialog.h"

#include <QString>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class PictureCanvas;

// The modal decision editor: creates a decision (Globals::EditRecNo -1) or
// renames the decision whose ID is Globals::EditRecNo and edits its notes.
// Titles stay unique ignoring letter case. After a successful save it
// refills the main window's decision selector, selects the saved decision
// and closes. Closing ends the instance; the accessor builds a fresh one.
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

    // Control accessors: the control of that name in this window.
    QLineEdit* edDecision() const;
    QPushButton* btnCancel() const;
    QPushButton* btnOK() const;
    PictureCanvas* Canvas1() const;
    QLabel* Label3() const;
    QPlainTextEdit* edNotes() const;
    QLabel* lblTitle() const;

    // True when some decision in the database has this title, ignoring
    // letter case; false also when the table cannot be read.
    static bool AlreadyGot(const QString& title);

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
    // Writes the decision; false (with the reason shown) when the editor is
    // to stay open.
    bool Save(const QString& title, const QString& notes);
    void RefreshMainWindow(const QString& title);
};

// The accessor: the open decision editor, or a new one.
class DecisionWindow* DecisionWindow();
