#pragma once

#include <QLabel>
#include <QString>

class QEvent;
class QResizeEvent;

// The result line under the reason lists: a verdict, the decision's title in
// double quotes and the margin, wrapped over the label's lines. While the
// whole line does not fit the label, the title is shortened in its middle
// with an ellipsis, just enough for verdict and margin to stay in sight, and
// the full line becomes the tool tip; each change of the label's size fits
// it again.
class ResultLabel : public QLabel {
    Q_OBJECT
public:
    explicit ResultLabel(const QString& text, QWidget* parent = nullptr);

    // Shows verdict + the title in double quotes + margin.
    void SetLine(const QString& verdict, const QString& title, const QString& margin);
    // Shows nothing. (Set the label's text through these two only.)
    void Clear();
    // The line as set, its title whole.
    QString FullLine() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString Line(const QString& title) const;
    bool Fits(const QString& text) const;
    void Fit();

    bool mHasLine = false;
    QString mVerdict;
    QString mTitle;
    QString mMargin;
};
