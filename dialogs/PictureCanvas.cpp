/*
 * Keeps its own copy of the given picture and paints it at the top left corner. After the base
 * handling of each pointer entry, it emits MouseEnter with itself.
 */
#include "dialogs/PictureCanvas.h"

#include <QEnterEvent>
#include <QPainter>

PictureCanvas::PictureCanvas(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
}

void PictureCanvas::SetBackdrop(const QPixmap* picture)
{
    mBackdrop = picture ? *picture : QPixmap();
    update();
}

void PictureCanvas::paintEvent(QPaintEvent*)
{
    if (mBackdrop.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, mBackdrop);
}

void PictureCanvas::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    emit MouseEnter(this);
}
