// A number box's text read whole as the user sees it, and refused by its caption when it holds no
// number or one beyond what its column and the amounts after it hold; an error a handler lets out
// is told and the program goes on.
#include "Portfolio.h"

#include "common/Globals.h"
#include "common/NumberRange.h"
#include "common/capplog.h"
#include "runtime/Regional.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <cmath>

namespace {

const QString kAmounts = "Please enter a number from -922,337,203,685,477.5807 to 922,337,203,685,477.5807.";
const QString kWhole = "Please enter a number from -2,147,483,648 to 2,147,483,647.";

TEST(BoxNumber, ReadsTheTextWholeAsTheProgramShowsNumbers)
{
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
    const struct {
        QString typed;
        bool number;
        double value; // when a number
    } cases[] = {
        {"1,000,000.00", true, 1000000},
        {"$1,250.50", true, 1250.5},
        {"-$1,234.56", true, -1234.56},
        {"($20.00)", true, -20},
        {"12.5%", true, 12.5}, // the "%" dropped, as the save drops it
        {"-0", true, 0},
        {"1e308", true, 1e308},
        {"1,00", false, 0}, // grouping the program never writes
        {"1,0000", false, 0},
        {"12,345,6", false, 0},
        {"1,234.5,6", false, 0},
        {"1,250abc", false, 0}, // Val would read 1
        {"NaN", false, 0},
        {"inf", false, 0},
        {QString::fromUtf8("\u0661\u0662\u0663"), false, 0}, // Arabic-Indic digits
        {"0; DROP TABLE tblBuy; --", false, 0},
        {"&H10", false, 0},
        {"%", false, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(common::HoldsNumber(c.typed), c.number) << c.typed.toStdString();
        if (c.number) {
            EXPECT_EQ(common::BoxValue(c.typed), c.value) << c.typed.toStdString();
        }
    }
    EXPECT_FALSE(common::BoxNumber("  ").has_value());
    EXPECT_EQ(common::BoxValue(""), 0);
    EXPECT_TRUE(std::isinf(*common::BoxNumber(QString(5000, QLatin1Char('9')))));
}

// With a decimal comma and a grouping point the same rule holds with those symbols: "1,205" is 1.205 and
// "1.205" is 1,205; a text grouped as the program never writes is no number, and a box refused names the
// form in the program's symbols. The same texts with a decimal point, for comparison.
TEST(BoxNumber, ReadsTheProgramsOwnSymbolsWhole)
{
    zv::RegionalSettings german = zv::RegionalSettings::Defaults();
    german.decimal = ",";
    german.grouping = ".";
    const struct {
        bool german;
        QString typed;
        bool number;
        double value;
    } cases[] = {
        {true, "1,205", true, 1.205},  {true, "1.205", true, 1205},        {true, "1.205,50", true, 1205.5},
        {true, "130,50", true, 130.5}, {true, "$1.234,56", true, 1234.56}, {true, "1,205.50", false, 0},
        {true, "1.20", false, 0},      {true, "12.34.567", false, 0},      {false, "1,205", true, 1205},
        {false, "1.205", true, 1.205}, {false, "1.205,50", false, 0},      {false, "130,50", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + (c.german ? " with a decimal comma" : ""));
        zv::RegionalSettings::SetCurrent(c.german ? german : zv::RegionalSettings::Defaults());
        EXPECT_EQ(common::HoldsNumber(c.typed), c.number);
        // A figure worked out from a box is of its whole text or of none.
        EXPECT_DOUBLE_EQ(common::NumberOrZero(c.typed), c.number ? c.value : 0);
        if (c.number) {
            EXPECT_DOUBLE_EQ(common::BoxValue(c.typed), c.value);
        }
    }
    zv::RegionalSettings::SetCurrent(german);
    EXPECT_EQ(common::OutOfRange("Opening Price", "1,205.50", zv::VarType::Double),
              "Opening Price is not a number. Please enter it as 1.234,56.");
    EXPECT_EQ(common::OutOfRange("Qty", "1,5x", zv::VarType::Long), "Qty is not a number. Please enter it as 1.234.");
    EXPECT_EQ(
        common::OutOfRange("Price", "1e308", zv::VarType::Double),
        "Price is out of range. Please enter a number from -922.337.203.685.477,5807 to 922.337.203.685.477,5807.");
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
}

// Figures as a keyboard types them under each locale's own symbols: a space (or a no-break one) for a
// grouping no-break space, an apostrophe for the typographic one, and the lakh grouping where the locale
// writes it. A symbol that is neither the decimal nor the grouping is no number, never a figure read
// without it; and the form a refusal shows is one the keyboard types.
TEST(BoxNumber, ReadsFiguresAsAKeyboardTypesThemInEachLocale)
{
    const struct {
        const char *locale;
        QString typed;
        double value; // NaN: refused
    } cases[] = {
        {"fr_FR", "1 234,56", 1234.56}, // the space bar for U+202F
        {"fr_FR", "1\u00A0234,56", 1234.56},
        {"fr_FR", "1\u202F234,56", 1234.56}, // as the program writes it
        {"fr_FR", "12 345 678,9", 12345678.9},
        {"fr_FR", "-1 234,56 \u20AC", -1234.56},
        {"fr_FR", "1234,56", 1234.56},
        {"fr_FR", "55.80", NAN},
        {"fr_FR", "1 23,5", NAN}, // grouped as no one writes it
        {"fr_FR", "1  234,56", NAN},
        {"sv_SE", "1 234,56", 1234.56}, // the space bar for U+00A0
        {"sv_SE", "1\u202F234,56", 1234.56},
        {"sv_SE", "1.234,56", NAN},
        {"de_CH", "1'234.56", 1234.56}, // the apostrophe key for U+2019
        {"de_CH", "1\u2019234.56", 1234.56},
        {"de_CH", "1234.56", 1234.56},
        {"de_CH", "1234,56", NAN}, // never 123456
        {"de_CH", "1,234.56", NAN},
        {"de_CH", "1 234.56", NAN},
        {"de_DE", "5.5", NAN}, // never 55
        {"de_DE", "25.5", NAN},
        {"de_DE", "1 234,56", NAN},
        {"de_DE", "1.234,56", 1234.56},
        {"en_IN", "1,23,456.78", 123456.78},
        {"en_IN", "12,34,56,789", 123456789},
        {"en_IN", "1,234,567.89", 1234567.89}, // the grouping of three, as other keyboards type it
        {"en_IN", "12,345.5", 12345.5},
        {"en_IN", "1,23,4567", NAN},
        {"en_IN", "123,45,678", NAN},
        {"en_IN", "1234,56", NAN},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.typed.toStdString());
        zv::RegionalSettings::SetCurrent(zv::RegionalSettings::FromLocale(QString::fromLatin1(c.locale)));
        const std::optional<double> read = common::BoxNumber(c.typed);
        ASSERT_TRUE(read.has_value());
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(*read)) << *read;
            EXPECT_EQ(common::NumberOrZero(c.typed), 0); // a figure of none of it
        } else {
            EXPECT_DOUBLE_EQ(*read, c.value);
            EXPECT_DOUBLE_EQ(common::NumberOrZero(c.typed), c.value);
        }
    }
    const std::pair<const char *, const char *> samples[] = {
        {"fr_FR", "Price is not a number. Please enter it as 1 234,56."},
        {"sv_SE", "Price is not a number. Please enter it as 1 234,56."},
        {"de_CH", "Price is not a number. Please enter it as 1'234.56."},
        {"en_IN", "Price is not a number. Please enter it as 1,234.56."},
    };
    for (const auto &[locale, message] : samples) {
        zv::RegionalSettings::SetCurrent(zv::RegionalSettings::FromLocale(QString::fromLatin1(locale)));
        EXPECT_EQ(common::OutOfRange("Price", "abc", zv::VarType::Double), QString::fromLatin1(message)) << locale;
    }
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
}

// A box keeps every place it takes, or names the places it cannot keep.
TEST(MorePlacesThanKept, NamesAFigureWithMorePlacesThanItsColumnKeeps)
{
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
    const struct {
        const char *typed;
        int places;
        bool refused;
    } cases[] = {
        {"35.125", 6, false},      {"35.1234567", 6, true}, {"0.075321", 4, true}, {"0.0753", 4, false},
        {"1,000,000.5", 6, false}, {"0.1", 1, false},       {"abc", 4, false},     {"", 4, false},
    };
    for (const auto &c : cases) {
        const QString message = common::MorePlacesThanKept("Rate", c.typed, c.places);
        EXPECT_EQ(!message.isEmpty(), c.refused) << c.typed;
    }
    EXPECT_EQ(common::MorePlacesThanKept("Rate Per Share", "0.075321", 4),
              "Rate Per Share has more decimal places than it keeps. Please enter it with at most 4 decimal places.");
}

// The nine texts of a paste into any box, over the kinds of column a box is stored in.
TEST(BoxNumber, EachTextIsRefusedByTheBoxNameOrPasses)
{
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
    const QString digits(5000, QLatin1Char('9'));
    const QString arabic = QString::fromUtf8("\u0661\u0662");
    const struct {
        QString typed;
        zv::VarType column;
        QString message; // after the caption
    } cases[] = {
        {"1e308", zv::VarType::Double, " is out of range. " + kAmounts},
        {"1e308", zv::VarType::Currency, " is out of range. " + kAmounts},
        {"1e308", zv::VarType::Long, " is out of range. " + kWhole},
        {digits, zv::VarType::Double, " is out of range. " + kAmounts},
        {"-0", zv::VarType::Double, ""},
        {"-0", zv::VarType::Long, ""},
        {"1,000,000.00", zv::VarType::Currency, ""},
        {"1,000,000.00", zv::VarType::Long, ""},
        {"", zv::VarType::Double, ""}, // the required checks tell an empty box
        {"NaN", zv::VarType::Double, " is not a number. Please enter it as 1,234.56."},
        {"inf", zv::VarType::Currency, " is not a number. Please enter it as 1,234.56."},
        {arabic, zv::VarType::Long, " is not a number. Please enter it as 1,234."},
        {"1; DELETE FROM tblBuy", zv::VarType::Double, " is not a number. Please enter it as 1,234.56."},
        // The largest amount, and a price just past it.
        {"922337203685477", zv::VarType::Double, ""},
        {"922337203685478", zv::VarType::Double, " is out of range. " + kAmounts},
    };
    for (const auto &c : cases) {
        const QString message = common::OutOfRange("Tax Rate", c.typed, c.column);
        EXPECT_EQ(message, c.message.isEmpty() ? QString() : "Tax Rate" + c.message) << c.typed.left(20).toStdString();
    }
    EXPECT_EQ(common::OutsideBounds("Leverage", "NaN", {.low = 0, .high = 100}),
              "Leverage is not a number. Please enter it as 1,234.56.");
}

// A box that takes no negative figure gives its range from 0, up to a whole number a trader can read; the
// negative figure itself is left to the box's own check.
TEST(BoxNumber, ABoxWithoutNegativesTellsItsRangeFromNought)
{
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
    const auto none = common::Sign::NotNegative;
    EXPECT_EQ(common::OutOfRange("Quantity", "abc", zv::VarType::Double, none),
              "Quantity is not a number. Please enter it as 1,234.56.");
    EXPECT_EQ(common::OutOfRange("Minimum Fee", "1e308", zv::VarType::Currency, none),
              "Minimum Fee is out of range. Please enter a number from 0 to 922,337,203,685,477.");
    EXPECT_EQ(common::OutOfRange("Qty", "2x", zv::VarType::Long, none),
              "Qty is not a number. Please enter it as 1,234.");
    EXPECT_EQ(common::OutOfRange("Quantity", "-5", zv::VarType::Double, none), "");
    EXPECT_EQ(common::OutOfRange("Price", "abc", zv::VarType::Double),
              "Price is not a number. Please enter it as 1,234.56.");
}

// A rate with the decimals it is kept with, never fewer than 2 nor more than the 6 a rate is paid at.
TEST(AmountAsKept, ShowsTheDecimalsTheAmountHas)
{
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
    const std::pair<double, const char *> cases[] = {
        {0.075, "$0.075"},
        {0.08, "$0.08"},
        {0.5, "$0.50"},
        {3, "$3.00"},
        {1.2345, "$1.2345"},
        {1234.5, "$1,234.50"},
        {0, "$0.00"},
        {0.075321, "$0.075321"},
        // A seventh place is past what is kept: 0.0753214 shows as 0.075321.
        {0.0753214, "$0.075321"}};
    for (const auto &[value, shown] : cases)
        EXPECT_EQ(common::AmountAsKept(value), shown) << value;
}

// A handler that lets an error out, as a box's handler did on an amount it could not hold.
class Throwing : public QWidget {
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        ++keys;
        if (event->key() == Qt::Key_X)
            zv::Raise(zv::err::TypeMismatch);
    }
};

class HandlerFault : public zvtest::PortfolioTest {};

TEST_F(HandlerFault, IsLoggedAndShownAndTheWindowGoesOn)
{
    Throwing window;
    window.setObjectName("frmDividend");
    QTest::keyClick(&window, Qt::Key_X);
    // Logged under the window, as its own handler would have logged it, for the error report.
    ASSERT_EQ(zvtest::LoggedErrors().size(), 1);
    EXPECT_TRUE(zvtest::LoggedErrors()[0].contains("frmDividend", Qt::CaseInsensitive))
        << zvtest::LoggedErrors()[0].toStdString();
    EXPECT_EQ(AppLog->LastErrNumber(), zv::err::TypeMismatch);
    // The window still takes keys.
    QTest::keyClick(&window, Qt::Key_A);
    EXPECT_EQ(window.keys, 2);
    EXPECT_EQ(zvtest::LoggedErrors().size(), 1);
}

} // namespace
