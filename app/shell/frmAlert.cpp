/*
 * Shows notification cards that slide up from the bottom right corner, wait and slide down again.
 * DisplayAlert takes a slot, places the card almost closed and starts tmrOpen; once the card is
 * up, tmrAlert waits for the given time and tmrClose then lowers the card and unloads it. A click
 * on a link or on the close glyph starts tmrClose directly. The cards share a list ordered by age,
 * from which free slots are worked out, and a count of those displayed.
 */
#include "shell/frmAlert.h"

#include "common/Globals.h"
#include "common/Look.h"
#include "common/LotState.h"
#include "common/capplog.h"
#include "common/faces/frmCloseTradeFace.h"
#include "common/faces/frmViewTradeFace.h"
#include "common/modForms.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "shell/frmAlertFace.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

// The names the face promises its callers.
ZV_FACE_CHECK(frmAlert, frmAlertFace, DisplayAlert);
ZV_FACE_CHECK(frmAlert, frmAlertFace, DisplayStopList);

// Raised by DisplayAlert and lowered in the destructor, so a card that has left the list still
// counts until it is destroyed.
std::int16_t frmAlert::AlertCount = 0;

namespace {

// The alerts up, oldest first.
QList<frmAlert *> &Showing()
{
    // Holds bare pointers, so a card has to be taken out before it dies. The destructor does this
    // for cards that did not leave the list earlier.
    static QList<frmAlert *> showing;
    return showing;
}

constexpr int px(int twips)
{
    return twips / frmAlert::TwipsPerPixel;
}

const QColor &kBlue = Look::Colour::AlertBand;

QPixmap picture(const char *name, int width, int height)
{
    return Look::Picture(QLatin1String(name), QSize(width, height));
}

} // namespace

frmAlert::frmAlert(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    Forms::Enter(this, frmAlertFace::Name);
    setWindowTitle(QString());
    setFont(Look::ProgramFont(9));
    resize(px(DesignWidth), px(2490));

    imgStop = label(QStringLiteral("imgStop"), QString(), 150, 165, 480, 480);
    imgStop->setPixmap(picture("alert-stop.svg", 32, 32));
    imgStop->hide();
    imgProfit = label(QStringLiteral("imgProfit"), QString(), 135, 165, 480, 480);
    imgProfit->setPixmap(picture("alert-profit.svg", 32, 32));
    imgProfit->hide();

    lblTitle = label(QStringLiteral("lblTitle"), QString(), 690, 240, 3345, 315);
    lblTitle->setFont(Look::ProgramFont(9.75, true));
    lblTitle->setStyleSheet(QStringLiteral("color: %1;").arg(Look::Colour::AlertTitle.name()));
    lblTitle->setWordWrap(true);

    const QFont small = Look::ProgramFont(8.25);
    lblAlert = label(QStringLiteral("lblAlert"), QString(), 165, 690, 4245, 405);
    lblAlert->setFont(small);
    lblAlert->setStyleSheet(QStringLiteral("color: black;"));
    lblAlert->setWordWrap(true);

    QLabel *want = label(QStringLiteral("Label"), QStringLiteral("I want to..."), 105, 1140, 0, 0);
    want->setFont(Look::ProgramFont(9, true));
    want->setStyleSheet(QStringLiteral("color: white;"));
    want->adjustSize();

    label(QStringLiteral("imgViewStop"), QString(), 735, 1620, 240, 240)
        ->setPixmap(picture("alert-link-stop.svg", 16, 16));
    lblViewTrade = label(QStringLiteral("lblViewTrade"), QStringLiteral("Close the Trade..."), 945, 1635, 0, 0);
    label(QStringLiteral("imgContinue"), QString(), 750, 1965, 240, 240)
        ->setPixmap(picture("alert-link-continue.svg", 16, 16));
    lblContinue = label(QStringLiteral("lblContinue"), QStringLiteral("Continue what I was doing..."), 945, 2010, 0, 0);
    for (QLabel *link : {lblViewTrade, lblContinue}) {
        link->setFont(small);
        link->adjustSize();
    }
    imgClose = label(QStringLiteral("imgClose"), QString(), 4305, 165, 195, 180);
    imgClose->setPixmap(picture("alert-close.svg", 13, 12));
    imgClose->setToolTip(QStringLiteral("Close the alert"));
    // A QLabel has no clicked signal, so the card filters these labels' events and acts on the
    // mouse release.
    for (QLabel *clickable : {lblViewTrade, lblContinue, imgClose}) {
        clickable->setCursor(Qt::PointingHandCursor);
        clickable->installEventFilter(this);
    }

    tmrOpen.setInterval(5);
    // Only a starting value: DisplayAlert replaces it with its Duration.
    tmrAlert.setInterval(5000);
    tmrClose.setInterval(8);
    connect(&tmrOpen, &QTimer::timeout, this, &frmAlert::tmrOpen_Timer);
    connect(&tmrAlert, &QTimer::timeout, this, &frmAlert::tmrAlert_Timer);
    connect(&tmrClose, &QTimer::timeout, this, &frmAlert::tmrClose_Timer);
}

frmAlert::~frmAlert()
{
    // slot_ is still 0 when DisplayAlert was never called, and such a card was never counted.
    if (slot_ > 0 && AlertCount > 0)
        --AlertCount;
    Showing().removeAll(this);
}

int frmAlert::SlotsOnScreen()
{
    const int usable = QGuiApplication::primaryScreen()->availableGeometry().height() * TwipsPerPixel;
    // A usable height of 10200 twips gives 4 slots. One below 2550 would give 0 and is raised to
    // 1, so there is a slot even on a very low screen.
    return std::clamp(usable / SlotSpacing, 1, int(MaxSlots));
}

int frmAlert::takeSlot()
{
    QList<frmAlert *> &showing = Showing();
    const int count = SlotsOnScreen();
    for (int slot = 1; slot <= count; ++slot)
        if (std::none_of(showing.begin(), showing.end(), [slot](const frmAlert *a) { return a->slot_ == slot; }))
            return slot;
    // Every slot is taken: the oldest alert leaves now rather than lie under the new one.
    for (frmAlert *oldest : showing) {
        // The number of slots follows the screen's present height, so an older card may stand in a
        // slot beyond it. Such a card is passed over, as its place is no longer one to hand out.
        if (oldest->slot_ < 1 || oldest->slot_ > count)
            continue;
        // Copied first, since the card may be gone after the unload. With four slots taken and the
        // oldest card in slot 2, the new one gets 2. Changing the list inside the loop is all
        // right only because the function returns in the same pass.
        const int slot = oldest->slot_;
        showing.removeAll(oldest);
        // Makes a closing tick that still arrives return at once instead of unloading the card a
        // second time.
        oldest->unloading_ = true;
        oldest->tmrOpen.stop();
        oldest->tmrAlert.stop();
        oldest->tmrClose.stop();
        oldest->hide();
        Forms::Unload(oldest);
        return slot;
    }
    return 1;
}

// Positions and sizes are in twips. A width of 0 leaves the size alone; the caller then calls
// adjustSize once text and font are set.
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

// Later shapes cover earlier ones, so the order matters. The last blue shape runs past the top and
// right edges, leaving only its lower left corner visible as a rounding. The drawing keeps its
// full-size coordinates, so a half-risen card shows just its upper part.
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

// The twips fields hold the true place and pixels are derived from them each time, so rounding
// does not add up over the slide.
void frmAlert::place()
{
    setGeometry(px(left_), px(top_), px(width_), px(height_));
}

void frmAlert::DisplayAlert(const QString &MessageText, const QString &strTitle, std::int32_t lngTrade_ID,
                            std::int16_t Duration, std::int32_t imgType)
{
    // Taken before the card joins the list, which is then extended at its end to stay ordered by
    // age.
    slot_ = takeSlot();
    Showing().append(this);
    AlertCount = static_cast<std::int16_t>(AlertCount + 1);

    lblTitle->setText(strTitle);
    lblAlert->setText(MessageText);
    tradeId_ = lngTrade_ID;
    (imgType != 0 ? imgStop : imgProfit)->setVisible(true);
    // In milliseconds; the 16-bit parameter limits it to 32767, about 33 seconds.
    tmrAlert.setInterval(Duration);

    // The usable area of the primary screen (without panels); a borderless card has no frame to
    // subtract.
    const QRect usable = QGuiApplication::primaryScreen()->availableGeometry();
    borderWidth_ = 0;
    borderHeight_ = 0;
    // The slide starts from 200 twips, and the width is 4665 - 100 = 4565. The card stands 100
    // twips off the right edge. In slot 1 its top starts 200 above the bottom of the usable area,
    // in slot 2 it starts 2750 above.
    height_ = 200;
    width_ = DesignWidth + borderWidth_ - 100;
    left_ = (usable.x() + usable.width()) * TwipsPerPixel - (width_ + 100);
    top_ = (usable.y() + usable.height()) * TwipsPerPixel - (200 + borderHeight_ + (slot_ - 1) * SlotSpacing);
    place();

    show();
    raise();
    activateWindow();
    // Copied now, so a later change of the setting does not affect a card already up.
    autoClose_ = Notifications_Close;
    tmrOpen.start();
}

void frmAlert::DisplayStopList(const QString &MessageText, const QString &strTitle, std::int16_t Duration)
{
    list_ = true;
    lblViewTrade->setText(QStringLiteral("Show the Trades..."));
    lblViewTrade->adjustSize();
    // The 1 picks the stop picture. The trade number 0 is not used, because list_ sends the link's
    // click to the trade view.
    DisplayAlert(MessageText, strTitle, 0, Duration, 1);
}

void frmAlert::tmrOpen_Timer()
{
    // From 200 in steps of 30 the height first reaches 2460 after 76 steps, at 2480. The top moves
    // up as much as the height grows, so the lower edge stands still and 70 twips remain below the
    // next slot.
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
    // Must stay the last statement: events handled here may close the card, so no member should be
    // touched afterwards.
    QCoreApplication::processEvents();
}

void frmAlert::tmrAlert_Timer()
{
    // The timer repeats by nature; stopping it makes the wait happen once.
    tmrAlert.stop();
    if (autoClose_)
        tmrClose.start();
}

void frmAlert::tmrClose_Timer()
{
    if (unloading_)
        return;
    // Closing wins over a rise still under way: on a busy machine both timers fire once a pass and the
    // alert would hang between the two heights.
    tmrOpen.stop();
    // A full card of 2480 goes down 79 steps to 110, and the next tick unloads it. Leaving the
    // list before the unload frees the slot for a new alert at once.
    if (height_ <= 120) {
        unloading_ = true;
        Showing().removeAll(this);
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

void frmAlert::lblContinue_Click()
{
    tmrClose.start();
}

void frmAlert::imgClose_Click()
{
    tmrClose.start();
}

void frmAlert::lblViewTrade_Click()
{
    // Started first, so the card goes down whichever branch below returns.
    tmrClose.start();
    try {
        if (list_) {
            QWidget *view = Forms::LoadForm(frmViewTradeFace::Name);
            if (!view)
                return;
            modWindows::ShowInFront(view);
            frmViewTradeFace::ShowMarkedLots(view);
            return;
        }
        // -1 marks a test notice without a lot behind it, so it is answered before the database is
        // asked.
        if (tradeId_ == -1) {
            zv::ui::Show(QStringLiteral("Testing Notifications"), zv::ui::buttons::OK, zv::ui::icon::Information,
                         QString(), zv::ui::BoxStyle::System);
            return;
        }
        // The lot may have been closed or deleted since the notice came up: an empty close window helps nobody.
        if (PortfolioConnection && PortfolioConnection->IsOpen())
            if (const QString gone = lot_state::OpeningRefusal(lot_state::Of(*PortfolioConnection, tradeId_));
                !gone.isEmpty()) {
                // The refusal's text is shown in place of the close window. Without an open
                // connection this check is skipped.
                ShowMessage(gone, zv::ui::buttons::OK, zv::ui::icon::Information);
                return;
            }
        QWidget *close = Forms::LoadForm(frmCloseTradeFace::Name);
        if (!close)
            return;
        modWindows::ShowInFront(close);
        frmCloseTradeFace::ShowDetails(close, tradeId_);
    } catch (const zv::Error &e) {
        // The click arrives through eventFilter, and Qt does not support exceptions passing
        // through its event handling, so the error is logged here.
        LogToAppLog(capplog::Form, QStringLiteral("frmAlert"), QStringLiteral("lblViewTrade_Click"), e, true);
    }
}
