/*
 * Implements the shared editor base: the constructor writes this into the caller's QPointer record
 * and done() clears it, so the next accessor call builds a fresh editor. Helpers build the
 * fixed-size modal window and its standard controls at fixed positions. Keys in the one registered
 * field pass through eventFilter to the editor's handler first; keys reaching the dialog itself go
 * through Event_KeyDown, where Escape rejects.
 */
#include "dialogs/EditorDialog.h"

#include "dialogs/PictureCanvas.h"
#include "shell/Globals.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

EditorDialog::EditorDialog(QPointer<QDialog>& open, QWidget* parent) : QDialog(parent), mOpen(open)
{
    mOpen = this;
}

EditorDialog::~EditorDialog() = default;

QString EditorDialog::RowMissingMessage()
{
    return QStringLiteral("The decision could not be found in the database.");
}

void EditorDialog::SetUpWindow(const QString& name, const QString& title, const QSize& size)
{
    setObjectName(name);
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    setFixedSize(size);
    // The dialog is deleted once closed, so only QPointer references such as mOpen stay valid
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
}

QPushButton* EditorDialog::AddButton(const QString& name, const QString& caption, const QRect& geometry)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setGeometry(geometry);
    // With neither flag, Return in the dialog presses no button by itself; only a field handler
    // such as ReturnClicks does.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

PictureCanvas* EditorDialog::AddIcon()
{
    auto* icon = new PictureCanvas(this);
    icon->setObjectName(QStringLiteral("Canvas1"));
    icon->setGeometry(359, 14, 48, 48);
    return icon;
}

QLabel* EditorDialog::AddHeading()
{
    auto* heading = new QLabel(QStringLiteral("Title"), this);
    heading->setObjectName(QStringLiteral("lblTitle"));
    heading->setGeometry(20, 14, 323, 20);
    QFont font = heading->font();
    font.setPointSize(14);
    font.setBold(true);
    heading->setFont(font);
    return heading;
}

QLineEdit* EditorDialog::NewField(const QString& name, const QRect& geometry,
                                  std::function<bool(QLineEdit*, QKeyEvent*)> keyDown)
{
    auto* field = new QLineEdit(this);
    field->setObjectName(name);
    field->setGeometry(geometry);
    // No length limit of its own (a line edit cuts text at 32767 characters).
    field->setMaxLength(std::numeric_limits<int>::max());
    field->installEventFilter(this);
    // Only one field is tracked: a second call replaces the handler, and the first field's keys
    // then fall through to QDialog's filter.
    mField = field;
    mFieldKeyDown = std::move(keyDown);
    return field;
}

bool EditorDialog::ReturnClicks(QPushButton* button, QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return) {
        button->click();
        return true;
    }
    return false;
}

bool EditorDialog::Event_KeyDown(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return false;
}

void EditorDialog::keyPressEvent(QKeyEvent* event)
{
    if (Event_KeyDown(event))
        event->accept();
    else
        QDialog::keyPressEvent(event);
}

bool EditorDialog::eventFilter(QObject* watched, QEvent* event)
{
    // A destroyed field fails the QPointer check and never reaches the handler; a true result
    // keeps the key from the line edit.
    if (event->type() == QEvent::KeyPress && mField && watched == mField && mFieldKeyDown)
        return mFieldKeyDown(mField, static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

void EditorDialog::done(int result)
{
    // Leaves the record alone if it already points at another dialog.
    if (mOpen == this)
        mOpen = nullptr;
    QDialog::done(result);
}

void EditorDialog::ReportFailedWrite(DecisionStore::Outcome outcome)
{
    // Every outcome except Missing, Failed included, goes to the global database error.
    if (outcome == DecisionStore::Outcome::Missing)
        Globals::ShowErrorMsg(RowMissingMessage(), QString(), this);
    else
        Globals::DisplayDatabaseError(true);
}
