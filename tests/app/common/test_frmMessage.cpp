/*
 * Exercises the message window in two ways. Geometry, captions and pictures are checked by calling
 * Layout on a frmMessage directly and reading its named children back in twips, with no event
 * loop. Answers, focus and keys are checked through ShowMessage, which blocks, so whenShown or
 * press must queue the user's action before that call. The "don't show again" flags live in
 * Settings under "Messages", and a flag left by one call decides whether the next call with the
 * same key opens a window at all.
 */
#include "AppEnvironment.h"
#include "common/Look.h"
#include "common/frmMessage.h"
#include "common/modMessage.h"
#include "runtime/Regional.h"
#include "ui/Desktop.h"

#include <QApplication>
#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// One pixel: lengths are kept in twips and shown in whole pixels.
constexpr int Px = frmMessage::TwipsPerPixel;

// visibleButtons reports in this order, so the expected lists in the tests must keep it too: yes,
// no, cancel for set 3.
const QStringList kButtonNames = {"okbutton", "yesbutton", "nobutton", "retrybutton", "cancelbutton"};

// The search is recursive, so buttons nested in the strip are found from the window. A wrong name
// or type gives nullptr, which most callers dereference unchecked.
template <class T = QWidget>
T *child(QWidget *w, const QString &name)
{
    return w->findChild<T *>(name);
}

// Lengths are whole pixels turned back into twips, so a position can differ from its twip formula
// by rounding. That is why comparisons allow a tolerance of Px.
QRect twips(QWidget *w, const QString &name)
{
    return frmMessage::TwipsOf(child(w, name));
}

QStringList visibleButtons(frmMessage &w)
{
    QStringList out;
    // isHidden reads the button's own flag. isVisible would be false for all of them here, because
    // Layout is tested on windows that have not been shown.
    for (const QString &name : kButtonNames)
        if (!child(&w, name)->isHidden())
            out << name;
    return out;
}

// Runs `act` on the message window once it is up; ShowMessage blocks until it closes.
void whenShown(std::function<void(frmMessage *)> act)
{
    // A zero timer fires once an event loop runs, which here is the one ShowMessage starts. The
    // action is captured by value because this function has returned by then.
    QTimer::singleShot(0, [act] {
        auto *w = qobject_cast<frmMessage *>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr) << "no message window is open";
        act(w);
    });
}

void press(const QString &button)
{
    whenShown([button](frmMessage *w) {
        auto *b = child<QPushButton>(w, button);
        // isVisible is right here, unlike in visibleButtons, because the window is on screen when
        // this runs. A failed ASSERT leaves just the lambda, not the test that called press.
        ASSERT_TRUE(b && b->isVisible()) << button.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    });
}

class MessageWindowTest : public testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so the environment is set up before
    // each test body and torn down after it.
    zvtest::AppEnvironment env;
};

} // namespace

TEST_F(MessageWindowTest, EachButtonSetShowsItsButtonsInAStripOfItsWidth)
{
    struct Case {
        int set;
        QStringList buttons;
        int stripWidth;
    };
    // Strip width follows the rightmost slot in use, not the number of buttons: sets 1, 2 and 5
    // show two buttons but are as wide as set 3 because cancel sits in the third slot, while yes
    // and no alone need 3100. Numbers outside 0 to 5 give no buttons and a strip of 4410.
    const Case cases[] = {
        {0, {"okbutton"}, 1500},
        {1, {"okbutton", "cancelbutton"}, 4600},
        {2, {"okbutton", "cancelbutton"}, 4600},
        {3, {"yesbutton", "nobutton", "cancelbutton"}, 4600},
        {4, {"yesbutton", "nobutton"}, 3100},
        {5, {"retrybutton", "cancelbutton"}, 4600},
        {6, {}, 4410},
        {-1, {}, 4410},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set);
        frmMessage w;
        // The arguments are text, button set, icon, caption, settings key and footer.
        w.Layout("Text", c.set, 2, QString(), QString(), QString());
        EXPECT_EQ(visibleButtons(w), c.buttons);
        const QRect strip = twips(&w, "buttonframe");
        EXPECT_NEAR(strip.width(), c.stripWidth, Px);
        // The strip keeps 250 twips free at the window's right edge, so a wider strip starts
        // further left.
        EXPECT_NEAR(strip.x(), frmMessage::WindowWidth - c.stripWidth - 250, Px);
        // Every shown button lies wholly inside the strip.
        for (const QString &name : c.buttons)
            EXPECT_LE(twips(&w, name).right(), strip.width()) << name.toStdString();
    }
}

TEST_F(MessageWindowTest, SlotsPlaceTheButtons)
{
    frmMessage w;
    w.Layout("Text", 3, 2, QString(), QString(), QString());
    // Slots are 1410 twips apart: 120, 1530, 2940. The third ends at 2940 + 1350 = 4290, inside
    // the 4600 strip. These positions are relative to the strip, not the window.
    EXPECT_NEAR(twips(&w, "yesbutton").x(), 120, Px);
    EXPECT_NEAR(twips(&w, "nobutton").x(), 1530, Px);
    EXPECT_NEAR(twips(&w, "cancelbutton").x(), 2940, Px);
    EXPECT_NEAR(twips(&w, "cancelbutton").y(), 105, Px);
    EXPECT_NEAR(twips(&w, "cancelbutton").width(), 1350, Px);
    frmMessage ok;
    ok.Layout("Text", 0, 2, QString(), QString(), QString());
    EXPECT_NEAR(twips(&ok, "buttonframe").x(), 4370, Px);
}

TEST_F(MessageWindowTest, EachButtonReturnsItsResult)
{
    struct Case {
        int set;
        const char *button;
        int result;
    };
    // The result belongs to the button and not to the set: okbutton gives 1 in sets 0 and 1,
    // cancelbutton gives 2 in each set listed with it.
    const Case cases[] = {
        {0, "okbutton", 1},  {1, "okbutton", 1},    {1, "cancelbutton", 2}, {2, "cancelbutton", 2},
        {3, "yesbutton", 6}, {3, "nobutton", 7},    {3, "cancelbutton", 2}, {4, "yesbutton", 6},
        {4, "nobutton", 7},  {5, "retrybutton", 4}, {5, "cancelbutton", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.set << " " << c.button);
        press(c.button);
        EXPECT_EQ(ShowMessage("Question?", c.set, 5), c.result);
    }
}

TEST_F(MessageWindowTest, TheCloseBoxReturnsZeroForEverySet)
{
    // Zero is no button's result, so a caller can tell the close box from cancelbutton, which
    // returns 2. Set 9 has no buttons and can still be closed.
    for (int set : {0, 1, 2, 3, 4, 5, 9}) {
        SCOPED_TRACE(set);
        whenShown([](frmMessage *w) { w->close(); });
        EXPECT_EQ(ShowMessage("Text", set, 2), 0);
    }
}

TEST_F(MessageWindowTest, EscapeDoesNothingAndEnterPressesTheFocusedButton)
{
    whenShown([](frmMessage *w) {
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->focusWidget(), child(w, "yesbutton"));
        // Moving the focus off yesbutton separates the two possible outcomes: 7 shows that Enter
        // follows the focus, where 6 would mean it pressed the initial button.
        child(w, "nobutton")->setFocus();
        QTest::keyClick(w->focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(ShowMessage("Delete?", 4, 6), 7);
}

TEST_F(MessageWindowTest, EscapeDismissesATipWithOkAloneAsOk)
{
    // With the focus on the button or on the "don't show again" box.
    for (bool onCheckBox : {false, true}) {
        SCOPED_TRACE(onCheckBox);
        whenShown([onCheckBox](frmMessage *w) {
            if (onCheckBox)
                child(w, "chkShowit")->setFocus();
            // Keys go to the focused child as real typing would, or to the window itself when
            // nothing has the focus.
            QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Escape);
        });
        // Both rounds use the same key, so the second opens a window only if Escape in the first
        // did not switch the message off.
        EXPECT_EQ(ShowMessage("You can also access an additional menu by right clicking.", 0, 2, QString(),
                              QStringLiteral("TipKey"), QString()),
                  1);
    }
    // Where there is a choice to make, Escape still makes none.
    whenShown([](frmMessage *w) {
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_TRUE(w->isVisible());
        w->close();
    });
    // The 0 comes from close(), after the check that Escape left the window open, even though this
    // set has a cancelbutton.
    EXPECT_EQ(ShowMessage("Save?", 1, 2), 0);
}

TEST_F(MessageWindowTest, FocusStartsOnOkElseOnYes)
{
    // Spelling out the first std::pair fixes the element type, which lets the others be plain
    // braces.
    for (auto [set, expected] : {std::pair{0, "okbutton"}, {1, "okbutton"}, {3, "yesbutton"}, {4, "yesbutton"}}) {
        SCOPED_TRACE(set);
        whenShown([expected](frmMessage *w) {
            EXPECT_EQ(w->focusWidget(), child(w, expected));
            w->close();
        });
        ShowMessage("Text", set, 2);
    }
}

TEST_F(MessageWindowTest, TheWindowGrowsWithTheText)
{
    frmMessage one;
    one.Layout("One line", 0, 2, QString(), QString(), QString());
    frmMessage many;
    // Three line breaks make at least four lines and the last is long enough to wrap, so the label
    // must be more than three times as high as the single line.
    many.Layout("First\r\nSecond\r\nThird\r\nFourth and a line long enough to wrap once or even twice at the "
                "label's width, which is a little under five thousand twips",
                0, 2, QString(), QString(), QString());
    for (frmMessage *w : {&one, &many}) {
        const QRect text = twips(w, "messagelabel");
        const int stripTop = twips(w, "buttonframe").y();
        EXPECT_NEAR(stripTop, text.height() + 390, Px);
        // No settings key is given, so the window is shorter by the row that the check box would
        // take.
        EXPECT_NEAR(w->HeightTwips(), stripTop + 1530 - frmMessage::CheckBoxRow, Px);
        EXPECT_NEAR(twips(w, "Line1").center().y(), stripTop + 700, Px);
        EXPECT_NEAR(twips(w, "Line2").center().y(), stripTop + 730, Px);
        EXPECT_NEAR(twips(w, "picholder").y(), stripTop + 510 + 300, Px);
        const int inner = w->HeightTwips() - frmMessage::NonClientHeight;
        // The picture frame, 555 high, is centred in the client area and then raised by 250. With
        // an inner height of 3000 that is 1500 - 277 - 250 = 973, the half of 555 being cut to
        // 277.
        EXPECT_NEAR(twips(w, "imageframe").y(), inner / 2 - 555 / 2 - 250, Px);
        EXPECT_EQ(w->width() * Px, frmMessage::WindowWidth);
    }
    EXPECT_GT(twips(&many, "messagelabel").height(), 3 * twips(&one, "messagelabel").height());
    EXPECT_GT(many.HeightTwips(), one.HeightTwips());
}

TEST_F(MessageWindowTest, PicturesAndTheTextPlace)
{
    struct Case {
        int icon;
        int visiblePicture; // 0: none
        bool frameShown;
        QPoint textAt;
        int textWidth;
    };
    // Icon 1 has a picture but no frame, so its text starts near the left edge and is wider. Icon
    // 7 has no picture of its own, yet keeps the frame and the narrower text.
    const Case cases[] = {
        {1, 1, false, {100, 100}, 5920}, {2, 2, true, {960, 285}, 4950}, {5, 5, true, {960, 285}, 4950},
        {6, 6, true, {960, 285}, 4950},  {7, 0, true, {960, 285}, 4950},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.icon);
        frmMessage w;
        w.Layout("Text", 0, c.icon, QString(), QString(), QString());
        for (int i = 1; i <= 6; ++i)
            EXPECT_EQ(!child(&w, QString("Images%1").arg(i))->isHidden(), i == c.visiblePicture) << i;
        EXPECT_EQ(!child(&w, "imageframe")->isHidden(), c.frameShown);
        const QRect text = twips(&w, "messagelabel");
        EXPECT_NEAR(text.x(), c.textAt.x(), Px);
        EXPECT_NEAR(text.y(), c.textAt.y(), Px);
        EXPECT_NEAR(text.width(), c.textWidth, Px);
    }
    frmMessage info;
    info.Layout("Text", 0, 2, QString(), QString(), QString());
    EXPECT_EQ(child(&info, "Images2")->toolTip(), "Attention");
}

TEST_F(MessageWindowTest, AnEmptyCaptionShowsTheProgramTitle)
{
    frmMessage titled;
    titled.Layout("Text", 0, 2, "Error number 7", QString(), QString());
    EXPECT_EQ(titled.windowTitle(), "Error number 7");
    frmMessage plain;
    plain.Layout("Text", 0, 2, QString(), QString(), QString());
    EXPECT_EQ(plain.windowTitle(), "Zorvane");
}

// A message can come before start-up has made the program icon every window's default.
TEST_F(MessageWindowTest, AMessageCarriesTheProgramIconBeforeStartUpSetsIt)
{
    // Clearing the application icon recreates the state before start-up, so the window cannot
    // simply inherit a default.
    QApplication::setWindowIcon(QIcon());
    qint64 shown = 0;
    whenShown([&shown](frmMessage *w) {
        shown = w->windowIcon().cacheKey();
        w->close();
    });
    ShowMessage("Text", zv::ui::buttons::OK, zv::ui::icon::Information);
    // Copies of a QIcon share a cache key, so equality shows the window carries the same icon. A
    // window without an icon would give 0.
    EXPECT_EQ(shown, Look::ProgramIcon().cacheKey());
}

TEST_F(MessageWindowTest, TheCheckBoxShowsOnlyWithAKey)
{
    frmMessage without;
    without.Layout("Text", 0, 2, QString(), QString(), QString());
    EXPECT_TRUE(child(&without, "picholder")->isHidden());
    frmMessage with;
    with.Layout("Text", 0, 2, QString(), "TradeSaved", QString());
    EXPECT_FALSE(child(&with, "picholder")->isHidden());
    EXPECT_EQ(child<QCheckBox>(&with, "chkShowit")->text(), "Please don't show this message again.");
    // Without the box no empty strip stays under the divider; with it the box is inside the window.
    const int belowDivider = without.height() - child(&without, "Line2")->geometry().bottom();
    EXPECT_LE(belowDivider, 12);
    // The box's own geometry is relative to its parent, so its origin is mapped to the window
    // before the containment check.
    const QRect box(child(&with, "chkShowit")->mapTo(&with, QPoint()), child(&with, "chkShowit")->size());
    EXPECT_TRUE(with.rect().contains(box));
    EXPECT_EQ(with.height() - without.height(), frmMessage::CheckBoxRow / Px);
}

TEST_F(MessageWindowTest, TickingTheBoxSwitchesTheMessageOffWhateverTheAnswer)
{
    whenShown([](frmMessage *w) {
        auto *box = child<QCheckBox>(w, "chkShowit");
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_EQ(Settings().GetSetting("Messages", "DeleteTrade"), "1"); // written at once
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_EQ(Settings().GetSetting("Messages", "DeleteTrade"), "0");
        // The third click leaves the flag at "1", so the message is off although the answer that
        // follows is No.
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::mouseClick(child(w, "nobutton"), Qt::LeftButton);
    });
    EXPECT_EQ(ShowMessage("Delete this trade?", 4, 6, QString(), "DeleteTrade"), 7);
    // Switched off: no window opens (an open one would fail this test's time limit), the answer is 0.
    EXPECT_EQ(ShowMessage("Delete this trade?", 4, 6, QString(), "DeleteTrade"), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// After the box is ticked, by a click or from the keyboard, Enter still answers with the first button.
TEST_F(MessageWindowTest, EnterAnswersAfterTheBoxIsTicked)
{
    const struct {
        int buttons, expected;
        bool byKeyboard;
    } cases[] = {{0, 1, false}, {4, 6, false}, {0, 1, true}, {3, 6, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.buttons << (c.byKeyboard ? " keyboard" : " click"));
        // Each round ends with the box ticked and "1" stored under the same key. Without this
        // reset the next ShowMessage would return 0 without opening a window.
        Settings().SaveSetting("Messages", "Ticked", "0");
        whenShown([&c](frmMessage *w) {
            auto *box = child<QCheckBox>(w, "chkShowit");
            if (c.byKeyboard) {
                box->setFocus(Qt::TabFocusReason);
                QTest::keyClick(box, Qt::Key_Space);
            } else {
                QTest::mouseClick(box, Qt::LeftButton);
            }
            EXPECT_TRUE(box->isChecked());
            QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Return);
        });
        EXPECT_EQ(ShowMessage("Text", c.buttons, 2, QString(), "Ticked"), c.expected);
    }
}

TEST_F(MessageWindowTest, TheStoredFlagDecidesWhetherTheMessageShows)
{
    struct Case {
        const char *stored; // nullptr: no value
        bool shown;
    };
    // The flag is compared as a number: "1.0" and " 1 " equal 1 and suppress the message. Empty
    // text, "yes" and "1x" are not numbers and "2" is a different one, so the message shows.
    const Case cases[] = {
        {"1", false}, {"1.0", false}, {" 1 ", false}, {"0", true}, {nullptr, true},
        {"", true},   {"yes", true},  {"1x", true},   {"2", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        // Removes the previous round's value, so the nullptr case really has none stored.
        Settings().DeleteSetting("Messages", "Flag");
        if (c.stored)
            Settings().SaveSetting("Messages", "Flag", c.stored);
        bool opened = false;
        // Queue the click just for rounds that open a window. Otherwise it would stay pending and
        // run in a later event loop, where no message window may be active.
        if (c.shown)
            whenShown([&opened](frmMessage *w) {
                opened = true;
                EXPECT_FALSE(child(w, "picholder")->isHidden());
                QTest::mouseClick(child(w, "okbutton"), Qt::LeftButton);
            });
        EXPECT_EQ(ShowMessage("Text", 0, 2, QString(), "Flag"), c.shown ? 1 : 0);
        EXPECT_EQ(opened, c.shown);
    }
}

TEST_F(MessageWindowTest, TheFooterIsAMailLinkOnlyWithAnAddress)
{
    zv::ui::DesktopRecorder desktop;
    for (const QString &footer : {QString("Please call us"), QString("help@example.com")}) {
        SCOPED_TRACE(footer.toStdString());
        frmMessage w;
        w.Layout("Text", 0, 2, QString(), QString(), footer);
        w.show();
        auto *link = child<QLabel>(&w, "lblHyperlink");
        EXPECT_TRUE(link->isVisible());
        EXPECT_EQ(link->text(), footer);
        QTest::mouseClick(link, Qt::LeftButton);
    }
    // Both footers were clicked, so a single request shows that the plain text opened nothing.
    // ASSERT stops the test before the element access below if the list is empty.
    ASSERT_EQ(desktop.Requests().size(), 1);
    EXPECT_EQ(desktop.Requests()[0].url.toString(), "mailto:help@example.com");
}

TEST_F(MessageWindowTest, TheFooterStaysClearOfTheButtons)
{
    // One button and three give the narrowest and widest strips, and icons 1 and 2 give the two
    // text positions, so the footer is tried against each pairing.
    for (int set : {0, 3}) {
        for (int icon : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "set " << set << " icon " << icon);
            frmMessage w;
            w.Layout("A message", set, icon, QString(), QString(), "a.long.support.address@zorvanesoftware.com");
            const QRect footer = child(&w, "lblHyperlink")->geometry();
            for (const QString &name : kButtonNames) {
                auto *b = child(&w, name);
                if (b->isHidden())
                    continue;
                // Buttons are children of the strip, so their corners are mapped to window
                // coordinates before being compared with the footer.
                const QRect button(b->mapTo(&w, QPoint(0, 0)), b->size());
                EXPECT_FALSE(footer.intersects(button)) << name.toStdString();
            }
            EXPECT_LT(footer.bottom(), child(&w, "Line1")->y());
        }
    }
    // With one button the footer keeps its place under the text.
    frmMessage one;
    one.Layout("A message", 0, 2, QString(), QString(), "help@example.com");
    const QRect text = twips(&one, "messagelabel");
    // The footer is level with the strip: with the text at y 285 it starts at text height + 685,
    // while the strip starts at text height + 390. One button leaves room for it, as that strip
    // begins at x 4370; a 4600 strip would begin near 1270.
    EXPECT_NEAR(twips(&one, "lblHyperlink").y(), text.y() + text.height() + 400, Px);
    EXPECT_NEAR(twips(&one, "lblHyperlink").x(), 950, Px);
}

// A figure written to be typed with spaces for its grouping is shown on one line, whatever the width;
// under a grouping that is no space the spaces between digits are plain ones.
TEST_F(MessageWindowTest, AFigureGroupedWithSpacesStaysOnOneLine)
{
    // Just the space between the digits of "1 234,56" may change; those between words must remain
    // breakable.
    const QString text = "Opening Price is not a number. Please enter it as 1 234,56.";
    const struct {
        const char *locale;
        QString shown;
    } cases[] = {
        {"fr_FR", QString::fromUtf8("Opening Price is not a number. Please enter it as 1\u00A0234,56.")},
        {"de_DE", text},
    };
    for (const auto &c : cases) {
        // The regional settings are shared by the whole process and must be set before Layout,
        // which reads the grouping when it fills the label.
        zv::RegionalSettings::SetCurrent(zv::RegionalSettings::FromLocale(QString::fromLatin1(c.locale)));
        frmMessage w;
        w.Layout(text, 0, 2, QString(), QString(), QString());
        EXPECT_EQ(child<QLabel>(&w, "messagelabel")->text(), c.shown) << c.locale;
    }
    // Puts the defaults back for the tests that follow. The loop uses EXPECT, so a failed
    // comparison does not skip this line.
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
}
