// Whole words typed, key by key, into the cells a user types in, in every window whose grid takes
// typing: what was typed is what the cell's editor holds, and the edit ends without a word on the
// terminal.
#include "QStringPrinter.h"
#include "QtWarnings.h"
#include "TradeViewTest.h"
#include "common/faces/frmWriteOptionFace.h"
#include "journal/Register.h"
#include "journal/frmWatchList.h"
#include "options/Register.h"
#include "options/Worksheet.h"
#include "options/frmWriteOption.h"
#include "results/Register.h"
#include "trade_entry/Register.h"
#include "trade_entry/frmMultiple.h"

#include <QTableView>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

using zv::controls::Grid;

// Where a window takes the typing: its grid and the cell.
struct Target {
    // Stays null when a window has no grid to offer; the test checks it before use.
    Grid *grid = nullptr;
    int row = 0, col = 0;
};

// One window's run: open brings the window up and says which cell to type in, and word is typed
// there. The name also becomes part of the test's name, so it must be unique and hold no spaces.
struct Typing {
    const char *name;
    const char *word;
    std::function<Target(zvtest::TradeViewTest &)> open;
};

// Found by the test framework through the argument's type. Without it a failing parameter is
// printed as raw bytes.
void PrintTo(const Typing &t, std::ostream *os)
{
    *os << t.name;
}

// Loads and shows a form by name, or gives null when it can't be loaded. Events are processed so
// that the window is laid out before keys are sent to it.
QWidget *Shown(const QString &form)
{
    QWidget *w = Forms::LoadForm(form);
    if (w) {
        w->resize(1100, 600);
        w->show();
        QCoreApplication::processEvents();
    }
    return w;
}

// Row 0 holds the captions. An unknown caption gives -1, which the test refuses before it selects
// a cell.
int ColumnCaptioned(const Grid &g, const char *caption)
{
    for (int c = 0; c < g.Cols(); ++c)
        if (g.TextMatrix(0, c) == QLatin1String(caption))
            return c;
    return -1;
}

class GridTyping : public zvtest::TradeViewTest, public ::testing::WithParamInterface<Typing> {
protected:
    void SetUp() override
    {
        TradeViewTest::SetUp();
        results::Register();
        trade_entry::Register();
        options::Register();
        // The program loads the strategy window's library from its folder; the test links it.
        Forms::registerForm(frmWriteOptionFace::Name, [] { return new frmWriteOption; });
        journal::Register();
    }
    void TearDown() override
    {
        // Windows go first, then their deferred deletions run, and only then are the forms
        // unregistered and the portfolio closed, so no window outlives the connection it may read.
        Forms::UnloadAll();
        Drain();
        for (const char *form : {"frmMultiple", "frmWriteOption", "frmWatchList"})
            Forms::unregisterForm(QString::fromLatin1(form));
        TradeViewTest::TearDown();
    }

public:
    using TradeViewTest::ClickTab;
};

TEST_P(GridTyping, TheWholeWordReachesTheCell)
{
    const Typing &t = GetParam();
    const Target at = t.open(*this);
    ASSERT_NE(at.grid, nullptr);
    ASSERT_GE(at.col, 0);
    Grid &g = *at.grid;
    // Created once the window is open, so it watches the typing and not the loading.
    zvtest::QtWarnings warnings;
    g.Select(at.row, at.col);
    g.View()->setFocus();
    const QString word = QString::fromLatin1(t.word);
    // Only the first key goes to the view, as it is the one that opens the editor. For "12.75" the
    // view gets "1" and the editor "2.75".
    QTest::keyClick(g.View(), word.at(0).toLatin1());
    ASSERT_TRUE(g.IsEditing());
    QWidget *editor = g.View()->viewport()->findChild<QWidget *>(QStringLiteral("gridEditor"));
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, word.mid(1));
    // Compares the whole word, so a first key that was lost or entered twice in the handover fails
    // here.
    EXPECT_EQ(g.EditText(), word);
    QTest::keyClick(editor, Qt::Key_Return);
    Drain();
    EXPECT_FALSE(g.IsEditing());
    EXPECT_TRUE(zvtest::QtWarnings::Seen().isEmpty()) << zvtest::QtWarnings::Seen().join("\n").toStdString();
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty()) << zvtest::LoggedErrors().join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Windows, GridTyping,
    ::testing::Values(Typing{"TradeViewTarget", "12.75",
                             [](zvtest::TradeViewTest &) {
                                 auto *view = static_cast<frmViewTrade *>(Shown(frmViewTradeFace::Name));
                                 GridTyping::ClickTab(view, "3I");
                                 // The column is found by its key and not by position. Row 1 is
                                 // the first below the captions.
                                 return Target{view->grdOptions(), 1, view->GetColByKey(QStringLiteral("10"))};
                             }},
                      Typing{"FillQuantity", "12345",
                             [](zvtest::TradeViewTest &) {
                                 auto *fills = static_cast<frmMultiple *>(Shown(QStringLiteral("frmMultiple")));
                                 return Target{fills->grdContracts, 1, 1};
                             }},
                      Typing{"StrategyLegOptionCode", "BHPKZ9",
                             [](zvtest::TradeViewTest &) {
                                 auto *sheet = static_cast<frmWriteOption *>(Shown(frmWriteOptionFace::Name));
                                 // In this grid the field picks the row, and the column is fixed
                                 // at 1.
                                 return Target{sheet->grdWrite, options::row::OptionCode, 1};
                             }},
                      Typing{"WatchListReason", "Breakout",
                             [](zvtest::TradeViewTest &) {
                                 auto *watch = static_cast<frmWatchList *>(Shown(QStringLiteral("frmWatchList")));
                                 Grid *g = watch->grdWatch;
                                 // Looked up by caption, so the case still finds its cell when
                                 // columns are added or moved.
                                 return Target{g, 1, ColumnCaptioned(*g, "Reason")};
                             }}),
    [](const ::testing::TestParamInfo<Typing> &info) { return std::string(info.param.name); });

} // namespace
