#include "controls/datepicker/DatePicker.h"

#include "runtime/Clock.h"
#include "runtime/Error.h"
#include "runtime/Regional.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using zv::controls::DatePicker;

namespace {

struct PinnedClock {
    PinnedClock()
    {
        zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
        zv::Clock::SetFixed(zv::Date::FromYMD(2024, 3, 15));
    }
    ~PinnedClock() { zv::Clock::UseSystem(); }
};

} // namespace

TEST(DatePicker, CustomFormatInThePictureDialectAndAnEmptyValue)
{
    PinnedClock clock;
    DatePicker picker;
    EXPECT_EQ(picker.Text(), "15/03/2024"); // today, in the short date form
    picker.SetFormat(DatePicker::dtpCustom);
    picker.SetCustomFormat("MM/yyyy");
    EXPECT_EQ(picker.Text(), "03/2024");
    picker.SetCustomFormat("dd MMM yyyy");
    picker.SetValue(QStringLiteral("2023-12-01"));
    EXPECT_EQ(picker.Text(), "01 Dec 2023");
    EXPECT_EQ(picker.Value().Type(), zv::VarType::Date);

    int changes = 0;
    QObject::connect(&picker, &DatePicker::Change, [&] { ++changes; });
    picker.SetEmpty();
    EXPECT_TRUE(picker.IsEmpty());
    EXPECT_TRUE(picker.Value().IsNull());
    EXPECT_EQ(picker.Text(), "");
    EXPECT_EQ(changes, 1);
    picker.SetValue(zv::Date::FromYMD(2024, 1, 2));
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(picker.IsEmpty());

    try {
        picker.SetValue(QStringLiteral("not a date"));
        FAIL() << "a text that is no date was taken";
    } catch (const zv::Error &e) {
        EXPECT_EQ(e.Number(), zv::err::TypeMismatch);
    }
    EXPECT_EQ(picker.Text(), "02 Jan 2024"); // the value stays
}

TEST(DatePicker, F4DropsTheCalendarAndPickingADayClicksAndClosesUp)
{
    PinnedClock clock;
    DatePicker picker;
    picker.show();
    std::vector<QString> events;
    QObject::connect(&picker, &DatePicker::Click, [&] { events.push_back("Click " + picker.Text()); });
    QObject::connect(&picker, &DatePicker::CloseUp, [&] { events.push_back("CloseUp"); });
    QObject::connect(&picker, &DatePicker::KeyDown,
                     [&](int &code, int) { events.push_back(QString("Key %1").arg(code)); });
    QLineEdit *edit = picker.findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit, Qt::Key_F4);
    ASSERT_TRUE(picker.IsDroppedDown());
    emit picker.Calendar()->clicked(QDate(2024, 4, 20));
    QApplication::processEvents();
    EXPECT_FALSE(picker.IsDroppedDown());
    EXPECT_EQ(events, (std::vector<QString>{"Key 115", "Click 20/04/2024", "CloseUp"}));

    // A date typed in the box is read when the box is left; anything else gives way to the value.
    edit->setText("1/5/2024");
    emit edit->editingFinished();
    EXPECT_EQ(picker.Text(), "01/05/2024");
    edit->setText("31/02/x");
    emit edit->editingFinished();
    EXPECT_EQ(picker.Text(), "01/05/2024");
}

// A typed date is taken on Enter or when the box is left, once; a text the picker cannot read, or the
// date it already shows, is no typed date.
TEST(DatePicker, ATypedDateIsTakenOnEnterOrOnLeavingTheBox)
{
    PinnedClock clock;
    QWidget host;
    auto *picker = new DatePicker(&host);
    auto *other = new QLineEdit(&host);
    other->move(0, 40);
    host.show();
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    QLineEdit *edit = picker->findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr);
    QStringList typed;
    QObject::connect(picker, &DatePicker::DateTyped, [&] { typed << picker->Text(); });
    const auto type = [&](const QString &text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };

    type("1/7/2025");
    EXPECT_TRUE(typed.isEmpty()); // nothing while typing
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(typed, QStringList{"01/07/2025"});
    other->setFocus(); // leaving it unchanged takes nothing again
    EXPECT_EQ(typed, QStringList{"01/07/2025"});

    type("30/6/2026");
    other->setFocus();
    EXPECT_EQ(typed, (QStringList{"01/07/2025", "30/06/2026"}));
    EXPECT_EQ(picker->DateValue().Serial(), zv::Date::FromYMD(2026, 6, 30).Serial());

    int refused = 0;
    QObject::connect(picker, &DatePicker::TypedNoDate, [&] { ++refused; });
    type("30/6/20x6");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(typed.size(), 2);
    EXPECT_EQ(picker->Text(), "30/06/2026");
}

// A picker at the foot of the screen (the lower picker of a window at 1366x768) opens its calendar above
// itself; one at the right edge keeps the calendar's right side on the screen.
TEST(DatePicker, TheCalendarOpensWithinTheScreen)
{
    PinnedClock clock;
    QWidget host(nullptr, Qt::FramelessWindowHint);
    auto *picker = new DatePicker(&host);
    host.resize(picker->sizeHint());
    const QRect room = host.screen()->availableGeometry();
    const struct {
        const char *where;
        QPoint at;
        bool above;
    } cases[] = {
        {"top left", room.topLeft(), false},
        {"foot", QPoint(room.left() + 200, room.bottom() + 1 - host.height()), true},
        {"bottom right", QPoint(room.right() + 1 - host.width(), room.bottom() + 1 - host.height()), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        host.move(c.at);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        picker->DropDown();
        ASSERT_TRUE(picker->IsDroppedDown());
        const QRect calendar = picker->Calendar()->window()->geometry();
        const QRect box(picker->mapToGlobal(QPoint(0, 0)), picker->size());
        EXPECT_TRUE(room.contains(calendar))
            << calendar.x() << "," << calendar.y() << " " << calendar.width() << "x" << calendar.height();
        EXPECT_EQ(calendar.bottom() < box.top(), c.above);
        EXPECT_EQ(calendar.top() > box.bottom(), !c.above);
        picker->CloseCalendar();
    }
}

// A box that shows its dates in a format of its own reads what is typed into it in that format's order,
// whatever the regional order: what it writes reads back as the same day.
TEST(DatePicker, ATypedDateIsReadInTheOrderTheBoxShowsDates)
{
    PinnedClock clock;
    const struct {
        const char *locale, *format, *typed, *shown;
        int month, day;
    } cases[] = {
        {"en_US", "dd/MM/yyyy", "7/6/2024", "07/06/2024", 6, 7}, // 7 June, though the region is month-first
        {"de_DE", "MM/dd/yyyy", "6/7/2024", "06/07/2024", 6, 7}, // 7 June, though the region is day-first
        {"en_US", "", "6/7/2024", "06/07/2024", 6, 7}, // the regional short date, month-first
        {"de_DE", "", "7.6.2024", "07.06.2024", 6, 7},
        {"en_US", "dd MMM yyyy", "7/6/2024", "07 Jun 2024", 6, 7}, // the day shown before the month's name
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.format);
        zv::RegionalSettings::SetCurrent(zv::RegionalSettings::FromLocale(QString::fromLatin1(c.locale)));
        DatePicker picker;
        picker.SetFormat(DatePicker::dtpCustom);
        picker.SetCustomFormat(QString::fromLatin1(c.format));
        QLineEdit *edit = picker.findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromLatin1(c.typed));
        emit edit->editingFinished();
        EXPECT_EQ(picker.DateValue(), zv::Date::FromYMD(2024, c.month, c.day));
        EXPECT_EQ(picker.Text(), QString::fromLatin1(c.shown));
        // What it shows, typed again, is the same day.
        edit->setText(picker.Text() + QStringLiteral(" "));
        emit edit->editingFinished();
        EXPECT_EQ(picker.DateValue(), zv::Date::FromYMD(2024, c.month, c.day));
    }
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
}
