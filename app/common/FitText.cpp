#include "common/FitText.h"

#include "common/modWindows.h"
#include "controls/datepicker/DatePicker.h"
#include "controls/grid/Grid.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <algorithm>

namespace modWindows {
// Gives a document window's frame the least size its window now needs as its minimum.
void FollowLeastSize(QWidget *window);
} // namespace modWindows

namespace {

using zv::controls::DatePicker;
using zv::controls::Grid;

constexpr char kFitted[] = "zvTextFitted";
constexpr char kOwnColumns[] = "zvOwnColumns";
// The rows of a grid whose texts give its columns their width.
constexpr int kGridRows = 30;

QString withoutMnemonic(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// A piece of a compound control (the edit of a list, the cells of a grid) is fitted by its control.
bool isPart(const QWidget *w, const QWidget *window)
{
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const DatePicker *>(p) ||
            qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QAbstractItemView *>(p) ||
            qobject_cast<const Grid *>(p))
            return true;
    // A scroll area's own bars and their frames size themselves.
    return w->objectName().startsWith(QLatin1String("qt_scrollarea_"));
}

// The width the control needs for what it shows; 0 when it shows no text.
int needs(QWidget *w)
{
    const QFontMetrics metrics(w->font());
    if (auto *picker = qobject_cast<DatePicker *>(w))
        return picker->minimumSizeHint().width();
    if (auto *list = qobject_cast<QComboBox *>(w)) {
        int widest = 0;
        for (int i = 0; i < list->count(); ++i) {
            const int icon = list->itemIcon(i).isNull() ? 0 : list->iconSize().width() + 4;
            widest = std::max(widest, metrics.horizontalAdvance(list->itemText(i)) + icon);
        }
        if (widest == 0)
            return 0;
        QStyleOptionComboBox option;
        option.initFrom(list);
        option.editable = list->isEditable();
        option.frame = list->hasFrame();
        const QRect field =
            list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
        return list->width() - field.width() + widest + 4;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        // A number box asks for room for an amount however empty it is.
        const int least = edit->minimumSizeHint().width();
        if (edit->text().isEmpty() || edit->echoMode() != QLineEdit::Normal)
            return least;
        const QMargins margins = edit->textMargins();
        const int frame =
            edit->hasFrame() ? 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
        // Two pixels either side of the text, and one for the cursor.
        return std::max(least, metrics.horizontalAdvance(edit->text()) + margins.left() + margins.right() + frame + 5);
    }
    if (auto *label = qobject_cast<QLabel *>(w)) {
        if (label->text().isEmpty() || label->wordWrap() || !label->pixmap().isNull())
            return 0;
        return label->sizeHint().width();
    }
    if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w))
        return static_cast<QAbstractButton *>(w)->text().isEmpty() ? 0 : w->sizeHint().width();
    if (auto *button = qobject_cast<QPushButton *>(w)) {
        const QString text = withoutMnemonic(button->text());
        if (text.isEmpty())
            return 0;
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        return metrics.horizontalAdvance(text) + icon + 8;
    }
    if (auto *box = qobject_cast<QGroupBox *>(w))
        return box->title().isEmpty() ? 0 : metrics.horizontalAdvance(withoutMnemonic(box->title())) + 16;
    return 0;
}

bool inLayout(const QLayout *layout, const QWidget *w)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == w)
            return true;
        if (item->layout() && inLayout(item->layout(), w))
            return true;
    }
    return false;
}

bool laidOut(const QWidget *w)
{
    const QWidget *p = w->parentWidget();
    return p && p->layout() && inLayout(p->layout(), w);
}

// The controls placed by hand beside `w` on its row, in its parent.
QList<QRect> rowNeighbours(const QWidget *w)
{
    QList<QRect> out;
    const QRect g = w->geometry();
    for (QObject *o : w->parentWidget()->children()) {
        auto *s = qobject_cast<QWidget *>(o);
        if (!s || s == w || s->isWindow() || s->isHidden())
            continue;
        const QRect r = s->geometry();
        if (r.bottom() >= g.top() && r.top() <= g.bottom())
            out.append(r);
    }
    return out;
}

// The widest a control placed by hand may grow to the right: up to its next neighbour on its row,
// or its parent's edge.
int roomToTheRight(const QWidget *w, const QList<QRect> &neighbours)
{
    const QRect g = w->geometry();
    int limit = w->parentWidget()->width();
    for (const QRect &r : neighbours)
        if (r.left() > g.left())
            limit = std::min(limit, r.left() - 2);
    return limit - g.left();
}

// Widens a control placed by hand into the free room beside it: a text set to the right grows to
// the left, any other to the right, never over a neighbour nor past its parent's edge.
void widenByHand(QWidget *w, int width)
{
    const QRect g = w->geometry();
    const QList<QRect> neighbours = rowNeighbours(w);
    auto *label = qobject_cast<QLabel *>(w);
    if (label && (label->alignment() & Qt::AlignRight)) {
        int limit = 0;
        for (const QRect &r : neighbours)
            if (r.right() < g.right())
                limit = std::max(limit, r.right() + 3);
        const int left = std::max(limit, g.right() + 1 - width);
        if (left < g.left())
            w->setGeometry(left, g.y(), g.right() + 1 - left, g.height());
    } else {
        const int to = std::min(width, roomToTheRight(w, neighbours));
        if (to > g.width())
            w->resize(to, g.height());
    }
    // A window that places its controls again as it is resized keeps this width.
    w->setMinimumWidth(std::max(w->minimumWidth(), std::min(w->width(), width)));
}

int depth(const QWidget *w, const QWidget *window)
{
    int d = 0;
    for (const QWidget *p = w; p && p != window; p = p->parentWidget())
        ++d;
    return d;
}

class FirstShow : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *window = static_cast<QWidget *>(watched);
            watched->removeEventFilter(this);
            if (!window->property(kFitted).toBool()) {
                window->setProperty(kFitted, true);
                FitText::Window(window);
                // Again for what the window's own show handler fills, which runs after this.
                QTimer::singleShot(0, window, [window] { FitText::Window(window); });
            }
        }
        return false;
    }
};

} // namespace

namespace FitText {

void Window(QWidget *window)
{
    if (!window)
        return;
    QList<QWidget *> all = window->findChildren<QWidget *>();
    for (QWidget *w : all) {
        if (w->isWindow() || w->isHidden() || isPart(w, window))
            continue;
        if (auto *grid = qobject_cast<Grid *>(w)) {
            if (!grid->property(kOwnColumns).toBool())
                grid->WidenColumnsToText(kGridRows);
            continue;
        }
        const int width = needs(w);
        if (width <= w->width())
            continue;
        if (laidOut(w))
            w->setMinimumWidth(width);
        else if (w->parentWidget())
            widenByHand(w, width);
    }

    // Then each box with a layout holds what its layout now asks for, the innermost first.
    std::stable_sort(all.begin(), all.end(),
                     [window](QWidget *a, QWidget *b) { return depth(a, window) > depth(b, window); });
    // A box placed by hand that has not the room beside it makes the window wider by what it lacks:
    // the window's own placing then gives it that room.
    int lacking = 0;
    for (QWidget *w : all) {
        if (w->isWindow() || w->isHidden() || !w->layout() || laidOut(w) || !w->parentWidget() ||
            qobject_cast<QLineEdit *>(w) || isPart(w, window))
            continue;
        const QSize grown = w->size().expandedTo(w->layout()->totalMinimumSize()).boundedTo(w->maximumSize());
        if (grown == w->size())
            continue;
        const int room = roomToTheRight(w, rowNeighbours(w));
        w->setMinimumSize(grown);
        w->resize(grown);
        // Only the parent's edge moves with the window: a box held in by a neighbour on its row would
        // gain nothing from a wider window, which would then grow again at every opening.
        const bool byTheEdge = room == w->parentWidget()->width() - w->x();
        if (byTheEdge && (w->parentWidget() == window || !w->parentWidget()->layout()))
            lacking = std::max(lacking, grown.width() - std::max(room, 0));
    }
    QSize grown = window->size() + QSize(std::max(lacking, 0), 0);
    if (window->layout())
        grown = grown.expandedTo(window->layout()->totalMinimumSize());
    // The frame never takes less than the window now needs.
    modWindows::FollowLeastSize(window);
    if (grown == window->size())
        return;
    QWidget *frame = modWindows::PlacementFrame(window);
    const QSize more = grown - window->size();
    // A window of a fixed size keeps one, large enough for its content.
    if (window->minimumSize() == window->maximumSize())
        window->setFixedSize(grown);
    if (frame != window)
        frame->resize(frame->size() + more);
    else
        window->resize(grown);
}

void OwnColumns(QWidget *grid)
{
    if (grid)
        grid->setProperty(kOwnColumns, true);
}

void AtFirstShow(QWidget *window)
{
    static auto *filter = new FirstShow;
    if (window && !window->property(kFitted).toBool())
        window->installEventFilter(filter);
}

} // namespace FitText
