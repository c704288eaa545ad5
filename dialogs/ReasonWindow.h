#pragma once

#include "dialogs/EditorDialog.h"

#include <QString>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class PictureCanvas;

// The modal reason editor: adds a pro or con reason to the decision whose ID
// is Globals::EditRecNo, or replaces the reason being edited (edit mode:
// BeforeEditReason and BeforeEditRating both non-empty). The rating is
// picked by moving the pointer onto one of ten stars r1..r10; the hidden
// label lblRating holds it. After a successful save the main window reloads
// that side's list. Closing ends the instance; the accessor builds a fresh
// one.
class ReasonWindow : public EditorDialog {
    Q_OBJECT
public:
    // Builds the editor (the open instance from here on). Use the accessor
    // ReasonWindow() instead of constructing one directly.
    explicit ReasonWindow(QWidget* parent = nullptr);
    ~ReasonWindow() override;

    // The side: pro (true) or con (false).
    bool Pro = true;
    // The stored text and rating text of the reason being edited; both empty
    // when adding.
    QString BeforeEditReason;
    QString BeforeEditRating;

    bool EditMode() const { return !BeforeEditReason.isEmpty() && !BeforeEditRating.isEmpty(); }

    // Control accessors: the control of that name in this window.
    QLabel* Label2() const;
    QLineEdit* edReason() const;
    QPushButton* btnCancel() const;
    QPushButton* btnOK() const;
    PictureCanvas* Canvas1() const;
    QLabel* Label3() const;
    QLabel* lblTitle() const;
    PictureCanvas* r1() const;
    PictureCanvas* r2() const;
    PictureCanvas* r4() const;
    PictureCanvas* r3() const;
    PictureCanvas* r8() const;
    PictureCanvas* r7() const;
    PictureCanvas* r6() const;
    PictureCanvas* r5() const;
    PictureCanvas* r10() const;
    PictureCanvas* r9() const;
    QLabel* lblRating() const;
    QLabel* Label4() const;
    QLabel* Label5() const;
    QLabel* Label6() const;
    QLabel* Label7() const;
    QLabel* Label8() const;
    QLabel* Label9() const;
    QLabel* Label10() const;
    QLabel* Label11() const;
    QLabel* Label12() const;
    QLabel* Label13() const;
    QLabel* Label1() const;

    // Shows rating n (outside 1..10 it becomes 1); plays no sound.
    void SetRating(qint64 n);
    // Shows the rating that a star's name gives ("r7": 7) and plays the
    // click sound when Globals::RatingSound is on.
    void HandleRatings(const QString& starName);

public slots:
    void btnOK_Action();
    void btnCancel_Action();
    void r1_MouseEnter(PictureCanvas* star);
    void r2_MouseEnter(PictureCanvas* star);
    void r4_MouseEnter(PictureCanvas* star);
    void r3_MouseEnter(PictureCanvas* star);
    void r8_MouseEnter(PictureCanvas* star);
    void r7_MouseEnter(PictureCanvas* star);
    void r6_MouseEnter(PictureCanvas* star);
    void r5_MouseEnter(PictureCanvas* star);
    void r10_MouseEnter(PictureCanvas* star);
    void r9_MouseEnter(PictureCanvas* star);

protected:
    // Return in the reason field saves; true when consumed. Escape closes the
    // editor (EditorDialog::Event_KeyDown).
    bool edReason_KeyDown(QLineEdit* field, QKeyEvent* event);
    // Title, its colour and the side's picture.
    void Event_Activate();

    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void ShowRating(qint64 n);
    bool Save(const QString& text, const QString& rating);
    QLabel* AddLabel(const QString& name, const QString& text, const QRect& geometry);
    PictureCanvas* AddStar(int number, void (ReasonWindow::*handler)(PictureCanvas*));
};

// The accessor: the open reason editor, or a new one.
class ReasonWindow* ReasonWindow();
