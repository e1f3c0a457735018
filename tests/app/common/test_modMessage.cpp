/*
 * Checks ShowMessage, which passes a message to the user interface backend and returns the number
 * of the button chosen. The test backend records each request and gives the answer queued with
 * Reply, so Reply comes before the call.
 */
#include "AppEnvironment.h"
#include "common/modMessage.h"
#include "ui/TestBackend.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class ShowMessageTest : public testing::Test {
protected:
    zvtest::AppEnvironment env;
    zv::ui::TestBackend ui;
};

} // namespace

TEST_F(ShowMessageTest, HandsEveryPartOfTheMessageToTheSeamAndReturnsTheAnswer)
{
    ui.Reply(zv::ui::result::Yes);
    MessageText = "Do you wish to update the details on file for future trades?";
    // Yes is returned as 6, and No as 7 in the tests below.
    EXPECT_EQ(ShowMessage(MessageText, 4, 5, "Security Codes", "CodeChange", "help@example.com"), 6);
    const zv::ui::Recorded r = ui.Last();
    EXPECT_EQ(r.text, MessageText);
    EXPECT_EQ(r.buttons, 4);
    EXPECT_EQ(r.icon, 5);
    EXPECT_EQ(r.caption, "Security Codes");
    EXPECT_EQ(r.title, "Security Codes");
    EXPECT_EQ(r.dontShowKey, "CodeChange");
    EXPECT_EQ(r.footer, "help@example.com");
    EXPECT_EQ(r.style, zv::ui::BoxStyle::Program);
}

TEST_F(ShowMessageTest, ASwitchedOffMessageAsksNothing)
{
    Settings().SaveSetting("Messages", "Quiet", "1");
    // 0 is no button's number, so a caller can tell that nothing was asked.
    EXPECT_EQ(ShowMessage("Text", 4, 2, QString(), "Quiet"), 0);
    EXPECT_TRUE(ui.Requests().empty());
    // The same text without its key is shown.
    ui.Reply(zv::ui::result::No);
    EXPECT_EQ(ShowMessage("Text", 4, 2), 7);
}

TEST_F(ShowMessageTest, ADamagedFlagShowsTheMessageRatherThanAnsweringForTheUser)
{
    // Only a readable flag may silence a message; any doubt means asking.
    Settings().SaveSetting("Messages", "Damaged", "\x01garbage");
    ui.Reply(zv::ui::result::No);
    EXPECT_EQ(ShowMessage("Delete all?", 4, 6, QString(), "Damaged"), 7);
    EXPECT_EQ(ui.Messages().size(), 1u);
}

TEST_F(ShowMessageTest, TakesAwayAnHourglassLeftOn)
{
    // Override cursors stack, so both must be removed; undoing one would leave the other showing.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ui.Reply(zv::ui::result::OK);
    ShowMessage("Done");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
