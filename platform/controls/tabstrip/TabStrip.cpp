/*
 * A row of tabs over a QTabBar, each with a key, a tag and an optional panel that is shown while
 * its tab is current. tabs_ runs parallel to the bar's own tabs, one index serving both, so adding
 * and removing must keep the two in step. A change of current tab reaches the handler connected in
 * the constructor, which swaps the panels and emits TabSelected; choosing by key or mouse also
 * emits TabClick. Plain keys and mouse releases on the bar arrive through eventFilter, while the
 * Ctrl combinations are shortcuts on a surrounding widget, bound when the strip is shown.
 */
#include "controls/tabstrip/TabStrip.h"

#include "controls/grid/GridTypes.h"
#include "runtime/Error.h"

#include <QDockWidget>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QShortcut>
#include <QTabBar>
#include <QVBoxLayout>

namespace zv::controls {

TabStrip::TabStrip(QWidget *parent) : QWidget(parent), bar_(new QTabBar(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar_);
    layout->addStretch();
    bar_->setExpanding(false);
    bar_->setDrawBase(true);
    bar_->installEventFilter(this);
    connect(bar_, &QTabBar::currentChanged, this, [this](int) {
        // The panels are swapped first, so a listener to TabSelected finds the new tab's panel
        // already in place.
        ShowPanels();
        emit TabSelected(SelectedTab());
    });
}

TabStrip::~TabStrip()
{
    // The shortcuts are children of the host widget, so they could outlive the strip. A QPointer
    // is null once the host has destroyed its shortcut, and deleting null does nothing.
    for (const QPointer<QShortcut> &key : windowKeys_)
        delete key.data();
}

int TabStrip::Add(const QString &key, const QString &caption, QWidget *panel)
{
    if (IndexOf(key) >= 0)
        zv::Raise(zv::err::DuplicateKey);
    tabs_.push_back({key, QVariant(), panel});
    // The first tab added becomes current, which would emit TabSelected. The block stops that and
    // the handler's swap of panels with it, hence the direct call to ShowPanels below.
    const QSignalBlocker block(bar_);
    const int index = bar_->addTab(caption);
    ShowPanels();
    return index;
}

void TabStrip::Remove(const QString &key)
{
    const int i = IndexOf(key);
    if (i < 0)
        zv::Raise(zv::err::InvalidCall, QStringLiteral("No tab has the key %1").arg(key));
    // removeTab can emit currentChanged before it returns, and the handler looks up tabs_ by the
    // bar's new index, so the entry has to be gone first.
    tabs_.erase(tabs_.begin() + i);
    bar_->removeTab(i);
    ShowPanels();
}

void TabStrip::Clear()
{
    // Unblocked, removing the current tab would run the handler while tabs_ still holds entries
    // the bar has dropped, and would report selections on the way to empty.
    const QSignalBlocker block(bar_);
    while (bar_->count() > 0)
        bar_->removeTab(0);
    tabs_.clear();
}

int TabStrip::IndexOf(const QString &key) const
{
    for (std::size_t i = 0; i < tabs_.size(); ++i)
        if (tabs_[i].key == key)
            return int(i);
    return -1;
}

TabStrip::Tab TabStrip::TabAt(int index) const
{
    if (index < 0 || index >= Count())
        zv::Raise(zv::err::SubscriptRange);
    return {index, tabs_[std::size_t(index)].key, bar_->tabText(index), tabs_[std::size_t(index)].tag};
}

TabStrip::Tab TabStrip::TabByKey(const QString &key) const
{
    const int i = IndexOf(key);
    if (i < 0)
        zv::Raise(zv::err::InvalidCall, QStringLiteral("No tab has the key %1").arg(key));
    return TabAt(i);
}

void TabStrip::SetCaption(const QString &key, const QString &caption)
{
    bar_->setTabText(TabByKey(key).index, caption);
}

void TabStrip::SetTag(const QString &key, const QVariant &tag)
{
    tabs_[std::size_t(TabByKey(key).index)].tag = tag;
}

TabStrip::Tab TabStrip::SelectedTab() const
{
    const int i = bar_->currentIndex();
    return i < 0 ? Tab() : TabAt(i);
}

void TabStrip::SetSelected(const QString &key)
{
    bar_->setCurrentIndex(TabByKey(key).index);
}

void TabStrip::SetSelectedIndex(int index)
{
    // Called for its range check alone: a bad index raises SubscriptRange here, where the bar
    // would ignore it silently.
    TabAt(index);
    bar_->setCurrentIndex(index);
}

bool TabStrip::Choosable(int index) const
{
    return index >= 0 && index < bar_->count() && bar_->isTabEnabled(index) && bar_->isTabVisible(index);
}

// TabSelected comes first, through the handler, and just when the current tab changes; TabClick
// follows either way, as a left click at 0, 0.
void TabStrip::ChooseByKey(int index)
{
    bar_->setCurrentIndex(index);
    emit TabClick(TabAt(index), mbLeft, 0, 0, 0);
}

void TabStrip::StepTab(int step)
{
    const int count = bar_->count();
    if (count == 0 || step == 0)
        return;
    int i = bar_->currentIndex();
    // With no current tab the walk starts just outside the row: -1 steps forward to 0, and count
    // steps back to count - 1.
    if (i < 0)
        i = step > 0 ? -1 : count;
    for (int pass = 0; pass < count; ++pass) {
        // In C++ -1 % 4 is -1, so adding count and reducing again wraps it: one step back from tab
        // 0 of 4 gives 3. The last pass returns to the start, so a current tab that is the sole
        // choosable one is chosen again.
        i = ((i + step) % count + count) % count;
        if (Choosable(i)) {
            ChooseByKey(i);
            return;
        }
    }
}

void TabStrip::BindWindowKeys()
{
    // The keys work wherever the focus is in the window that holds the strip: its document frame, its
    // dock, or the top-level window it stands in.
    QWidget *host = this;
    while (!host->isWindow()) {
        QWidget *parent = host->parentWidget();
        if (!parent || qobject_cast<QMdiSubWindow *>(parent) || qobject_cast<QDockWidget *>(parent))
            break;
        host = parent;
    }
    // Each show comes through here; the shortcuts are rebuilt only when the strip has moved to
    // another host.
    if (host == keysHost_)
        return;
    for (const QPointer<QShortcut> &key : windowKeys_)
        delete key.data();
    windowKeys_.clear();
    keysHost_ = host;
    const struct {
        QKeySequence keys;
        int step;
    } binds[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto &bind : binds) {
        auto *key = new QShortcut(bind.keys, host);
        key->setContext(Qt::WidgetWithChildrenShortcut);
        const int step = bind.step;
        connect(key, &QShortcut::activated, this, [this, step] {
            // The shortcut belongs to the host, so it can fire while the strip itself is hidden or
            // disabled.
            if (isVisible() && isEnabled())
                StepTab(step);
        });
        windowKeys_.emplace_back(key);
    }
}

void TabStrip::SetBoldSelected(bool bold)
{
    boldSelected_ = bold;
    bar_->setStyleSheet(bold ? QStringLiteral("QTabBar::tab:selected { font-weight: bold; }") : QString());
}

void TabStrip::ShowPanels()
{
    const int current = bar_->currentIndex();
    QWidget *shown = current >= 0 ? tabs_[std::size_t(current)].panel : nullptr;
    for (const Entry &e : tabs_)
        if (e.panel && e.panel != shown)
            e.panel->hide();
    if (!shown)
        return;
    // The panel fills the strip below its tabs, as the tabs' page.
    const QRect page = rect().adjusted(0, bar_->sizeHint().height(), 0, 0);
    // A panel under another parent needs the page in that parent's coordinates, reached through
    // global ones. A strip of 300 by 200 with a bar 24 high gives a page of 300 by 176 at (0, 24).
    if (QWidget *parent = shown->parentWidget(); parent && parent != this) {
        const QPoint topLeft = parent->mapFromGlobal(mapToGlobal(page.topLeft()));
        shown->setGeometry(QRect(topLeft, page.size()));
    } else if (parent == this) {
        shown->setGeometry(page);
    }
    shown->show();
    shown->raise();
}

void TabStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ShowPanels();
}

// A panel that is not a child of the strip does not move with it, so it is placed again.
void TabStrip::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    ShowPanels();
}

void TabStrip::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // By now the strip stands in the window it is shown in.
    BindWindowKeys();
}

bool TabStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == bar_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keypad keys carry this modifier; dropping it lets the keypad's Enter count as a plain
        // key.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::NoModifier) {
            switch (key->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right: {
                // The next tab along, as the bar itself would move to, but chosen as a click chooses it.
                const bool back = (key->key() == Qt::Key_Left) != (bar_->layoutDirection() == Qt::RightToLeft);
                // Unlike StepTab, this stops at either end of the row instead of wrapping.
                for (int i = bar_->currentIndex() + (back ? -1 : 1); i >= 0 && i < bar_->count(); i += back ? -1 : 1)
                    if (Choosable(i)) {
                        ChooseByKey(i);
                        break;
                    }
                // Consumed even when no tab was found, so the bar does not act on the arrow as
                // well.
                return true;
            }
            case Qt::Key_Space:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (bar_->currentIndex() >= 0)
                    ChooseByKey(bar_->currentIndex());
                return true;
            default: break;
            }
        }
    }
    // The wheel would select a tab that nothing builds: tabs are chosen by click and by key.
    if (watched == bar_ && event->type() == QEvent::Wheel)
        return true;
    if (watched == bar_ && event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        const QPoint pos = me->position().toPoint();
        const int i = bar_->tabAt(pos);
        // The press selected the tab; the click is reported once it is the selected one.
        if (i >= 0 && i == bar_->currentIndex()) {
            // A button other than right or middle is reported as the left one.
            const int button = me->button() == Qt::RightButton    ? mbRight
                               : me->button() == Qt::MiddleButton ? mbMiddle
                                                                  : mbLeft;
            const Tab tab = TabAt(i);
            QWidget::eventFilter(watched, event);
            emit TabClick(tab, button, ShiftFromQt(me->modifiers()), PixelsToTwips(pos.x()), PixelsToTwips(pos.y()));
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zv::controls
