#pragma once
// Labels that show worked-out amounts, so that a figure, however long, neither re-lays its window nor
// reads broken.
#include <QLabel>

// A figure in a window's layout: its size is the one the window gives it, never that of the figure it
// holds, so an enormous result cannot push the columns about. A figure too wide for it is read whole
// on its tip.
class FigureLabel : public QLabel {
public:
    explicit FigureLabel(QWidget *parent = nullptr) : QLabel(parent) {}
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The tip as it is shown: the whole figure when it does not fit, else the label's own tip.
    QString TipText() const;

protected:
    bool event(QEvent *event) override;
};

// A word-wrapped sentence whose amounts are never broken across lines: "-$45,254.69" stays on one line
// with its sign. Its text stays as it was set; only the drawing keeps the amounts together.
class SentenceLabel : public QLabel {
public:
    explicit SentenceLabel(QWidget *parent = nullptr);
    // The text as it is laid out: a word joiner after every minus sign that leads an amount.
    static QString KeptTogether(const QString &text);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
