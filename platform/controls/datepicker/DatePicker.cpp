/*
 * A box for one date, made of a line edit and a button that drops down a calendar. Code calls, a
 * picked day and typed text that can be read as a date all end in SetInternal, which stores the
 * value, rewrites the text and signals Change if the value differs. Typed text stays in the edit
 * until CommitTyped reads it, which happens when editing finishes, focus leaves, the calendar
 * opens or Commit is called. An empty state is kept beside the date, so value_ holds a date even
 * when the box shows nothing.
 */
#include "controls/datepicker/DatePicker.h"

#include "controls/grid/GridTypes.h"
#include "runtime/Clock.h"
#include "runtime/Error.h"
#include "runtime/Format.h"
#include "runtime/Regional.h"

#include <QCalendarWidget>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace zv::controls {

DatePicker::DatePicker(QWidget *parent)
    : QWidget(parent), edit_(new QLineEdit(this)), button_(new QToolButton(this)), popup_(new QWidget(this, Qt::Popup)),
      calendar_(new QCalendarWidget(popup_))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit_);
    layout->addWidget(button_);
    button_->setArrowType(Qt::DownArrow);
    button_->setFocusPolicy(Qt::NoFocus);
    auto *popupLayout = new QVBoxLayout(popup_);
    popupLayout->setContentsMargins(0, 0, 0, 0);
    popupLayout->addWidget(calendar_);
    setFocusProxy(edit_);
    // Keys and focus changes of the edit, and the hiding of the popup, reach this class only
    // through eventFilter.
    edit_->installEventFilter(this);
    popup_->installEventFilter(this);
    // Set directly rather than through SetInternal, so construction signals no Change.
    value_ = zv::Clock::Today();
    ShowValue();

    connect(button_, &QToolButton::clicked, this, &DatePicker::DropDown);
    connect(edit_, &QLineEdit::editingFinished, this, &DatePicker::CommitTyped);
    connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate day) {
        // Keep the time of day the value had; a picked day replaces only the date.
        const double time = empty_ ? 0 : value_.Serial() - double(value_.DayNumber());
        // A serial is days plus a fraction: 45000.75 leaves 0.75, added to the picked day's
        // number. Signals come in the order Change (if the value differs), Click, CloseUp.
        SetInternal(zv::Date(double(zv::Date::FromQDate(day).DayNumber()) + time), false);
        emit Click();
        CloseCalendar();
    });
}

zv::Variant DatePicker::Value() const
{
    return empty_ ? zv::Variant::Null() : zv::Variant(value_);
}

void DatePicker::SetValue(const zv::Date &date)
{
    SetInternal(date, false);
}

void DatePicker::SetValue(const QString &text)
{
    zv::Date d;
    if (!zv::TryParseDate(text, d))
        zv::Raise(zv::err::TypeMismatch, QStringLiteral("\"%1\" is not a date").arg(text));
    SetInternal(d, false);
}

void DatePicker::SetEmpty()
{
    // The old date stays in value_, but Value, Text and the calendar ignore it while the box is
    // empty.
    SetInternal(value_, true);
}

void DatePicker::SetInternal(const zv::Date &date, bool empty)
{
    refused_.clear();
    // Compared before the fields are overwritten. Emptying an already empty box is no change,
    // whatever date lies beneath.
    const bool changed = empty != empty_ || (!empty && date.Serial() != value_.Serial());
    value_ = date;
    empty_ = empty;
    // Runs even without a change, so a date typed in another notation is put back into the box's
    // own format. Change comes last, so its receivers find value and text already updated.
    ShowValue();
    if (changed)
        emit Change();
}

void DatePicker::SetFormat(int format)
{
    format_ = format;
    ShowValue();
    // The minimum width is measured from the format, so the layout has to ask for it again.
    updateGeometry();
}

void DatePicker::SetCustomFormat(const QString &format)
{
    customFormat_ = format;
    ShowValue();
    updateGeometry();
}

QString DatePicker::Picture() const
{
    switch (format_) {
    case dtpLongDate: return zv::RegionalSettings::Current().longDate;
    case dtpTime: return QStringLiteral("h:mm:ss tt");
    case dtpCustom:
        if (!customFormat_.isEmpty())
            return customFormat_;
        // A custom format that is still empty shows the short date.
        [[fallthrough]];
    default: return zv::RegionalSettings::Current().shortDate;
    }
}

QSize DatePicker::minimumSizeHint() const
{
    // Two-digit days in every month and on every weekday give the longest names the format has.
    const QString picture = Picture();
    const QFontMetrics metrics(edit_->font());
    int widest = 0;
    for (int month = 1; month <= 12; ++month)
        for (int day = 22; day <= 28; ++day)
            widest = qMax(widest, metrics.horizontalAdvance(zv::FormatPicture(
                                      zv::Variant(zv::Date::FromYMDHMS(2000, month, day, 22, 58, 58)), picture)));
    const QMargins margins = edit_->textMargins();
    const int frame =
        edit_->hasFrame() ? 2 * edit_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit_) : 0;
    // The edit keeps two pixels either side of its text, and one more for the cursor.
    const int editWidth = widest + margins.left() + margins.right() + frame + 5;
    return {editWidth + button_->sizeHint().width(), QWidget::minimumSizeHint().height()};
}

QSize DatePicker::sizeHint() const
{
    return minimumSizeHint().expandedTo(QSize(0, QWidget::sizeHint().height()));
}

QString DatePicker::Text() const
{
    return empty_ ? QString() : zv::FormatPicture(zv::Variant(value_), Picture());
}

void DatePicker::ShowValue()
{
    edit_->setText(Text());
}

bool DatePicker::Commit()
{
    return CommitTyped();
}

// False only when non-blank text could not be read; a cleared box takes its old value back and
// counts as success.
bool DatePicker::CommitTyped()
{
    const QString typed = edit_->text().trimmed();
    // Untouched text is not read again, which would lose whatever the format hides, such as the
    // time of day. It also makes a second call after a commit harmless.
    if (typed == Text())
        return true;
    // Read in the order the box shows its dates ("dd/MM/yyyy" day-first, "MM/dd/yyyy" month-first), which a
    // portfolio's own format may set apart from the regional one.
    const QString picture = Picture();
    const qsizetype day = picture.indexOf(QLatin1Char('d')), month = picture.indexOf(QLatin1Char('M'));
    // "MM/dd/yyyy" has M at 0 and d at 3, so month first. A format lacking either letter, such as
    // "h:mm:ss tt", uses the regional order; the search is case-sensitive, so minutes are not
    // taken for months.
    const bool dayFirst = day >= 0 && month >= 0 ? day < month : zv::RegionalSettings::Current().dayFirst;
    zv::Date d;
    if (!typed.isEmpty() && zv::TryParseDate(typed, d, dayFirst)) {
        SetInternal(d, false);
        emit DateTyped();
        return true;
    }
    // What the picker cannot read gives way to the value it holds, before anyone is told: a message
    // taking the focus must not find the text again.
    ShowValue();
    if (typed.isEmpty())
        return true;
    refused_ = typed;
    emit TypedNoDate(typed);
    return false;
}

bool DatePicker::IsDroppedDown() const
{
    return popup_->isVisible();
}

void DatePicker::DropDown()
{
    if (popup_->isVisible())
        return;
    // A date typed and not yet taken is taken first, so the calendar opens on it.
    CommitTyped();
    calendar_->setSelectedDate(empty_ ? zv::Clock::Today().ToQDate() : value_.ToQDate());
    popup_->adjustSize();
    // The place depends on the popup's size, so adjustSize has to come first.
    popup_->move(CalendarPlace(popup_->size()));
    popup_->show();
    calendar_->setFocus();
    emit DroppedDown();
}

QPoint DatePicker::CalendarPlace(const QSize &size) const
{
    // Below the box where it fits, else above it; always inside the screen the box stands on.
    const QPoint below = mapToGlobal(QPoint(0, height()));
    const QScreen *on = screen();
    if (!on)
        return below;
    const QRect room = on->availableGeometry();
    QPoint at = below;
    // QRect::bottom() is the last row inside, hence the + 1. With rows 0 to 1079, a box 24 high at
    // 1000 and a calendar 200 high, 1024 + 200 passes 1080, so it goes above, at 800.
    if (at.y() + size.height() > room.bottom() + 1) {
        const int above = mapToGlobal(QPoint(0, 0)).y() - size.height();
        at.setY(above >= room.top() ? above : room.bottom() + 1 - size.height());
    }
    at.setX(qMin(at.x(), room.right() + 1 - size.width()));
    // The left and top limits are applied last, so a calendar larger than the screen still shows
    // its upper left corner.
    at.setX(qMax(at.x(), room.left()));
    at.setY(qMax(at.y(), room.top()));
    return at;
}

void DatePicker::CloseCalendar()
{
    if (!popup_->isVisible())
        return;
    popup_->hide();
}

bool DatePicker::eventFilter(QObject *watched, QEvent *event)
{
    // Hooked to the Hide event, so CloseUp is sent however the popup closes, including a click
    // outside it.
    if (watched == popup_ && event->type() == QEvent::Hide) {
        edit_->setFocus();
        emit CloseUp();
    } else if (watched == edit_ && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        int code = KeyCodeFromQt(ke->key());
        emit KeyDown(code, ShiftFromQt(ke->modifiers()));
        // A code of 0 swallows the key: neither the edit nor the F4 and Alt+Down test below sees
        // it.
        if (code == 0)
            return true;
        if (ke->key() == Qt::Key_F4 || (ke->key() == Qt::Key_Down && (ke->modifiers() & Qt::AltModifier))) {
            DropDown();
            return true;
        }
    } else if (watched == edit_ && event->type() == QEvent::FocusOut && !popup_->isVisible()) {
        CommitTyped();
        emit LostFocus();
    } else if (watched == popup_ && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        CloseCalendar();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zv::controls
