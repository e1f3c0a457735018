#pragma once
// A picture shown at its own size under two scroll bars, or stretched over the whole control without
// them. Lengths and scroll positions are in twips, as the hosts place the control.
#include "common/Twips.h"

#include <QPixmap>
#include <QWidget>

class QLabel;
class QScrollBar;

class ImgScroller : public QWidget {
    Q_OBJECT
public:
    static constexpr int TwipsPerPixel = Twips::PerPixel;

    explicit ImgScroller(QWidget *parent = nullptr);

    QPixmap Picture() const { return picture_; }
    // Assignment by value: the picture only; ranges and Datachanged stay as they are.
    void SetPictureValue(const QPixmap &picture);
    // Assignment by reference: the picture, new ranges, "PICTURE" announced, Datachanged set.
    void SetPicture(const QPixmap &picture);

    bool StretchIt() const { return stretch_; }
    void SetStretchIt(bool stretch);

    bool Datachanged() const { return dataChanged_; }
    void SetDatachanged(bool changed);

    void SetScrollbar();
    void Refresh();
    // Empties the picture; the ranges stay until the next layout or assignment.
    void Clear();

    QLabel *imgPic;
    QScrollBar *VScroll;
    QScrollBar *HScroll;

signals:
    void PropertyChanged(const QString &name);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void layOut();
    void showPicture();
    static int px(int twips) { return (twips + (twips >= 0 ? 7 : -7)) / TwipsPerPixel; }
    static int tw(int pixels) { return pixels * TwipsPerPixel; }

    // The picture's size in twips from its device-independent size, so a high-resolution picture
    // keeps its measure.
    QSize pictureTwips() const;

    QPixmap picture_;
    bool stretch_ = false;
    bool dataChanged_ = false;
};
