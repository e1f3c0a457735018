// The tooltip object: watches its owner widget through an event filter, counts 1 ms timer ticks and shows
// the composed picture on a frameless window shaped by a mask.
#include "tooltip/SysColor.h"
#include "tooltip/ToolTipCore.h"
#include "tooltip/ToolTipInterface.h"

#include "com/Server.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace {

namespace tt = zvaddon::tooltip;
using zvaddon::SystemColor;

class OwnerFilter;

// Joins the window-free state machine to Qt. The look setters only store values, read when a
// tooltip is armed or created, so a change does not redraw one already on screen. Owner events and
// timer ticks go into machine_, which calls back through its Actions to create or destroy the
// window.
class clsToolTip final : public zv::com::Object<clsToolTip, _clsToolTip> {
public:
    clsToolTip();
    ~clsToolTip() override;

    void SetAlive(bool v) override { machine_.alive = v; }
    bool Alive() const override { return machine_.alive; }
    void SetShadow(bool v) override { shadow_ = v; }
    bool Shadow() const override { return shadow_; }
    QFont Font() const override { return font_; }
    void SetFont(const QFont &v) override { font_ = v; }
    void SetIconSize(ttIconSize v) override { iconSize_ = v; }
    ttIconSize IconSize() const override { return iconSize_; }
    void SetToolTipStyle(ttStyleEnum v) override { style_ = v; }
    ttStyleEnum ToolTipStyle() const override { return style_; }
    void SetTextColor(std::int32_t v) override { textColor_ = v; }
    std::int32_t TextColor() const override { return textColor_; }
    void SetGradientColorStart(std::int32_t v) override { gradientStart_ = v; }
    std::int32_t GradientColorStart() const override { return gradientStart_; }
    void SetGradientColorEnd(std::int32_t v) override { gradientEnd_ = v; }
    std::int32_t GradientColorEnd() const override { return gradientEnd_; }
    void SetBackColor(std::int32_t v) override { backColor_ = v; }
    std::int32_t BackColor() const override { return backColor_; }
    void SetBackStyle(std::int32_t v) override { backStyle_ = v; }
    std::int32_t BackStyle() const override { return backStyle_; }
    void SetDelayTime(std::int32_t v) override { machine_.delayTime = v; }
    std::int32_t DelayTime() const override { return machine_.delayTime; }
    void SetKillTime(std::int32_t v) override { machine_.killTime = v; }
    std::int32_t KillTime() const override { return machine_.killTime; }
    void SetPicture(const QPixmap &v) override { picture_ = v; }
    QPixmap Picture() const override { return picture_; }

    void ShowToolTip(QWidget *owner, const QString &title, const QString &text, std::int32_t icon,
                     std::int32_t alpha) override
    {
        // Stays a null icon, meaning none, for 0 and for numbers outside 1 to 3. A value of 3
        // picks kinds[2], the warning sign.
        QIcon chosen;
        if (icon >= 1 && icon <= 3) {
            const QStyle::StandardPixmap kinds[] = {QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxInformation,
                                                    QStyle::SP_MessageBoxWarning};
            chosen = QApplication::style()->standardIcon(kinds[icon - 1]);
        }
        Arm(owner, title, text, chosen, alpha);
    }
    void ShowToolTipIcon(QWidget *owner, const QString &title, const QString &text, const QIcon &icon,
                         std::int32_t alpha) override
    {
        Arm(owner, title, text, icon, alpha);
    }
    QWidget *ToolTipWindow() const override { return tip_.data(); }

    // From the owner's event filter and the timer.
    void OwnerEvent(QEvent *e);
    void Tick() { machine_.Tick(QCursor::pos(), OwnerUnderCursor()); }

private:
    void Arm(QWidget *owner, const QString &title, const QString &text, const QIcon &icon, std::int32_t alpha);
    void Unwatch();
    // widgetAt gives the innermost widget at the point, so a cursor over a child of the owner does
    // not count as over the owner. A destroyed owner empties the QPointer and gives false.
    bool OwnerUnderCursor() const { return owner_ && QApplication::widgetAt(QCursor::pos()) == owner_.data(); }
    bool CreateTip();
    void DestroyTip();
    void ResetProperties();
    tt::Look CurrentLook();

    tt::Machine machine_;
    QTimer timer_;
    QPointer<QWidget> owner_;
    OwnerFilter *filter_ = nullptr;
    bool ownerTracked_ = false;
    QPointer<QWidget> tip_;
    QString title_, text_;
    QIcon icon_;
    int opacity_ = 100;
    // Measured in Arm and used later by CreateTip, so the size belongs to the look at arming time.
    tt::Content content_;

    bool shadow_ = true;
    QFont font_;
    ttIconSize iconSize_ = TTIcon16;
    ttStyleEnum style_ = TTBalloon;
    std::int32_t textColor_ = 0, gradientStart_ = 0, gradientEnd_ = 0, backColor_ = 0, backStyle_ = TTNrml;
    QPixmap picture_;
};

// Passes the owner's events on to the tooltip object. It holds a plain pointer back and so must
// not outlive that object; the destructor's Unwatch sees to this.
class OwnerFilter : public QObject {
public:
    explicit OwnerFilter(clsToolTip *tip) : tip_(tip) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        tip_->OwnerEvent(e);
        return false; // the owner handles every message too
    }

private:
    clsToolTip *tip_;
};

// The lambdas capture this while timer_ and other members are not yet constructed, so the machine
// may store them here but must not call them before the body runs.
clsToolTip::clsToolTip()
    : machine_(tt::Actions{[this] { timer_.start(); }, [this] { timer_.stop(); }, [this] { return CreateTip(); },
                           [this] { DestroyTip(); }, [this] { ResetProperties(); }})
{
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    ResetProperties();
    machine_.alive = false;
}

// The filter goes first so that no owner event arrives during teardown. The tooltip window has no
// parent to delete it, so it is deleted here.
clsToolTip::~clsToolTip()
{
    Unwatch();
    timer_.stop();
    delete tip_.data();
}

// Also turns Alive off. The killTime of 500 lasts at most until the next Arm, which works out a
// new one from the text.
void clsToolTip::ResetProperties()
{
    style_ = TTBalloon;
    backStyle_ = TTNrml;
    backColor_ = SystemColor(24);
    gradientStart_ = SystemColor(24);
    gradientEnd_ = SystemColor(1);
    textColor_ = SystemColor(18);
    font_ = QFont(QApplication::font().family(), 9);
    picture_ = QPixmap();
    iconSize_ = TTIcon16;
    shadow_ = true;
    machine_.delayTime = 50;
    machine_.killTime = 500;
    machine_.alive = false;
}

// Can be called repeatedly. If the owner was destroyed meanwhile, owner_ is null and only the
// filter is deleted. Mouse tracking is switched off only where it was off before Arm, so an owner
// that tracks for its own use keeps doing so.
void clsToolTip::Unwatch()
{
    if (owner_ && filter_) {
        owner_->removeEventFilter(filter_);
        if (!ownerTracked_)
            owner_->setMouseTracking(false);
    }
    delete filter_;
    filter_ = nullptr;
    owner_.clear();
}

// Shared end of both ShowToolTip forms. The old owner is released first, so two filters are never
// installed at once, and a call that merely takes a tooltip down leaves no owner watched.
void clsToolTip::Arm(QWidget *owner, const QString &title, const QString &text, const QIcon &icon, std::int32_t alpha)
{
    Unwatch();
    title_ = title;
    text_ = text;
    icon_ = icon;
    // The blend's tables cover 0 to 100 percent.
    opacity_ = std::clamp(alpha, 0, 100);
    content_ = tt::Measure(title_, text_, icon_, CurrentLook());
    // A text of 25 characters gives 100 ticks; the title does not count. This replaces whatever
    // SetKillTime stored before.
    machine_.killTime = 4 * static_cast<int>(text.size());
    // machine_.Arm() stands first so that it runs for a null owner too; with the tests swapped,
    // such a call could not take down a tooltip on screen.
    if (!machine_.Arm() || !owner)
        return;
    owner_ = owner;
    filter_ = new OwnerFilter(this);
    ownerTracked_ = owner->hasMouseTracking();
    owner->setMouseTracking(true); // moves are reported without a button held, as the watched window's are
    owner->installEventFilter(filter_);
}

// Enter is treated as a move, so a cursor that arrives and stops still counts. Leave passes false
// without looking at the cursor position.
void clsToolTip::OwnerEvent(QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseMove:
    case QEvent::Enter: machine_.MouseMove(OwnerUnderCursor()); break;
    case QEvent::Leave: machine_.MouseMove(false); break;
    case QEvent::MouseButtonPress: machine_.Activate(); break;
    default: break;
    }
}

tt::Look clsToolTip::CurrentLook()
{
    tt::Look look;
    look.balloon = style_ == TTBalloon;
    look.backStyle = backStyle_;
    look.back = zvaddon::ResolveColor(backColor_);
    look.text = zvaddon::ResolveColor(textColor_);
    look.gradientStart = zvaddon::ResolveColor(gradientStart_);
    look.gradientEnd = zvaddon::ResolveColor(gradientEnd_);
    look.picture = picture_;
    look.font = font_;
    look.iconSize = iconSize_;
    return look;
}

bool clsToolTip::CreateTip()
{
    const QPoint at = QCursor::pos();
    QScreen *screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    tt::Look look = CurrentLook();
    // Any style but plain and picture counts as a gradient here. The resolved colours are written
    // back, so the getters then return those values in place of system colour indexes.
    if (backStyle_ != TTNrml && backStyle_ != TTPict) {
        gradientStart_ = zvaddon::ColorValue(look.gradientStart);
        gradientEnd_ = zvaddon::ColorValue(look.gradientEnd);
    }
    // Place works in coordinates that start at the screen's corner. With a screen at (1920, 0), a
    // cursor at (2000, 300) goes in as (80, 300), and the corner is added again for topLeft.
    const QSize screenSize = screen->geometry().size();
    const tt::Placement place =
        tt::Place(at - screen->geometry().topLeft(), QSize(content_.width, content_.height), screenSize, look.balloon);
    if (place.size.isEmpty())
        return false;
    const tt::Outline outline = tt::BalloonOutline(content_.width, content_.height, place.hOffset, place.vOffset);
    const QPoint topLeft = place.topLeft + screen->geometry().topLeft();
    QImage picture = tt::Compose(content_, look, place, outline);
    // The screen is grabbed before either window is shown, else the tooltip would be blended with
    // itself. At 100 percent the screen would add nothing, so the grab is skipped.
    if (opacity_ < 100)
        picture = tt::BlendWithScreen(
            picture, screen->grabWindow(0, topLeft.x(), topLeft.y(), place.size.width(), place.size.height()).toImage(),
            opacity_);

    auto *w = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    w->setObjectName("BalloonTipWindow");
    w->setWindowTitle("BalloonTipWindow");
    // Showing the tooltip must not take activation from the user's window, and mouse input should
    // go on reaching the owner, whose Leave and press events drive the machine.
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->setPixmap(QPixmap::fromImage(picture));
    w->setGeometry(QRect(topLeft, place.size));
    if (look.balloon)
        w->setMask(outline.shape);
    // The shade is a child of the tooltip window, so deleting tip_ removes both.
    if (shadow_) {
        // A darker copy of the outline behind the tooltip, offset down and right.
        auto *shade = new QWidget(w, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        shade->setObjectName("BalloonTipShadow");
        shade->setAttribute(Qt::WA_ShowWithoutActivating);
        shade->setAttribute(Qt::WA_TransparentForMouseEvents);
        shade->setAutoFillBackground(true);
        QPalette pal = shade->palette();
        pal.setColor(QPalette::Window, Qt::black);
        shade->setPalette(pal);
        shade->setWindowOpacity(0.3);
        shade->setGeometry(QRect(topLeft + QPoint(4, 4), place.size));
        shade->setMask(look.balloon ? outline.shape : QRegion(0, 0, place.size.width(), place.size.height()));
        shade->show();
    }
    w->show();
    tip_ = w;
    return true;
}

// Deleting the window also clears the QPointer, so ToolTipWindow returns null right afterwards.
void clsToolTip::DestroyTip()
{
    delete tip_.data();
}

} // namespace

ZV_COM_CLASS(clsToolTip, zv::com::CLSID_clsToolTip, zv::com::PROGID_clsToolTip)
