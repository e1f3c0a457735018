#include "common/modWindows.h"

#include "common/Look.h"
#include "common/SettingsStore.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/modForms.h"
#include "runtime/Error.h"
#include "runtime/Value.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <optional>

namespace modWindows {

// Also called by the text fitting, once it has grown a window's needs.
void FollowLeastSize(QWidget *window);

namespace {
QPointer<QMdiArea> g_documentArea;
QPointer<QWidget> g_dockedPanel;

// Set on a window whose placement came from the store, not from its defaults.
constexpr char kPlacedBefore[] = "zvPlacedBefore";
// The frame's place as Cascade or a tile left it: a place the user did not choose, never stored.
constexpr char kArranged[] = "zvArranged";
// The frame's size before the arrangements began, which Cascade gives back.
constexpr char kOwnSize[] = "zvOwnSize";
// Set on a frame held to its tile: its window keeps the size its form needs and is cut at the tile's
// edges. The window's own minimum from before is kept beside it, and the one the tile gave it.
constexpr char kInTile[] = "zvInTile";
constexpr char kMinimumBefore[] = "zvMinimumBefore";
constexpr char kMinimumInTile[] = "zvMinimumInTile";
// The frame's size as its window's needs or the user's drag last left it: a frame grown since, as it
// follows its window's form, is brought back inside the area.
constexpr char kFollowedSize[] = "zvFollowedSize";

bool inTile(const QWidget *frame)
{
    return frame->property(kInTile).toBool();
}

// The window's own minimum back, unless it has set another meanwhile; the frame holds its least again.
void leaveTile(QMdiSubWindow *frame)
{
    if (!inTile(frame))
        return;
    frame->setProperty(kInTile, false);
    if (QWidget *window = frame->widget()) {
        if (window->minimumSize() == frame->property(kMinimumInTile).toSize())
            window->setMinimumSize(frame->property(kMinimumBefore).toSize());
    }
    frame->setMinimumSize(LeastFrameSize(frame));
}

// Holds the frame to `tile` whatever its window needs: the window keeps its least size inside it, cut
// at the tile's right and bottom edges rather than squeezed until its controls lie on each other.
void holdInTile(QMdiSubWindow *frame, const QRect &tile)
{
    QWidget *window = frame->widget();
    const QSize least = LeastFrameSize(frame);
    if (window) {
        const QSize borders = frame->size() - frame->contentsRect().size();
        const QSize before = window->minimumSize();
        const QSize needs = (least - borders).expandedTo(before).boundedTo(window->maximumSize());
        // Held again as the form's needs change: the minimum from before the tile stays the one kept.
        if (!inTile(frame))
            frame->setProperty(kMinimumBefore, before);
        window->setMinimumSize(needs);
        frame->setProperty(kMinimumInTile, window->minimumSize());
    }
    frame->setMinimumSize(least.boundedTo(tile.size()));
    frame->setGeometry(tile);
    frame->setProperty(kInTile, true);
}

// Brings a document window's frame, as it first shows, inside its area: a place the user chose is kept
// while it fits the area; a first opening goes beside the docked menu. A window that may be made
// smaller is made to fit the free part; one that cannot fit it goes to the free part's left edge, over
// the menu as far as it must.
void placeInside(QMdiSubWindow *frame);

void fitInside(QMdiSubWindow *frame)
{
    placeInside(frame);
}

void placeInside(QMdiSubWindow *frame)
{
    QWidget *window = frame->widget();
    QMdiArea *area = frame->mdiArea();
    if (!window || !area || window == g_dockedPanel.data() || frame->isMinimized() || frame->isMaximized())
        return;
    const QRect whole = area->viewport()->rect();
    const QRect free = FreeDocumentArea(area, window);
    const QRect placed = frame->geometry();
    const QSize least = LeastFrameSize(frame);
    const bool showsForm = placed.width() >= least.width() && placed.height() >= least.height();
    if (showsForm && (window->property(kPlacedBefore).toBool() ? whole.contains(placed) : free.contains(placed)))
        return;
    // The frame keeps the least size its window's layout and minimum allow; a window without a frame to
    // size it by is drawn for its one size.
    if (window->minimumSize() != window->maximumSize() && !frame->windowFlags().testFlag(Qt::FramelessWindowHint))
        frame->resize(placed.size().boundedTo(free.size()).expandedTo(least));
    const QSize size = frame->size();
    const int x = size.width() <= free.width()
                      ? qBound(free.left(), placed.x(), free.right() + 1 - size.width())
                      : qMax(whole.left(), qMin(free.left(), whole.right() + 1 - size.width()));
    const int y = qBound(whole.top(), placed.y(), qMax(whole.top(), whole.bottom() + 1 - size.height()));
    frame->move(x, y);
    // Over the menu, never under it, wherever the window stands among the others.
    QWidget *panel = g_dockedPanel ? PlacementFrame(g_dockedPanel) : nullptr;
    if (panel && panel != frame && panel->parentWidget() == frame->parentWidget() && panel->isVisible() &&
        panel->geometry().intersects(frame->geometry()))
        panel->stackUnder(frame);
}

// Fits a frame once, after its first showing has settled (the window's texts have widened it).
class FitAtFirstShow : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            auto *frame = static_cast<QMdiSubWindow *>(watched);
            QTimer::singleShot(0, frame, [frame] { fitInside(frame); });
        }
        return false;
    }
};

// A frame never takes less than its window's form needs, whoever sizes it: the user's drag, a tile, a
// stored size. It follows the window's layout and minimum as they change.
class KeepLeastSize : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *frame = qobject_cast<QMdiSubWindow *>(watched);
        if (frame && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
            // Moved or sized out of its tile, by the user or the program: the frame is its own again.
            if (inTile(frame) && !WasArranged(frame))
                leaveTile(frame);
            // A size the user drags is theirs, wherever it reaches.
            if (event->type() == QEvent::Resize && QGuiApplication::mouseButtons() != Qt::NoButton)
                frame->setProperty(kFollowedSize, frame->size());
            return false;
        }
        // A window its own code makes larger takes its frame with it.
        const bool grown = !frame && event->type() == QEvent::Resize;
        if (event->type() != QEvent::LayoutRequest && event->type() != QEvent::Show && !grown)
            return false;
        if (frame) {
            follow(frame);
            // And again once what the showing set off has run.
            QPointer<QMdiSubWindow> later = frame;
            QTimer::singleShot(0, frame, [later] {
                if (later)
                    follow(later);
            });
        } else if (auto *window = qobject_cast<QWidget *>(watched)) {
            // The window's layout takes its new needs once it has run.
            QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow *>(window->parentWidget());
            if (frame)
                QTimer::singleShot(0, frame, [frame] { follow(frame); });
        }
        return false;
    }
    static void follow(QMdiSubWindow *frame) { FollowLeastSize(frame->widget()); }
};

bool inTitleStrip(const QWidget *control, const QWidget *window)
{
    for (const QWidget *up = control; up && up != window; up = up->parentWidget())
        if (qobject_cast<const ctlTopBar *>(up))
            return true;
    return false;
}

bool canTakeFocus(const QWidget *control, const QWidget *window)
{
    return control && control != window && window->isAncestorOf(control) && control->isVisibleTo(window) &&
           control->isEnabled() && control->focusPolicy() != Qt::NoFocus && !inTitleStrip(control, window);
}

// A window that cannot fit beside the docked menu lies over it: the menu, when it is activated, goes
// back under it rather than hiding the window's left part.
void keepOverMenu(QMdiArea *area)
{
    QWidget *panel = g_dockedPanel ? PlacementFrame(g_dockedPanel) : nullptr;
    if (!panel || !panel->isVisible() || panel->parentWidget() != area->viewport())
        return;
    for (QMdiSubWindow *sub : area->subWindowList(QMdiArea::StackingOrder)) {
        if (sub == panel || !sub->isVisible() || sub->isMinimized() || sub->isMaximized() ||
            !sub->geometry().intersects(panel->geometry()))
            continue;
        if (sub->width() > FreeDocumentArea(area, sub->widget()).width())
            panel->stackUnder(sub);
    }
}
} // namespace

QSize LeastFrameSize(QWidget *frame)
{
    if (!frame)
        return {};
    // A minimised frame's hint is its icon's size, not its window's.
    auto *sub = qobject_cast<QMdiSubWindow *>(frame);
    if (frame->isMinimized() || (sub && sub->isShaded()))
        return {};
    QWidget *window = sub ? sub->widget() : nullptr;
    if (!window)
        return frame->minimumSizeHint().boundedTo(frame->maximumSize());
    // Worked out from the window itself: the frame's own hint lags behind a layout that has just grown.
    QSize needs = window->minimumSize();
    const QSize borders = frame->size() - frame->contentsRect().size();
    if (window->layout())
        needs = needs.expandedTo(window->layout()->totalMinimumSize());
    needs = needs.boundedTo(window->maximumSize());
    return (needs + borders).expandedTo(frame->minimumSizeHint()).boundedTo(frame->maximumSize());
}

void FollowLeastSize(QWidget *window)
{
    auto *frame = window ? qobject_cast<QMdiSubWindow *>(window->parentWidget()) : nullptr;
    // A minimised or shaded frame has its icon's size; it takes its least size back when restored.
    if (!frame || frame->isMinimized() || frame->isShaded())
        return;
    if (inTile(frame)) {
        // The form's new needs go to the window; the frame keeps its tile.
        holdInTile(frame, frame->geometry());
        frame->setProperty(kArranged, frame->geometry());
        return;
    }
    const QVariant followed = frame->property(kFollowedSize);
    const QSize before = followed.isValid() ? followed.toSize() : frame->size();
    frame->setMinimumSize(LeastFrameSize(frame));
    frame->setProperty(kFollowedSize, frame->size());
    // Grown by its new needs, or with its window, past the area's edge: brought back inside, as far as
    // the area holds it.
    QMdiArea *area = frame->mdiArea();
    if (!area || frame->size() == before || frame->isMaximized())
        return;
    const QRect whole = area->viewport()->rect();
    frame->move(qMax(whole.left(), qMin(frame->x(), whole.right() + 1 - frame->width())),
                qMax(whole.top(), qMin(frame->y(), whole.bottom() + 1 - frame->height())));
}

bool WasArranged(QWidget *window)
{
    QWidget *frame = PlacementFrame(window);
    return frame && frame->property(kArranged).toRect() == frame->geometry();
}

bool PlacedBefore(const QWidget *window)
{
    return window && window->property(kPlacedBefore).toBool();
}

void SetDocumentArea(QMdiArea *area)
{
    g_documentArea = area;
    if (!area)
        return;
    area->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    static QPointer<QMdiArea> watched;
    if (watched != area) {
        watched = area;
        // Once the activated window has been raised.
        QObject::connect(area, &QMdiArea::subWindowActivated, area,
                         [area] { QTimer::singleShot(0, area, [area] { keepOverMenu(area); }); });
    }
}

void SetDockedPanel(QWidget *panel)
{
    g_dockedPanel = panel;
}

QRect FreeDocumentArea(QMdiArea *area, const QWidget *placing)
{
    if (!area)
        area = g_documentArea.data();
    if (!area)
        return {};
    QRect free = area->viewport()->rect();
    QWidget *panel = g_dockedPanel.data();
    auto *frame = panel ? qobject_cast<QMdiSubWindow *>(PlacementFrame(panel)) : nullptr;
    if (!frame || panel == placing || frame->mdiArea() != area || frame->isHidden() || frame->isMinimized() ||
        frame->isMaximized())
        return free;
    const QRect taken = frame->geometry();
    // Docked: against the left edge and narrower than the area, so something is left beside it.
    if (taken.left() <= 0 && taken.right() + 1 < free.right())
        free.setLeft(taken.right() + 1);
    return free;
}

namespace {
// The least an arrangement gives a window: a layout squeezed to its least gives its boxes a sliver each,
// so a window keeps the size its layout asks for where it had that much, as far as the area holds it.
QSize arrangedLeast(QMdiSubWindow *sub)
{
    const QSize least = LeastFrameSize(sub);
    QWidget *window = sub->widget();
    if (!window || !window->layout() || !sub->mdiArea())
        return least;
    const QSize borders = sub->size() - sub->contentsRect().size();
    const QSize asks = (window->layout()->totalSizeHint() + borders)
                           .boundedTo(sub->size())
                           .boundedTo(sub->mdiArea()->viewport()->size());
    return least.expandedTo(asks);
}
} // namespace

void Arrange(Arrangement how, QMdiArea *area)
{
    if (!area)
        area = g_documentArea.data();
    if (!area)
        return;
    const QRect free = FreeDocumentArea(area);
    QList<QMdiSubWindow *> frames;
    for (QMdiSubWindow *sub : area->subWindowList(QMdiArea::CreationOrder))
        if (sub->widget() != g_dockedPanel.data() && sub->isVisible() && !sub->isMinimized())
            frames.append(sub);
    const int n = static_cast<int>(frames.size());
    if (n == 0 || free.isEmpty())
        return;
    const QRect whole = area->viewport()->rect();
    const int step = area->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frames.first()) + 4;
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *sub = frames[i];
        sub->showNormal();
        if (!WasArranged(sub))
            sub->setProperty(kOwnSize, sub->size());
        leaveTile(sub);
        QRect place;
        switch (how) {
        case Arrangement::Cascade: {
            // Each a title bar lower and to the right, starting again at the top when the room runs out;
            // a window takes back the size it had before the arrangements, where the room from there
            // allows it.
            const int along = qMax(1, qMin(free.width(), free.height()) / (2 * step));
            const int offset = (i % along) * step;
            const QSize own = sub->property(kOwnSize).toSize();
            if (own.isValid())
                sub->resize(own);
            place = QRect(free.left() + offset, free.top() + offset, 0, 0);
            place.setSize(sub->size().boundedTo(free.size() - QSize(offset, offset)));
            break;
        }
        case Arrangement::TileHorizontal: {
            const int top = free.top() + free.height() * i / n;
            place = QRect(free.left(), top, free.width(), free.top() + free.height() * (i + 1) / n - top);
            break;
        }
        case Arrangement::TileVertical: {
            const int left = free.left() + free.width() * i / n;
            place = QRect(left, free.top(), free.left() + free.width() * (i + 1) / n - left, free.height());
            break;
        }
        }
        if (how != Arrangement::Cascade) {
            // Side by side, each in its own tile, however much its form needs.
            holdInTile(sub, place);
            sub->setProperty(kArranged, sub->geometry());
            continue;
        }
        // A cascaded window never gets less than its form needs: it stays whole inside the area, beside
        // the menu where it fits there.
        place.setSize(place.size().expandedTo(arrangedLeast(sub)));
        int x = qMin(place.x(), free.right() + 1 - place.width());
        if (x < free.left())
            x = qMax(whole.left(), qMin(free.left(), whole.right() + 1 - place.width()));
        place.moveTo(x, qMax(whole.top(), qMin(place.y(), whole.bottom() + 1 - place.height())));
        sub->setGeometry(place);
        sub->setProperty(kArranged, sub->geometry());
    }
    if (how == Arrangement::Cascade)
        for (QMdiSubWindow *sub : frames)
            sub->raise();
}

QMdiArea *DocumentArea()
{
    return g_documentArea.data();
}

QPoint CentredPlace(const QSize &size, bool leftHalf)
{
    const QSize inner = DocumentAreaSize();
    if (leftHalf)
        return {inner.width() / 4 - size.width() / 2, inner.height() / 2 - size.height() / 2};
    const QRect free = FreeDocumentArea();
    // The top never goes above the area, where the window's heading would be out of reach; a window too
    // wide for the free part goes to its left edge, over the docked menu as far as it must.
    const int y = qMax(0, free.top() + free.height() / 2 - size.height() / 2);
    if (free.width() >= size.width())
        return {free.left() + free.width() / 2 - size.width() / 2, y};
    return {qMax(0, qMin(free.left(), inner.width() - size.width())), y};
}

void Dock(QWidget *window, Qt::WindowFlags flags)
{
    QMdiArea *area = g_documentArea.data();
    if (!area || !window)
        return;
    auto *frame = new QMdiSubWindow;
    // A dialog-style window (no maximise button) opens at its own size over a maximised document window:
    // the area would otherwise maximise it on activation, stretching the dialog and restoring the other.
    // Set before the area's own handler of the same signal runs.
    if ((flags & Qt::CustomizeWindowHint) && !(flags & Qt::WindowMaximizeButtonHint))
        QObject::connect(frame, &QMdiSubWindow::aboutToActivate, area, [area] {
            if (area->testOption(QMdiArea::DontMaximizeSubWindowOnActivation))
                return;
            area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
            QTimer::singleShot(0, area,
                               [area] { area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, false); });
        });
    frame->setWidget(window);
    area->addSubWindow(frame, flags);
    CloseByCtrlF4(frame);
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    frame->setWindowIcon(Look::ProgramIcon()); // else the frame shows the style's generic icon
    frame->resize(window->size() + (frame->size() - frame->contentsRect().size()));
    // The frame goes with its window.
    QObject::connect(window, &QObject::destroyed, frame, &QObject::deleteLater);
    static auto *fit = new FitAtFirstShow;
    frame->installEventFilter(fit);
    static auto *least = new KeepLeastSize;
    frame->installEventFilter(least);
    window->installEventFilter(least);
}

void CloseByCtrlF4(QMdiSubWindow *frame)
{
    if (!frame)
        return;
    const QKeySequence key(Qt::CTRL | Qt::Key_F4);
    const QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
    // The frame's own Close, in its window menu: shown and usable only while the frame has its close box.
    for (QAction *action : frame->systemMenu() ? frame->systemMenu()->actions() : QList<QAction *>()) {
        QList<QKeySequence> keys = action->shortcuts();
        const bool isClose = std::any_of(keys.cbegin(), keys.cend(),
                                         [&closeKeys](const QKeySequence &k) { return closeKeys.contains(k); });
        if (!isClose || keys.contains(key))
            continue;
        keys.append(key);
        action->setShortcuts(keys);
    }
}

QSize DocumentAreaSize()
{
    QMdiArea *area = g_documentArea.data();
    return area ? area->viewport()->size() : QSize();
}

QWidget *PlacementFrame(QWidget *window)
{
    if (!window)
        return nullptr;
    if (auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        return frame;
    return window;
}

void ShowWindow(QWidget *window)
{
    if (!window)
        return;
    QWidget *frame = PlacementFrame(window);
    window->show();
    if (frame != window)
        frame->show();
}

void ShowInFront(QWidget *window)
{
    if (!window)
        return;
    ShowWindow(window);
    QWidget *frame = PlacementFrame(window);
    // A document window is the area's active one as well as the top: raised alone, the window that had the
    // keyboard stays active and comes back over it at its next click or focus.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(frame); sub && sub->mdiArea()) {
        sub->mdiArea()->setActiveSubWindow(sub);
        // The program's window not active just now (a progress window has just gone), the keyboard goes back
        // on its activation to the widget that last had it: that widget is made one of this window's, or the
        // window it was in comes back over this one.
        if (!sub->isAncestorOf(sub->window()->focusWidget()))
            GiveFocusInside(window);
    }
    frame->raise();
    frame->activateWindow();
}

void GiveFocusInside(QWidget *window)
{
    if (!window)
        return;
    if (window->focusPolicy() != Qt::NoFocus) {
        window->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (QWidget *own = window->focusWidget(); canTakeFocus(own, window)) {
        own->setFocus(Qt::OtherFocusReason);
        return;
    }
    for (QWidget *next = window->nextInFocusChain(); next && next != window; next = next->nextInFocusChain()) {
        if (canTakeFocus(next, window) && (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    window->setFocus(Qt::OtherFocusReason);
}

void LetGoOfPressedButtons(QWidget *window)
{
    if (!window)
        return;
    QTimer::singleShot(0, window, [window] {
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
            if (button->isDown())
                button->setDown(false);
    });
}

} // namespace modWindows

namespace {

int toPixels(double twips)
{
    return Twips::RoundToPixels(twips);
}

long toTwips(int pixels)
{
    return Twips::FromPixels(pixels);
}

// A stored text as a number; nullopt when it is not one (that value is then left undone).
std::optional<double> number(const QString &text)
{
    try {
        return zv::CDbl(zv::Variant(text));
    } catch (const zv::Error &) {
        return std::nullopt;
    }
}

int stateOf(const QWidget *frame)
{
    if (frame->windowState() & Qt::WindowMinimized)
        return 1;
    if (frame->windowState() & Qt::WindowMaximized)
        return 2;
    return 0;
}

void applyState(QWidget *frame, int state)
{
    Qt::WindowStates s = frame->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (state == 1)
        s |= Qt::WindowMinimized;
    else if (state == 2)
        s |= Qt::WindowMaximized;
    else if (state != 0)
        return;
    frame->setWindowState(s);
}

// The areas a window may be seen in: its document area, or the screens' available areas.
QList<QRect> containerAreas(QWidget *frame)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(frame)) {
        if (QMdiArea *area = sub->mdiArea())
            return {area->viewport()->rect()};
        return {};
    }
    if (frame->parentWidget())
        return {};
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

// A window is in sight when a reachable part of its top edge lies in one of the areas.
bool inSight(const QRect &window, const QList<QRect> &areas)
{
    const QRect grip(window.x(), window.y(), window.width(), qMin(window.height(), 20));
    for (const QRect &area : areas) {
        const QRect seen = grip.intersected(area);
        if (seen.width() >= qMin(40, window.width()) && seen.height() >= qMin(10, grip.height()))
            return true;
    }
    return false;
}

void bringIntoSight(QWidget *frame)
{
    if (stateOf(frame) != 0)
        return;
    const QList<QRect> areas = containerAreas(frame);
    if (areas.isEmpty())
        return;
    const QRect now(frame->pos(), frame->size());
    if (inSight(now, areas))
        return;
    const QRect area = areas.first();
    const int x = qBound(area.left(), now.x(), qMax(area.left(), area.right() + 1 - now.width()));
    const int y = qBound(area.top(), now.y(), qMax(area.top(), area.bottom() + 1 - now.height()));
    frame->move(x, y);
}

// A window kept on a larger screen than the one it opens on: larger than the screen's room, it is
// made to fit that room and brought inside it, so its borders, status bar and close box can be reached.
// A window that fits keeps its place, even partly beyond an edge.
void fitOnScreen(QWidget *frame)
{
    if (frame->parentWidget() || stateOf(frame) != 0)
        return;
    QScreen *screen = QGuiApplication::screenAt(frame->frameGeometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // The title bar and borders the window system adds, once the window has them.
    const QRect inner = frame->geometry(), outer = frame->frameGeometry();
    const QSize borders = outer.size() - inner.size();
    if (outer.width() <= room.width() && outer.height() <= room.height())
        return;
    frame->resize(inner.size().boundedTo(room.size() - borders));
    const QSize size = frame->frameGeometry().size();
    frame->move(qBound(room.left(), outer.x(), qMax(room.left(), room.right() + 1 - size.width())),
                qBound(room.top(), outer.y(), qMax(room.top(), room.bottom() + 1 - size.height())));
}

QString sectionOf(QWidget *window)
{
    if (!window)
        zv::Raise(zv::err::ObjectNotSet);
    QString name = Forms::DesignName(window);
    if (name.isEmpty())
        name = window->objectName();
    return QStringLiteral("Window Startup\\") + name;
}

} // namespace

void StartupWindowpos(QWidget *Window, bool Saving, bool UseWidth, bool UseHeight, bool UseVisible, bool UseState,
                      long DefaultWidth, long DefaultHeight)
{
    QString section;
    try {
        section = sectionOf(Window);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Module, QStringLiteral("modFunctions"), QStringLiteral("StartupWindowpos"), e, true);
        return;
    }
    SettingsStore &store = Settings();
    QWidget *frame = modWindows::PlacementFrame(Window);

    if (Saving) {
        if (UseState)
            store.SaveSetting(section, QStringLiteral("State"), QString::number(stateOf(frame)));
        // Where Cascade or a tile left the window is not the user's own placement: the one before stays.
        if (stateOf(frame) == 0 && !modWindows::WasArranged(Window)) {
            store.SaveSetting(section, QStringLiteral("Top"), QString::number(toTwips(frame->y())));
            store.SaveSetting(section, QStringLiteral("Left"), QString::number(toTwips(frame->x())));
            store.SaveSetting(section, QStringLiteral("State"), QStringLiteral("0"));
            if (UseWidth)
                store.SaveSetting(section, QStringLiteral("Width"), QString::number(toTwips(frame->width())));
            if (UseHeight)
                store.SaveSetting(section, QStringLiteral("Height"), QString::number(toTwips(frame->height())));
        }
        if (UseVisible)
            store.SaveSetting(section, QStringLiteral("Visible"),
                              frame->isVisible() ? QStringLiteral("True") : QStringLiteral("False"));
        return;
    }

    auto read = [&](const char *name, const QString &fallback) {
        return store.GetSetting(section, QLatin1String(name), fallback);
    };
    auto *sub = qobject_cast<QMdiSubWindow *>(frame);
    // A document window never placed before opens beside the docked menu, not under it.
    const QRect free = sub && sub->mdiArea() ? modWindows::FreeDocumentArea(sub->mdiArea(), Window) : QRect();
    Window->setProperty(modWindows::kPlacedBefore, !read("Left", QString()).isEmpty());
    if (auto top = number(read("Top", QString::number(toTwips(free.top())))))
        frame->move(frame->x(), toPixels(*top));
    if (auto left = number(read("Left", QString::number(toTwips(free.left())))))
        frame->move(toPixels(*left), frame->y());
    bringIntoSight(frame);
    if (auto state = number(read("State", QStringLiteral("0"))))
        applyState(frame, qRound(*state));
    // A window's first opening never reaches past its document area, where its own title bar buttons
    // could not be reached; a size the user chose is kept as it is.
    // An area not yet shown has no size of its own to go by.
    const bool sized = sub && sub->mdiArea() && sub->mdiArea()->isVisible();
    auto fitted = [&](const char *name, int pixels, bool across) {
        if (!sized || !read(name, QString()).isEmpty())
            return pixels;
        const int room = across ? free.right() + 1 - frame->x() : free.bottom() + 1 - frame->y();
        return room > 0 ? qMin(pixels, room) : pixels;
    };
    // A minimised or maximised window cannot be sized: its normal size stays as it is.
    if (UseWidth && stateOf(frame) == 0)
        if (auto width = number(read("Width", QString::number(DefaultWidth))))
            frame->resize(fitted("Width", toPixels(*width), true), frame->height());
    if (UseHeight && stateOf(frame) == 0)
        if (auto height = number(read("Height", QString::number(DefaultHeight))))
            frame->resize(frame->width(), fitted("Height", toPixels(*height), false));
    if (UseVisible) {
        const QString visible = read("Visible", frame->isVisible() ? QStringLiteral("True") : QStringLiteral("False"));
        try {
            if (zv::CBool(zv::Variant(visible)))
                modWindows::ShowWindow(Window);
            else
                frame->hide();
        } catch (const zv::Error &) {
        }
    }
    if (UseState)
        if (auto state = number(read("State", QString::number(stateOf(frame)))))
            applyState(frame, qRound(*state));
    fitOnScreen(frame);
    bringIntoSight(frame);
}

void OpenLayouts()
{
    const QList<QPair<QString, QString>> layout = Settings().GetAllSettings(QStringLiteral("Layout"));
    for (const auto &entry : layout) {
        try {
            QWidget *window = Forms::NewForm(entry.second);
            // Not registered, or it unloaded itself while loading: passed over.
            if (window && Forms::Loaded().contains(window))
                modWindows::ShowWindow(window);
        } catch (const zv::Error &e) {
            if (e.Number() == 364)
                continue;
            LogToAppLog(capplog::Module, QStringLiteral("modFunctions"), QStringLiteral("OpenLayouts"), e, true);
            return;
        }
        QCoreApplication::processEvents();
    }
}
