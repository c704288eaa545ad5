#pragma once

#include "model/DecisionStore.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class PictureCanvas;

// What the modal editors (decision, reason) have in common: a fixed-size
// window that deletes itself when closed, the side's picture at the top
// right, a bold heading, a "Save" and a "Cancel" button of which neither is
// the default, one single-line field whose keys go to the editor first, and
// Escape closing the editor without writing. Each editor's accessor keeps
// the open instance; closing the editor clears it, so the accessor builds a
// fresh one next time.
class EditorDialog : public QDialog {
    Q_OBJECT
public:
    ~EditorDialog() override;

    // Message shown when the decision being edited is no longer stored.
    static QString RowMissingMessage();

    // A closed editor is over: the accessor builds a fresh one from now on.
    void done(int result) override;

protected:
    // `open` is the accessor's record of the open editor: it holds this one
    // from the start of its construction until it closes.
    EditorDialog(QPointer<QDialog>& open, QWidget* parent);

    // The window's name and title, fixed size, title bar with close and
    // minimise boxes; modal, deleted when closed.
    void SetUpWindow(const QString& name, const QString& title, const QSize& size);
    // A push button that is neither the default nor an auto-default one.
    QPushButton* AddButton(const QString& name, const QString& caption, const QRect& geometry);
    // The picture at the top right, named "Canvas1".
    PictureCanvas* AddIcon();
    // The bold heading "lblTitle" across the top.
    QLabel* AddHeading();
    // The single-line field; each key typed in it goes first to `handler`,
    // which returns true when it consumed the key.
    template <class Editor>
    QLineEdit* AddField(const QString& name, const QRect& geometry,
                        bool (Editor::*handler)(QLineEdit*, QKeyEvent*))
    {
        return NewField(name, geometry, [this, handler](QLineEdit* field, QKeyEvent* event) {
            return (static_cast<Editor*>(this)->*handler)(field, event);
        });
    }

    // Return (only: the keypad's Enter is left alone) clicks `button`, which
    // runs its action exactly as a click does; true when consumed.
    static bool ReturnClicks(QPushButton* button, QKeyEvent* event);

    // Escape closes the editor without writing; true when consumed.
    bool Event_KeyDown(QKeyEvent* event);

    // Tells the user why a write did not go through: the decision is no
    // longer stored (within the editor), or the database's error (with a
    // rollback). The editor stays open.
    void ReportFailedWrite(DecisionStore::Outcome outcome);

    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* NewField(const QString& name, const QRect& geometry,
                        std::function<bool(QLineEdit*, QKeyEvent*)> keyDown);

    QPointer<QDialog>& mOpen;
    QPointer<QLineEdit> mField;
    std::function<bool(QLineEdit*, QKeyEvent*)> mFieldKeyDown;
};
