#include "controls/datepicker/DatePicker.h"

#include "runtime/Clock.h"
#include "runtime/Error.h"
#include "runtime/Regional.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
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
