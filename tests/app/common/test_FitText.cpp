/*
 * Builds small windows holding lists, date pickers, labels, number boxes and an explorer bar, and
 * checks the geometry that FitText::Window leaves behind. Widths are compared with the same text
 * measured in the control's own font, so no pixel figure for a text is written down. One test
 * measures a number box by its size hint alone, and the last one leaves the fit to Forms::Enter
 * and the window's first showing. The regional settings are shared by the whole process, so the
 * test that changes them puts the defaults back at its end.
 */
#include "common/FitText.h"
#include "common/Keybox.h"
#include "common/modForms.h"
#include "controls/datepicker/DatePicker.h"
#include "controls/explorerbar/ExplorerBar.h"
#include "runtime/Regional.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <gtest/gtest.h>

namespace {

const QString kLong = QStringLiteral("Semiconductors & Semiconductor Equipment");

// Uses the widget's own font, so the expected room follows whatever face and size the control
// really has.
int advance(const QWidget *w, const QString &text)
{
    return QFontMetrics(w->font()).horizontalAdvance(text);
}

} // namespace

TEST(FitText, ListsAndDatesInALayoutGetTheirRoomAndTheWindowGrows)
{
    QWidget window;
    auto *layout = new QGridLayout(&window);
    auto *list = new QComboBox;
    list->addItems({QStringLiteral("Short"), kLong});
    auto *date = new zv::controls::DatePicker;
    date->SetFormat(zv::controls::DatePicker::dtpCustom);
    date->SetCustomFormat(QStringLiteral("dd MMMM yyyy"));
    layout->addWidget(new QLabel(QStringLiteral("Sector")), 0, 0);
    layout->addWidget(list, 0, 1);
    layout->addWidget(date, 1, 1);
    window.resize(120, 60); // a design size too small for either
    window.show();
    FitText::Window(&window);
    // Lets the posted layout and resize events run, so the sizes read below are the settled ones.
    QCoreApplication::processEvents();
    // A list needs more than its text's width, since its arrow and frame take part of it.
    EXPECT_GE(list->width(), advance(list, kLong) + 20);
    EXPECT_GE(date->width(), advance(date, QStringLiteral("28 September 2000")));
    EXPECT_GT(window.width(), 120);
    // The window has to grow along with the list; otherwise the list would reach past the edge and
    // be cut off.
    EXPECT_TRUE(window.rect().contains(list->geometry()));
}

TEST(FitText, ControlsPlacedByHandGrowIntoTheFreeRoomBesideThemOnly)
{
    struct Case {
        const char *what;
        Qt::Alignment alignment;
        QRect neighbour; // on the same row
        QRect expected;
    };
    const QString text = QStringLiteral("A label far longer than its room");
    // The label starts as x 50 to 80. With a neighbour at 150 it grows to 50 + 98 = 148, two
    // pixels short of it. Aligned right, it keeps its right edge at 22 + 58 = 80 and moves its
    // left edge to 22, two pixels past the neighbour's end at 20. A neighbour at 70 already lies
    // inside it, so it keeps its 30 pixels.
    for (const Case &c :
         {Case{"to the right, up to the neighbour", Qt::AlignLeft, QRect(150, 10, 40, 20), QRect(50, 10, 98, 20)},
          Case{"to the left, up to the neighbour", Qt::AlignRight, QRect(0, 10, 20, 20), QRect(22, 10, 58, 20)},
          Case{"not over a neighbour it already overlaps", Qt::AlignLeft, QRect(70, 10, 40, 20),
               QRect(50, 10, 30, 20)}}) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.resize(400, 100);
        auto *label = new QLabel(text, &window);
        label->setAlignment(c.alignment | Qt::AlignVCenter);
        label->setGeometry(50, 10, 30, 20);
        (new QLabel(&window))->setGeometry(c.neighbour);
        window.show();
        FitText::Window(&window);
        EXPECT_EQ(label->geometry(), c.expected);
        // Without a layout the window keeps its size, even where the label still lacks room.
        EXPECT_EQ(window.size(), QSize(400, 100));
    }
}

TEST(FitText, NeverNarrowsAndAFixedWindowStaysFixedLargeEnough)
{
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    auto *wide = new QComboBox;
    wide->addItem(QStringLiteral("x"));
    // Far more than "x" needs, so a fit that set widths from the text alone would narrow it.
    wide->setMinimumWidth(300);
    auto *amount = new Keybox;
    amount->SetDecimals(2);
    row->addWidget(wide);
    row->addWidget(amount);
    // A fixed size is an equal minimum and maximum. Both must rise together for the window to
    // reach the width its row needs and still be fixed.
    window.setFixedSize(200, 40);
    window.show();
    FitText::Window(&window);
    EXPECT_GE(wide->width(), 300);
    EXPECT_GE(amount->width(), advance(amount, QStringLiteral("999,999.99")));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_GE(window.width(), 300 + advance(amount, QStringLiteral("999,999.99")));
}

// A number box holds a negative six-figure amount as the regional settings write it, with its symbol
// when it shows money and to the places it keeps.
TEST(FitText, ANumberBoxHoldsASixFigureAmountInTheRegionalForm)
{
    struct Case {
        const char *locale; // empty: the built-in settings
        int places;
        bool currency;
        QString widest;
    };
    for (const Case &c :
         {Case{"", 2, false, QStringLiteral("-999,999.99")}, Case{"", 4, true, QStringLiteral("-$999,999.9900")},
          Case{"de_DE", 2, false, QStringLiteral("-999.999,99")},
          Case{"de_DE", 4, true, QStringLiteral("-999.999,9900 €")}}) {
        SCOPED_TRACE(c.widest.toStdString());
        zv::RegionalSettings::SetCurrent(*c.locale ? zv::RegionalSettings::FromLocale(QString::fromLatin1(c.locale))
                                                   : zv::RegionalSettings::Defaults());
        Keybox box;
        box.SetDecimals(c.places);
        box.SetCurrencyLook(c.currency);
        // The metric is the frame on one side, so it counts twice; what is left of the hint is the
        // room for the text.
        const int frame = 2 * box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &box);
        // The edit keeps two pixels either side of its text.
        EXPECT_GE(box.minimumSizeHint().width() - frame - 4, advance(&box, c.widest));
    }
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
}

TEST(FitText, AMenuBarFillingItsWindowDoesNotWidenIt)
{
    // The docked menu: an explorer bar placed by hand over the whole window, its hidden scroll bar's
    // frame still at Qt's first size; the bar's own parts are not the window's to fit.
    QWidget window;
    window.resize(250, 300);
    auto *bar = new zv::controls::ExplorerBar(&window);
    bar->setGeometry(0, 0, 250, 300);
    bar->AddGroup(QStringLiteral("trading"), QStringLiteral("Trading"))
        ->AddItem(QStringLiteral("trade"), QStringLiteral("Enter Trade"));
    window.show();
    QCoreApplication::processEvents();
    FitText::Window(&window);
    QCoreApplication::processEvents();
    // Bar and window both start at 250, so any width added for a part inside the bar would show
    // here.
    EXPECT_EQ(window.width(), 250);
    EXPECT_EQ(bar->width(), 250);
}

TEST(FitText, RunsOnceAtAWindowsFirstShowing)
{
    QWidget window;
    // Called while the window is still empty, so the list added next can only get its width at the
    // showing.
    Forms::Enter(&window, QStringLiteral("frmSample"));
    auto *list = new QComboBox(&window);
    list->setGeometry(10, 10, 40, 24);
    list->addItem(kLong);
    window.resize(600, 100);
    window.show();
    QCoreApplication::processEvents();
    const int fitted = list->width();
    EXPECT_GE(fitted, advance(list, kLong));
    // A minimum width left by the fit would hold the list above 40 in the resize that follows.
    list->setMinimumWidth(0);
    list->resize(40, 24); // the program's own change after the first showing stays
    window.hide();
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(list->width(), 40);
}
