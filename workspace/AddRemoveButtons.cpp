#include "workspace/AddRemoveButtons.h"

#include "shell/AppResources.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace {

QPoint EventPoint(const QMouseEvent* event)
{
    // Whole pixels, rounding towards minus infinity so that a point just left
    // of or above the control never counts as column or row 0.
    const QPointF p = event->position();
    return QPoint(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
}

void DrawPicture(QPainter& painter, int x, const QPixmap* picture)
{
    if (picture && !picture->isNull())
        painter.drawPixmap(x, 0, *picture);
}

}  // namespace

AddRemoveButtons::AddRemoveButtons(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_MouseNoMask);
    // The control is part of its window from construction on: it opens now,
    // before any caller can set the enabled states.
    Event_Open();
}

void AddRemoveButtons::Event_Open()
{
    emit Open();
    mAddEnabled = true;
    mRemoveEnabled = true;
}

bool AddRemoveButtons::AddEnabled() const { return mAddEnabled; }

void AddRemoveButtons::SetAddEnabled(bool enabled)
{
    mAddEnabled = enabled;
    Update();
}

bool AddRemoveButtons::RemoveEnabled() const { return mRemoveEnabled; }

void AddRemoveButtons::SetRemoveEnabled(bool enabled)
{
    mRemoveEnabled = enabled;
    Update();
}

QSize AddRemoveButtons::sizeHint() const { return QSize(45, 20); }

void AddRemoveButtons::Update()
{
    // Qt draws only inside paint events: repaint synchronously so the screen
    // shows this state before the caller goes on (a modal dialog opened by an
    // Add handler keeps the pressed half on screen).
    if (isVisible())
        repaint();
    else
        update();
}

void AddRemoveButtons::Draw(QPainter& painter) const
{
    if (mButton != Plus)
        DrawPicture(painter, 0, mAddEnabled ? picadd() : picadddisabled());
    if (mButton != Minus)
        DrawPicture(painter, kSplit, mRemoveEnabled ? picremove() : picremovedisabled());
    if (mButton == Plus)
        DrawPicture(painter, 0, picaddpressed());
    if (mButton == Minus)
        DrawPicture(painter, kSplit, picremovepressed());
}

void AddRemoveButtons::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Draw(painter);
}

AddRemoveButtons::Half AddRemoveButtons::HalfAt(int x, int y, bool checkY) const
{
    if (checkY && !(y > 0 && y < height()))
        return None;
    Half half = None;
    if (x > 0 && x < kSplit && mAddEnabled)
        half = Plus;
    if (x >= kSplit && x < width() && mRemoveEnabled)
        half = Minus;
    return half;
}

void AddRemoveButtons::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint p = EventPoint(event);
    mButton = HalfAt(p.x(), p.y(), false);
    mTracking = true;
    Update();
    // Every press takes the mouse until its release, whatever was marked.
    event->accept();
}

void AddRemoveButtons::mouseMoveEvent(QMouseEvent* event)
{
    if (!mTracking) {
        event->ignore();
        return;
    }
    const QPoint p = EventPoint(event);
    mButton = HalfAt(p.x(), p.y(), true);
    Update();
}

void AddRemoveButtons::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !mTracking) {
        event->ignore();
        return;
    }
    mTracking = false;
    const QPoint p = EventPoint(event);
    // The release point and the enabled states at this moment decide, not the
    // half that was pressed. The handler runs while the half is still drawn
    // pressed.
    const QPointer<AddRemoveButtons> self(this);
    switch (HalfAt(p.x(), p.y(), true)) {
    case Plus:
        emit Add();
        break;
    case Minus:
        emit Remove();
        break;
    case None:
        break;
    }
    if (!self)
        return;  // a handler closed the window holding the control
    mButton = None;
    Update();
}
