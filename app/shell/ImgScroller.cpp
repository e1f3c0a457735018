/*
 * Shows a picture in a label that two scroll bars move about, or scales it to fill the control.
 * Changes of size and mode go through layOut, which places the parts and then has SetScrollbar
 * work out the ranges from them. The bars count in twips, and px turns their values into pixels as
 * the label moves.
 */
#include "shell/ImgScroller.h"

#include <QLabel>
#include <QScrollBar>
#include <QStyle>

ImgScroller::ImgScroller(QWidget *parent) : QWidget(parent)
{
    resize(px(4800), px(3600));
    imgPic = new QLabel(this);
    imgPic->setObjectName(QStringLiteral("imgPic"));
    imgPic->setScaledContents(false);
    imgPic->move(0, 0);
    VScroll = new QScrollBar(Qt::Vertical, this);
    VScroll->setObjectName(QStringLiteral("VScroll"));
    HScroll = new QScrollBar(Qt::Horizontal, this);
    HScroll->setObjectName(QStringLiteral("HScroll"));
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    for (QScrollBar *bar : {VScroll, HScroll}) {
        bar->setRange(0, 0);
        bar->setSingleStep(100);
        bar->setPageStep(200);
    }
    // Placed once in the corners; the first layout replaces this before the control is seen.
    HScroll->setGeometry(0, height() - extent, width(), extent);
    VScroll->setGeometry(width() - extent, 0, extent, height() - extent);
    // valueChanged covers dragging as well as the release.
    connect(HScroll, &QScrollBar::valueChanged, this, [this](int pos) { imgPic->move(-px(pos), imgPic->y()); });
    connect(VScroll, &QScrollBar::valueChanged, this, [this](int pos) { imgPic->move(imgPic->x(), -px(pos)); });
    VScroll->raise();
    HScroll->raise();
}

QSize ImgScroller::pictureTwips() const
{
    if (picture_.isNull())
        return {0, 0};
    const QSizeF size = picture_.deviceIndependentSize();
    return {qRound(size.width() * TwipsPerPixel), qRound(size.height() * TwipsPerPixel)};
}

void ImgScroller::showPicture()
{
    imgPic->setPixmap(picture_);
    // In stretch mode the label keeps the control's size, which layOut sets.
    if (!stretch_) {
        const QSize t = pictureTwips();
        imgPic->resize(px(t.width()), px(t.height()));
    }
}

void ImgScroller::SetPictureValue(const QPixmap &picture)
{
    picture_ = picture;
    showPicture();
}

void ImgScroller::SetPicture(const QPixmap &picture)
{
    SetPictureValue(picture);
    SetScrollbar();
    emit PropertyChanged(QStringLiteral("PICTURE"));
    // Set after the signal, so a directly connected slot still reads the earlier value of
    // Datachanged.
    dataChanged_ = true;
}

void ImgScroller::SetStretchIt(bool stretch)
{
    stretch_ = stretch;
    imgPic->setScaledContents(stretch);
    emit PropertyChanged(QStringLiteral("StretchIt"));
    VScroll->setVisible(!stretch);
    HScroll->setVisible(!stretch);
    // layOut gives the label its stretched size; on leaving stretch mode, showPicture then puts
    // back the picture's own size.
    layOut();
    showPicture();
}

void ImgScroller::SetDatachanged(bool changed)
{
    dataChanged_ = changed;
    emit PropertyChanged(QStringLiteral("Datachanged"));
}

void ImgScroller::SetScrollbar()
{
    // Dropping the ranges to 0 also drops the bars' values to 0, and valueChanged takes the label
    // back to the origin, so a resize returns the view to the top left.
    HScroll->setMaximum(0);
    VScroll->setMaximum(0);
    // Ranges are plain ints: a screen shot of any size scrolls.
    const QSize t = stretch_ ? QSize(tw(width()), tw(height())) : pictureTwips();
    const int picW = t.width(), picH = t.height();
    // A picture 6000 twips wide over a bar of 4560 gives 6000 - 4560 + 100 = 1540, so its right
    // edge can come in to 4460. Downwards the extra is 300, which leaves room for the horizontal
    // bar. When stretched, the control is compared with itself and both ranges stay 0.
    if (picW > tw(width()))
        HScroll->setMaximum(picW - tw(HScroll->width()) + 100);
    if (picH > tw(height()))
        VScroll->setMaximum(picH - tw(VScroll->height()) + 300);
}

void ImgScroller::Refresh()
{
    layOut();
}

void ImgScroller::Clear()
{
    picture_ = QPixmap();
    imgPic->clear();
    if (!stretch_)
        imgPic->resize(0, 0);
}

void ImgScroller::layOut()
{
    if (!stretch_) {
        const int vw = VScroll->width(), hh = HScroll->height();
        VScroll->setGeometry(width() - vw, 0, vw, height());
        HScroll->setGeometry(0, height() - hh, width() - vw, hh);
        imgPic->move(0, 0);
    } else {
        imgPic->setGeometry(0, 0, width(), height());
    }
    SetScrollbar();
}

void ImgScroller::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void ImgScroller::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    layOut();
}
