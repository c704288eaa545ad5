#pragma once

#include <QLabel>
#include <QPixmap>

// A dialog's icon: a transparent, unfocusable label showing one picture at
// its top left corner.
inline QLabel* NewCanvas(QWidget* parent)
{
    auto* canvas = new QLabel(parent);
    canvas->setFocusPolicy(Qt::NoFocus);
    canvas->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    canvas->setAutoFillBackground(false);
    return canvas;
}

// Shows the picture, or nothing when there is none.
inline void SetBackdrop(QLabel* canvas, const QPixmap* picture)
{
    canvas->setPixmap(picture ? *picture : QPixmap());
}
