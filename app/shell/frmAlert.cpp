#include "shell/frmAlert.h"

#include "common/capplog.h"
#include "common/modForms.h"
#include "common/modWindows.h"
#include "common/Globals.h"
#include "ui/Ui.h"
#include "shell/frmAlertFace.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <cmath>

// The names the face promises its callers.
ZV_FACE_CHECK(frmAlert, frmAlertFace, DisplayAlert);

std::int16_t frmAlert::AlertCount = 0;

namespace {

constexpr int px(int twips) { return twips / frmAlert::TwipsPerPixel; }

const QColor kBlue(125, 187, 227);

QPixmap stopPicture()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF octagon;
    for (int i = 0; i < 8; ++i) {
        const double a = (22.5 + 45.0 * i) * 3.14159265358979 / 180.0;
        octagon << QPointF(16 + 15 * std::cos(a), 16 + 15 * std::sin(a));
    }
    p.setBrush(QColor(200, 30, 30));
    p.setPen(QPen(Qt::white, 2));
    p.drawPolygon(octagon);
    p.setPen(QPen(Qt::white, 3));
    p.drawLine(9, 16, 23, 16);
    return pm;
}

QPixmap profitPicture()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(40, 160, 60));
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 30, 30);
    p.setPen(QPen(Qt::white, 3));
    p.drawLine(8, 22, 16, 10);
    p.drawLine(16, 10, 24, 22);
    return pm;
}

QPixmap linkPicture(const QColor &colour)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(13, 8), QPointF(4, 14)}));
    return pm;
}

QPixmap closePicture()
{
    QPixmap pm(13, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(2, 2, 11, 10);
    p.drawLine(11, 2, 2, 10);
    return pm;
}

} // namespace

frmAlert::frmAlert(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    Forms::Enter(this, frmAlertFace::Name);
    setWindowTitle(QString());
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9);
    setFont(font);
    resize(px(DesignWidth), px(2490));

    imgStop = label(QStringLiteral("imgStop"), QString(), 150, 165, 480, 480);
    imgStop->setPixmap(stopPicture());
    imgStop->hide();
    imgProfit = label(QStringLiteral("imgProfit"), QString(), 135, 165, 480, 480);
    imgProfit->setPixmap(profitPicture());
    imgProfit->hide();

    lblTitle = label(QStringLiteral("lblTitle"), QString(), 690, 240, 3345, 315);
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPointSizeF(9.75);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblTitle->setStyleSheet(QStringLiteral("color: rgb(0,0,128);"));
    lblTitle->setWordWrap(true);

    QFont small(QStringLiteral("Arial"));
    small.setPointSizeF(8.25);
    lblAlert = label(QStringLiteral("lblAlert"), QString(), 165, 690, 4245, 405);
    lblAlert->setFont(small);
    lblAlert->setStyleSheet(QStringLiteral("color: black;"));
    lblAlert->setWordWrap(true);

    QLabel *want = label(QStringLiteral("Label"), QStringLiteral("I want to..."), 105, 1140, 0, 0);
    QFont bold(QStringLiteral("Arial"));
    bold.setPointSizeF(9);
    bold.setBold(true);
    want->setFont(bold);
    want->setStyleSheet(QStringLiteral("color: white;"));
    want->adjustSize();

    label(QStringLiteral("imgViewStop"), QString(), 735, 1620, 240, 240)->setPixmap(linkPicture(QColor(200, 30, 30)));
    lblViewTrade = label(QStringLiteral("lblViewTrade"), QStringLiteral("Close the Trade..."), 945, 1635, 0, 0);
    label(QStringLiteral("imgContinue"), QString(), 750, 1965, 240, 240)->setPixmap(linkPicture(QColor(40, 160, 60)));
    lblContinue = label(QStringLiteral("lblContinue"), QStringLiteral("Continue what I was doing..."), 945, 2010, 0, 0);
    for (QLabel *link : {lblViewTrade, lblContinue}) {
        link->setFont(small);
        link->adjustSize();
    }
    imgClose = label(QStringLiteral("imgClose"), QString(), 4305, 165, 195, 180);
    imgClose->setPixmap(closePicture());
    imgClose->setToolTip(QStringLiteral("Close the alert"));
    for (QLabel *clickable : {lblViewTrade, lblContinue, imgClose}) {
        clickable->setCursor(Qt::PointingHandCursor);
        clickable->installEventFilter(this);
    }

    tmrOpen.setInterval(5);
    tmrAlert.setInterval(5000);
    tmrClose.setInterval(8);
    connect(&tmrOpen, &QTimer::timeout, this, &frmAlert::tmrOpen_Timer);
    connect(&tmrAlert, &QTimer::timeout, this, &frmAlert::tmrAlert_Timer);
    connect(&tmrClose, &QTimer::timeout, this, &frmAlert::tmrClose_Timer);
}

frmAlert::~frmAlert()
{
    if (slot_ > 0 && AlertCount > 0)
        --AlertCount;
}

QLabel *frmAlert::label(const QString &name, const QString &text, int left, int top, int width, int height)
{
    auto *l = new QLabel(text, this);
    l->setObjectName(name);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->move(px(left), px(top));
    if (width > 0)
        l->resize(px(width), px(height));
    return l;
}

void frmAlert::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), kBlue);
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(QPalette::Base));
    p.drawRoundedRect(QRectF(px(60), px(60), px(4530), px(2370)), 8, 8);
    p.fillRect(QRect(px(60), px(1080), px(4530), px(330)), kBlue);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(px(4095), px(-75), px(705), px(570)), 6, 6);
}

bool frmAlert::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == lblViewTrade)
            lblViewTrade_Click();
        else if (watched == lblContinue)
            lblContinue_Click();
        else if (watched == imgClose)
            imgClose_Click();
        else
            return QWidget::eventFilter(watched, event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmAlert::place()
{
    setGeometry(px(left_), px(top_), px(width_), px(height_));
}

void frmAlert::DisplayAlert(const QString &MessageText, const QString &strTitle, std::int32_t lngTrade_ID,
                            std::int16_t Duration, std::int32_t imgType)
{
    AlertCount = AlertCount == 6 ? 1 : static_cast<std::int16_t>(AlertCount + 1);
    slot_ = AlertCount;

    lblTitle->setText(strTitle);
    lblAlert->setText(MessageText);
    tradeId_ = lngTrade_ID;
    (imgType != 0 ? imgStop : imgProfit)->setVisible(true);
    tmrAlert.setInterval(Duration);

    // The usable area of the primary screen (without panels); a borderless card has no frame to
    // subtract.
    const QRect usable = QGuiApplication::primaryScreen()->availableGeometry();
    borderWidth_ = 0;
    borderHeight_ = 0;
    height_ = 200;
    width_ = DesignWidth + borderWidth_ - 100;
    left_ = (usable.x() + usable.width()) * TwipsPerPixel - (width_ + 100);
    top_ = (usable.y() + usable.height()) * TwipsPerPixel - (200 + borderHeight_ + (slot_ - 1) * SlotSpacing);
    place();

    show();
    raise();
    activateWindow();
    autoClose_ = Notifications_Close;
    tmrOpen.start();
}

void frmAlert::tmrOpen_Timer()
{
    if (height_ >= borderHeight_ + OpenClientHeight) {
        tmrOpen.stop();
        // A zero interval would fire at once: a Duration of 0 means the alert stays.
        if (autoClose_ && tmrAlert.interval() > 0)
            tmrAlert.start();
        return;
    }
    height_ += 30;
    top_ -= 30;
    place();
    QCoreApplication::processEvents();
}

void frmAlert::tmrAlert_Timer()
{
    tmrAlert.stop();
    if (autoClose_)
        tmrClose.start();
}

void frmAlert::tmrClose_Timer()
{
    if (unloading_)
        return;
    if (height_ <= 120) {
        unloading_ = true;
        tmrOpen.stop();
        tmrAlert.stop();
        tmrClose.stop();
        Forms::Unload(this);
        return;
    }
    height_ -= 30;
    top_ += 30;
    place();
}

void frmAlert::lblContinue_Click() { tmrClose.start(); }

void frmAlert::imgClose_Click() { tmrClose.start(); }

void frmAlert::lblViewTrade_Click()
{
    tmrClose.start();
    try {
        if (tradeId_ == -1) {
            zv::ui::Show(QStringLiteral("Testing Notifications"), zv::ui::buttons::OK, zv::ui::icon::Information,
                         QString(), zv::ui::BoxStyle::System);
            return;
        }
        QWidget *close = Forms::LoadForm(QStringLiteral("frmCloseTrade"));
        if (!close)
            return;
        modWindows::ShowInFront(close);
        Forms::CallByName(close, "ShowDetails", {tradeId_});
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, QStringLiteral("frmAlert"), QStringLiteral("lblViewTrade_Click"), e, true);
    }
}
