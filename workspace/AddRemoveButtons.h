#pragma once

#include <QWidget>

class QPainter;

// A plus button and a minus button drawn side by side in one small control
// (laid out at 45 by 20). A release over the enabled plus half raises Add,
// one over the enabled minus half raises Remove. The control is drawn
// entirely from six pictures; it has no text, no keyboard handling and never
// takes the focus.
class AddRemoveButtons : public QWidget {
    Q_OBJECT
public:
    explicit AddRemoveButtons(QWidget* parent = nullptr);

    bool AddEnabled() const;
    void SetAddEnabled(bool enabled);
    bool RemoveEnabled() const;
    void SetRemoveEnabled(bool enabled);

    // Shows the current state at once (the next paint when the control is
    // not on screen yet).
    void Update();

    QSize sizeHint() const override;

    // The halves split at this x: plus covers 1..22, minus 23..width-1.
    static constexpr int kSplit = 23;

signals:
    void Add();
    void Remove();
    void Open();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum Half { None = 0, Plus = 1, Minus = 2 };

    void Event_Open();
    void Draw(QPainter& painter) const;
    // The enabled half under (x, y), testing y only when checkY is set.
    Half HalfAt(int x, int y, bool checkY) const;

    qint64 mButton = None;
    bool mAddEnabled = false;
    bool mRemoveEnabled = false;
    bool mTracking = false;
};
