#pragma once
// The date picker: a date shown in the picture dialect (FormatPicture: "MM" month, "mm" minute), or
// nothing when the value is empty; a calendar that drops down on F4, Alt+Down or the button.
// Events: Change (the value changed), Click (a day was picked in the calendar), CloseUp (the calendar
// closed), DateTyped (a typed date was taken, on Enter or on leaving the box), DropDown, KeyDown (key
// code, shift), LostFocus and TypedNoDate (a typed text the picker could not read, once the picker
// shows its value again). The calendar opens below the box, or above it where the screen ends.
#include "runtime/Value.h"

#include <QVariant>
#include <QWidget>

class QCalendarWidget;
class QLineEdit;
class QToolButton;

namespace zv::controls {

class DatePicker : public QWidget {
    Q_OBJECT
public:
    enum FormatSetting { dtpLongDate = 0, dtpShortDate = 1, dtpTime = 2, dtpCustom = 3 };

    explicit DatePicker(QWidget *parent = nullptr);

    // The value: a date, or empty (Null) when no date is chosen.
    zv::Variant Value() const;
    bool IsEmpty() const { return empty_; }
    zv::Date DateValue() const { return value_; } // 94 when empty
    void SetValue(const zv::Date &date);
    // Text the runtime reads as a date ("15/03/2024", "2024-03-15" ...); 13 when it is no date.
    void SetValue(const QString &text);
    void SetEmpty();

    int Format() const { return format_; }
    void SetFormat(int format);
    QString CustomFormat() const { return customFormat_; }
    void SetCustomFormat(const QString &format);
    QString Text() const; // the value as shown
    // The text typed last that the picker could not read, until a date is taken in its place (typed, picked
    // or set); empty when there is none. The picker shows its last good date meanwhile.
    QString Refused() const { return refused_; }
    // Takes a typed text not yet taken, as leaving the box does; false when that text was refused (and
    // TypedNoDate told).
    bool Commit();

    QVariant Tag() const { return tag_; }
    void SetTag(const QVariant &tag) { tag_ = tag; }
    bool IsDroppedDown() const;
    void DropDown(); // opens the calendar
    void CloseCalendar();
    QCalendarWidget *Calendar() const { return calendar_; }

    // Room for the longest date the format shows, in the picker's font, and the button.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void Change();
    void Click();
    void CloseUp();
    void DateTyped();
    void DroppedDown();
    void KeyDown(int &keyCode, int shift);
    void LostFocus();
    void TypedNoDate(const QString &typed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString Picture() const;
    QPoint CalendarPlace(const QSize &size) const;
    void ShowValue();
    void SetInternal(const zv::Date &date, bool empty);
    bool CommitTyped();

    QLineEdit *edit_;
    QToolButton *button_;
    QWidget *popup_;
    QCalendarWidget *calendar_;
    zv::Date value_;
    bool empty_ = false;
    int format_ = dtpShortDate;
    QString customFormat_;
    QString refused_;
    QVariant tag_;
};

} // namespace zv::controls
