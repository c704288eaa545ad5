#pragma once

#include "dialogs/EditorDialog.h"
#include "model/Rating.h"

#include <QPoint>
#include <QString>

#include <array>
#include <optional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class PictureCanvas;

// The modal reason editor: adds a pro or con reason to the decision whose ID
// its opener gives with SetDecision, or replaces the reason being edited
// (edit mode: BeforeEditReason and BeforeEditRating both non-empty). The
// rating is picked by moving the pointer onto one of ten stars r1..r10; the
// hidden label lblRating shows it. A star that the editor brings under a
// pointer that has not moved (as it appears, or as a message in front of it
// goes) rates nothing until the pointer has left it. After a successful save
// it reports the side it saved (Saved) and closes. Closing ends the
// instance; the accessor builds a fresh one.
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

    // The decision whose reason the editor adds or edits.
    void SetDecision(qint64 id) { mDecisionId = id; }
    qint64 DecisionId() const { return mDecisionId; }

    // Control accessors.
    QLabel* Label2() const { return mLabel2; }
    QLineEdit* edReason() const { return mEdReason; }
    QPushButton* btnCancel() const { return mBtnCancel; }
    QPushButton* btnOK() const { return mBtnOK; }
    PictureCanvas* Canvas1() const { return mCanvas1; }
    QLabel* Label3() const { return mLabel3; }
    QLabel* lblTitle() const { return mLblTitle; }
    PictureCanvas* r1() const { return mStars[0]; }
    PictureCanvas* r2() const { return mStars[1]; }
    PictureCanvas* r4() const { return mStars[3]; }
    PictureCanvas* r3() const { return mStars[2]; }
    PictureCanvas* r8() const { return mStars[7]; }
    PictureCanvas* r7() const { return mStars[6]; }
    PictureCanvas* r6() const { return mStars[5]; }
    PictureCanvas* r5() const { return mStars[4]; }
    PictureCanvas* r10() const { return mStars[9]; }
    PictureCanvas* r9() const { return mStars[8]; }
    QLabel* lblRating() const { return mLblRating; }
    QLabel* Label4() const { return mNumbers[0]; }
    QLabel* Label5() const { return mNumbers[1]; }
    QLabel* Label6() const { return mNumbers[2]; }
    QLabel* Label7() const { return mNumbers[3]; }
    QLabel* Label8() const { return mNumbers[4]; }
    QLabel* Label9() const { return mNumbers[5]; }
    QLabel* Label10() const { return mNumbers[6]; }
    QLabel* Label11() const { return mNumbers[7]; }
    QLabel* Label12() const { return mNumbers[8]; }
    QLabel* Label13() const { return mNumbers[9]; }
    QLabel* Label1() const { return mLabel1; }

    // Shows rating n (outside 1..10 it becomes 1); plays no sound.
    void SetRating(qint64 n);
    // Shows the rating that a star's name gives ("r7": 7) and plays the
    // click sound when Globals::RatingSound is on.
    void HandleRatings(const QString& starName);
    // The rating that Save stores.
    const Rating& CurrentRating() const { return mRating; }

signals:
    // A save went through, on this side (true: pro).
    void Saved(bool pro);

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
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void ShowRating(qint64 n);
    bool Save(const QString& text, const Rating& rating);
    QLabel* AddLabel(const QString& name, const QString& text, const QRect& geometry);
    PictureCanvas* AddStar(int number, void (ReasonWindow::*handler)(PictureCanvas*));
    // Notes where the pointer rests now, as the editor comes up under it.
    void NotePointerAtRest();
    // Whether the star covers the point of the screen.
    static bool Contains(const PictureCanvas* star, const QPoint& globalPoint);

    qint64 mDecisionId = -1;
    // Where the pointer rested when the editor appeared (or came back from
    // under another window), until the pointer has left the star there or
    // entered another: a star that comes to lie under a pointer that has not
    // moved is not a rating the user chose.
    std::optional<QPoint> mRestingPointer;
    Rating mRating;
    QLabel* mLabel2 = nullptr;
    QLineEdit* mEdReason = nullptr;
    QPushButton* mBtnCancel = nullptr;
    QPushButton* mBtnOK = nullptr;
    PictureCanvas* mCanvas1 = nullptr;
    QLabel* mLabel3 = nullptr;
    QLabel* mLblTitle = nullptr;
    // r1 to r10, and the numbers under them (Label4 to Label13).
    std::array<PictureCanvas*, 10> mStars{};
    std::array<QLabel*, 10> mNumbers{};
    QLabel* mLblRating = nullptr;
    QLabel* mLabel1 = nullptr;
};

// The accessor: the open reason editor, or a new one.
class ReasonWindow* ReasonWindow();
