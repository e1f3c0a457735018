/*
 * Builds a scrolling column of foldable groups from plain Qt widgets. The group titles are painted
 * by hand, while each item is a tool button. Qt's parent links own the widgets, and the vectors in
 * the bar and its groups keep the order shown, which lookups, arrow steps and measuring all
 * follow. Keys and clicks land on the item or group that has them; it calls back to the bar, which
 * finds the next focus stop, scrolls it into view and carries the signals. The bar also holds the
 * two image list pointers, read when an item's icon is set or a title is painted.
 */
#include "controls/explorerbar/ExplorerBar.h"

#include "controls/imagelist/ImageList.h"
#include "runtime/Error.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QVBoxLayout>
#include <algorithm>

namespace zv::controls {

namespace {

[[noreturn]] void DuplicateKey()
{
    zv::Raise(zv::err::DuplicateKey);
}

// A missing list and an index outside 0 to Count() - 1 both give a null pixmap, which the callers
// read as "no icon". So -1 serves as the index of an item or title without one.
QPixmap ImageOf(ImageList *list, int index)
{
    if (!list || index < 0 || index >= list->Count())
        return QPixmap();
    return list->Picture(index);
}

QColor Colour(long value, const QColor &fallback)
{
    return value == kNoColor ? fallback : ToQColor(value);
}

} // namespace

QString CaptionText(const QString &caption)
{
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            // The step past the "&" makes the next character be taken as it stands, which is how
            // "A&&B" becomes "A&B" and "&Open" becomes "Open". An "&" at the very end has nothing
            // after it and is dropped.
            if (++i == caption.size())
                break;
        }
        shown += caption[i];
    }
    return shown;
}

// ---------------------------------------------------------------- item

ExplorerItem::ExplorerItem(ExplorerGroup *group, const QString &key, const QString &caption, int iconIndex)
    : QToolButton(group), group_(group), key_(key), iconIndex_(iconIndex)
{
    setText(caption);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    SetIconIndex(iconIndex);
    // Mouse clicks and the click() made by keyPressEvent both arrive through clicked, so they
    // reach the bar's ItemClick by one path.
    connect(this, &QToolButton::clicked, this, [this] { emit group_->Bar()->ItemClick(this); });
}

// The index is kept even when no picture is found for it, so SetItemImageList can look it up again
// once a list is there.
void ExplorerItem::SetIconIndex(int index)
{
    iconIndex_ = index;
    const QPixmap pm = ImageOf(group_->Bar()->ItemImageList(), index);
    setIcon(pm.isNull() ? QIcon() : QIcon(pm));
}

void ExplorerItem::SetDescription(const QString &description)
{
    description_ = description;
    setToolTip(description);
}

// The layout may shrink an item to its icon and about six letters, 16 + 6 * 7 = 58 pixels for a 16
// pixel icon and 7 pixel letters. The minimum with the full width keeps a very short caption from
// asking for more than it needs.
QSize ExplorerItem::minimumSizeHint() const
{
    const QSize full = sizeHint();
    return {std::min(full.width(), iconSize().width() + 6 * fontMetrics().averageCharWidth()), full.height()};
}

// The text is cut in the style option alone, so Caption() and sizeHint() still give the whole
// caption. With a hint of 200 in a width of 160, a text 150 pixels wide is cut to 110.
void ExplorerItem::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const int missing = sizeHint().width() - width();
    if (missing > 0)
        option.text = fontMetrics().elidedText(option.text, Qt::ElideRight,
                                               fontMetrics().horizontalAdvance(option.text) - missing);
    p.drawComplexControl(QStyle::CC_ToolButton, option);
}

// The keypad flag is masked out so that the keypad's Enter and arrows count as plain keys. A
// handled key returns without reaching the base class, which would let it go on to the scroll area
// behind.
void ExplorerItem::keyPressEvent(QKeyEvent *event)
{
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down: group_->Bar()->Step(this, event->key() == Qt::Key_Down ? 1 : -1); return;
        case Qt::Key_Return:
        case Qt::Key_Enter: click(); return;
        default: break;
        }
    }
    QToolButton::keyPressEvent(event);
}

// Scrolling hangs on the focus and not on the key, so Tab and Step both bring the item into view.
void ExplorerItem::focusInEvent(QFocusEvent *event)
{
    QToolButton::focusInEvent(event);
    group_->Bar()->ScrollTo(this, height());
}

// ---------------------------------------------------------------- group

ExplorerGroup::ExplorerGroup(ExplorerBar *bar, const QString &key, const QString &caption)
    : QFrame(bar->content_), bar_(bar), key_(key), caption_(caption)
{
    auto *outer = new QVBoxLayout(this);
    // The top margin keeps the child widgets out of the title strip, where paintEvent draws and
    // mousePressEvent looks for clicks.
    outer->setContentsMargins(0, TitleHeight(), 0, 0);
    outer->setSpacing(0);
    // Everything below the title lives in this one widget, so folding is a single setVisible in
    // Refresh.
    body_ = new QWidget(this);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(8, 4, 8, 6);
    bodyLayout_->setSpacing(2);
    pictureLabel_ = new QLabel(body_);
    pictureLabel_->hide();
    descriptionLabel_ = new QLabel(body_);
    descriptionLabel_->setWordWrap(true);
    descriptionLabel_->hide();
    bodyLayout_->addWidget(pictureLabel_);
    bodyLayout_->addWidget(descriptionLabel_);
    outer->addWidget(body_);
    setFrameShape(QFrame::NoFrame);
    setToolTip(QString());
    // A plain frame takes no focus; this makes the title a Tab stop and lets a click focus it.
    setFocusPolicy(Qt::StrongFocus);
}

// The title's painting, its hit test and ScrollTo go by this one height: a 16 pixel font gives 26.
int ExplorerGroup::TitleHeight() const
{
    return QFontMetrics(font()).height() + 10;
}

void ExplorerGroup::SetCaption(const QString &caption)
{
    caption_ = caption;
    update();
}

void ExplorerGroup::SetTitleColors(long light, long dark)
{
    light_ = light;
    dark_ = dark;
    update();
}

void ExplorerGroup::SetIconIndex(int index)
{
    iconIndex_ = index;
    update();
}

void ExplorerGroup::SetPicture(const QPixmap &picture)
{
    picture_ = picture;
    pictureLabel_->setPixmap(picture);
    pictureLabel_->setVisible(!picture.isNull());
}

void ExplorerGroup::SetDescription(const QString &description)
{
    description_ = description;
    descriptionLabel_->setText(description);
    descriptionLabel_->setVisible(!description.isEmpty());
}

// Raises no signal. GroupStateChanged comes from Toggle, the way the user's keys and clicks take.
void ExplorerGroup::SetState(int state)
{
    state_ = state;
    Refresh();
}

void ExplorerGroup::Refresh()
{
    body_->setVisible(IsExpanded());
    update();
}

// An empty key is not checked, so a group may hold several items without one. The check comes
// before the widget is made, so a refused key leaves the group as it was.
ExplorerItem *ExplorerGroup::AddItem(const QString &key, const QString &caption, int iconIndex)
{
    if (!key.isEmpty() && Item(key))
        DuplicateKey();
    auto *item = new ExplorerItem(this, key, caption, iconIndex);
    // The constructor parents the item to the group itself; under body_ it folds away with the
    // rest.
    item->setParent(body_);
    bodyLayout_->addWidget(item);
    // Tab reaches the item after its group's title and the items before it, whenever it was added.
    QWidget::setTabOrder(items_.empty() ? static_cast<QWidget *>(this) : items_.back(), item);
    items_.push_back(item);
    return item;
}

ExplorerItem *ExplorerGroup::Item(int index) const
{
    if (index < 0 || index >= ItemCount())
        zv::Raise(zv::err::SubscriptRange);
    return items_[std::size_t(index)];
}

ExplorerItem *ExplorerGroup::Item(const QString &key) const
{
    for (ExplorerItem *item : items_)
        if (item->Key() == key)
            return item;
    return nullptr;
}

void ExplorerGroup::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    const QRect title(0, 0, width(), TitleHeight());
    QLinearGradient gradient(title.topLeft(), title.topRight());
    gradient.setColorAt(0, Colour(light_, palette().color(QPalette::Light)));
    gradient.setColorAt(1, Colour(dark_, palette().color(QPalette::Mid)));
    p.fillRect(title, gradient);
    int x = 6;
    const QPixmap icon = ImageOf(bar_->TitleImageList(), iconIndex_);
    if (!icon.isNull()) {
        // An icon taller or wider than the title less 4 pixels is shrunk: in a title of 26, one of
        // 32 by 32 is drawn at 22 by 22, and one of 16 by 16 keeps its size.
        const QSize s = icon.deviceIndependentSize().toSize().boundedTo(QSize(title.height() - 4, title.height() - 4));
        p.drawPixmap(QRect(QPoint(x, (title.height() - s.height()) / 2), s), icon);
        x += s.width() + 6;
    }
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(palette().color(QPalette::WindowText));
    // A caption too long for the title ends in "..." rather than running under the fold mark.
    const QRect textRect = title.adjusted(x, 0, -24, 0);
    const QString shown = p.fontMetrics().elidedText(CaptionText(caption_), Qt::ElideRight, textRect.width());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, shown);
    // The fold mark: an arrow pointing up while open, down while folded.
    const int cx = title.right() - 12, cy = title.center().y();
    QPolygon arrow;
    if (IsExpanded())
        arrow << QPoint(cx - 4, cy + 2) << QPoint(cx + 4, cy + 2) << QPoint(cx, cy - 3);
    else
        arrow << QPoint(cx - 4, cy - 2) << QPoint(cx + 4, cy - 2) << QPoint(cx, cy + 3);
    p.setBrush(palette().color(QPalette::WindowText));
    p.drawPolygon(arrow);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = title.adjusted(2, 2, -2, -2);
        focus.backgroundColor = palette().color(QPalette::Mid);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

// Asking for the state already there does nothing, so Left on a folded group raises no signal.
// Opening sets 1: a group set to 5, folded and opened again by the user, reads 1.
void ExplorerGroup::Toggle(bool open)
{
    if (IsExpanded() == open)
        return;
    SetState(open ? 1 : 0);
    emit bar_->GroupStateChanged(this);
}

void ExplorerGroup::keyPressEvent(QKeyEvent *event)
{
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter: Toggle(!IsExpanded()); return;
        case Qt::Key_Left: Toggle(false); return;
        case Qt::Key_Right: Toggle(true); return;
        case Qt::Key_Up:
        case Qt::Key_Down: bar_->Step(this, event->key() == Qt::Key_Down ? 1 : -1); return;
        default: break;
        }
    }
    QFrame::keyPressEvent(event);
}

void ExplorerGroup::focusInEvent(QFocusEvent *event)
{
    QFrame::focusInEvent(event);
    update();
    // Just the title is asked into view, since an open group can be taller than the bar.
    bar_->ScrollTo(this, TitleHeight());
}

void ExplorerGroup::focusOutEvent(QFocusEvent *event)
{
    QFrame::focusOutEvent(event);
    update();
}

void ExplorerGroup::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && event->position().y() < TitleHeight()) {
        Toggle(!IsExpanded());
        return;
    }
    QFrame::mousePressEvent(event);
}

// ---------------------------------------------------------------- bar

ExplorerBar::ExplorerBar(QWidget *parent) : QScrollArea(parent)
{
    content_ = new QWidget;
    layout_ = new QVBoxLayout(content_);
    layout_->setContentsMargins(6, 6, 6, 6);
    layout_->setSpacing(8);
    // The stretch stays the last entry and takes up the spare height, which packs the groups at
    // the top.
    layout_->addStretch();
    setWidget(content_);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Adds up from the inside out: a widest item of 180 with body margins of 8 and 8 makes 196, the
// bar's margins of 6 and 6 make 208, then come the frame on both sides and the scroll bar. Group
// captions are not measured, as they are cut short when painted.
int ExplorerBar::WholeWidth() const
{
    int widest = 0;
    for (ExplorerGroup *g : groups_) {
        const QMargins inner = g->bodyLayout_->contentsMargins();
        for (ExplorerItem *item : g->items_)
            widest = std::max(widest, item->sizeHint().width() + inner.left() + inner.right());
    }
    const QMargins outer = layout_->contentsMargins();
    return widest + outer.left() + outer.right() + 2 * frameWidth() +
           style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
}

void ExplorerBar::SetRedraw(bool redraw)
{
    content_->setUpdatesEnabled(redraw);
}

void ExplorerBar::SetItemImageList(ImageList *list)
{
    itemImages_ = list;
    for (ExplorerGroup *g : groups_)
        for (ExplorerItem *item : g->items_)
            item->SetIconIndex(item->IconIndex());
}

void ExplorerBar::SetTitleImageList(ImageList *list)
{
    titleImages_ = list;
    // Titles fetch their icon while painting, so a repaint is enough, where items hold a copy that
    // must be set again.
    for (ExplorerGroup *g : groups_)
        g->update();
}

ExplorerGroup *ExplorerBar::AddGroup(const QString &key, const QString &caption)
{
    if (!key.isEmpty() && Group(key))
        DuplicateKey();
    auto *group = new ExplorerGroup(this, key, caption);
    // The new group goes in just before the stretch: with the stretch alone, count() is 1 and the
    // index 0.
    layout_->insertWidget(layout_->count() - 1, group);
    groups_.push_back(group);
    return group;
}

ExplorerGroup *ExplorerBar::Group(int index) const
{
    if (index < 0 || index >= GroupCount())
        zv::Raise(zv::err::SubscriptRange);
    return groups_[std::size_t(index)];
}

ExplorerGroup *ExplorerBar::Group(const QString &key) const
{
    for (ExplorerGroup *g : groups_)
        if (g->Key() == key)
            return g;
    return nullptr;
}

std::vector<QWidget *> ExplorerBar::Stops() const
{
    std::vector<QWidget *> stops;
    for (ExplorerGroup *g : groups_) {
        // isHidden asks about the group's own flag and not whether it is on screen, so a bar not
        // yet shown has its stops too. Items of a folded group do not read as hidden themselves,
        // hence the IsExpanded test below.
        if (g->isHidden() || !g->isEnabled())
            continue;
        stops.push_back(g);
        if (g->IsExpanded())
            for (ExplorerItem *item : g->items_)
                if (!item->isHidden() && item->isEnabled())
                    stops.push_back(item);
    }
    return stops;
}

bool ExplorerBar::focusNextPrevChild(bool next)
{
    // The stop Tab reaches scrolls itself into view, up or down only; the scroll area would scroll sideways
    // too, to show the whole of a line wider than the bar.
    return QWidget::focusNextPrevChild(next);
}

void ExplorerBar::ScrollTo(QWidget *stop, int height)
{
    // Up or down only: the bar never scrolls sideways.
    QScrollBar *bar = verticalScrollBar();
    // Measured within the content widget, the same scale as the scroll bar's value.
    const int top = stop->mapTo(content_, QPoint(0, 0)).y();
    const int shown = viewport()->height();
    if (top < bar->value())
        bar->setValue(top);
    else if (top + height > bar->value() + shown)
        bar->setValue(std::min(top, top + height - shown));
}

void ExplorerBar::Step(QWidget *from, int step)
{
    const std::vector<QWidget *> stops = Stops();
    const auto at = std::find(stops.begin(), stops.end(), from);
    // A widget that is no stop moves nothing, and a step past either end stays put: the arrows do
    // not wrap.
    if (at == stops.end())
        return;
    const auto index = (at - stops.begin()) + step;
    if (index < 0 || index >= std::ptrdiff_t(stops.size()))
        return;
    QWidget *to = stops[std::size_t(index)];
    to->setFocus(Qt::OtherFocusReason);
    // The focus has moved by now, so a handler of ItemClick finds the item focused.
    if (auto *item = qobject_cast<ExplorerItem *>(to); item && chooseByArrows_)
        emit ItemClick(item);
}

// Deleting a group takes its items with it as Qt children, so pointers handed out by AddGroup,
// AddItem and the lookups are dead after this.
void ExplorerBar::Clear()
{
    for (ExplorerGroup *g : groups_)
        delete g;
    groups_.clear();
}

} // namespace zv::controls
