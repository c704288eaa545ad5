#pragma once

#include <QPixmap>
#include <QWidget>

class QEnterEvent;
class QPaintEvent;

// A canvas showing one picture as its backdrop at its top left corner, with
// a transparent background elsewhere. It never takes the keyboard focus and
// reports the pointer entering it. The dialogs' icons and the editors' rating
// stars are canvases.
class PictureCanvas : public QWidget {
    Q_OBJECT
public:
    explicit PictureCanvas(QWidget* parent = nullptr);

    // The picture shown; a null pixmap when none (also when given nullptr).
    QPixmap Backdrop() const { return mBackdrop; }
    void SetBackdrop(const QPixmap* picture);

signals:
    // The pointer entered the canvas.
    void MouseEnter(PictureCanvas* canvas);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    QPixmap mBackdrop;
};
