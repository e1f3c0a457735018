// The grid's events, driven by mouse and keys as a user would.
#include "GridTestSupport.h"
#include "QtWarnings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <functional>
#include <gtest/gtest.h>

using namespace zv::controls;
using gridtest::CellCentre;
using gridtest::ClickCell;
using gridtest::ShownGrid;

namespace {

QWidget *OpenEditor(Grid &g)
{
    return g.View()->viewport()->findChild<QWidget *>("gridEditor");
}

} // namespace

TEST(GridEdit, BeforeEditCancelRefusesAndStartEditCancelReplacesTheEditor)
{
    auto g = ShownGrid(4, 4);
    g->SetEditable(edKbdMouse);
    std::vector<QString> seen;
    QObject::connect(g.get(), &Grid::BeforeEdit, [&](int r, int c, bool &cancel) {
        seen.push_back(QString("before %1,%2").arg(r).arg(c));
        cancel = c == 1;
    });
    QObject::connect(g.get(), &Grid::StartEdit, [&](int r, int c, bool &cancel) {
        seen.push_back(QString("start %1,%2").arg(r).arg(c));
        cancel = r == 3;
    });
    QObject::connect(g.get(), &Grid::AfterEdit,
                     [&](int r, int c) { seen.push_back(QString("after %1,%2").arg(r).arg(c)); });

    zvtest::QtWarnings warnings; // a refused edit is the program's answer, not a fault to print
    g->Select(1, 1);
    g->EditCell();
    EXPECT_FALSE(g->IsEditing());
    g->Select(3, 2);
    g->EditCell();
    EXPECT_FALSE(g->IsEditing());
    g->Select(2, 2);
    g->EditCell();
    ASSERT_TRUE(g->IsEditing());
    auto *line = qobject_cast<QLineEdit *>(OpenEditor(*g));
    ASSERT_NE(line, nullptr);
    line->setText("12%");
    QTest::keyClick(line, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(g->TextMatrix(2, 2), "12%");
    const std::vector<QString> expected = {"before 1,1", "before 3,2", "start 3,2",
                                           "before 2,2", "start 2,2",  "after 2,2"};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(zvtest::QtWarnings::Seen().isEmpty()) << zvtest::QtWarnings::Seen().join("\n").toStdString();
}

// What a window does to the grid on each key of an edit: none of it may touch the typed text,
// except a new text of the cell being edited.
struct DuringTyping {
    const char *name;
    std::function<void(Grid &, int row, int col)> act;
    const char *expected;
};

void PrintTo(const DuringTyping &c, std::ostream *os)
{
    *os << c.name;
}

class GridTyping : public ::testing::TestWithParam<DuringTyping> {};

TEST_P(GridTyping, AWholeWordSurvivesWhatTheWindowDoesOnEachKey)
{
    auto g = ShownGrid(4, 4);
    g->SetEditable(edKbdMouse);
    g->SetTextMatrix(2, 2, "old");
    QObject::connect(g.get(), &Grid::KeyPressEdit, [&](int r, int c, int &) { GetParam().act(*g, r, c); });
    g->Select(2, 2);
    g->View()->setFocus();
    // The first key opens the editor, which takes the rest.
    QTest::keyClick(g->View(), 'B');
    ASSERT_TRUE(g->IsEditing());
    QTest::keyClicks(OpenEditor(*g), "reakout");
    QTest::keyClick(OpenEditor(*g), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(g->TextMatrix(2, 2), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Grid, GridTyping,
    ::testing::Values(
        DuringTyping{"Nothing", [](Grid &, int, int) {}, "Breakout"},
        DuringTyping{"BackColour", [](Grid &g, int r, int c) { g.SetCell(cpBackColor, r, c, 0xC0C0C0); }, "Breakout"},
        DuringTyping{"ForeColourAndBold",
                     [](Grid &g, int r, int c) {
                         g.SetCell(cpForeColor, r, c, 0x0000FF);
                         g.SetCell(cpFontBold, r, c, true);
                     },
                     "Breakout"},
        DuringTyping{"WholeRowStyle", [](Grid &g, int r, int) { g.SetCell(cpBackColor, r, 0, r, 3, 0xFFFF); },
                     "Breakout"},
        DuringTyping{"SameTextSetAgain", [](Grid &g, int r, int c) { g.SetTextMatrix(r, c, g.TextMatrix(r, c)); },
                     "Breakout"},
        DuringTyping{"OtherCellText", [](Grid &g, int r, int) { g.SetTextMatrix(r, 1, "beside"); }, "Breakout"},
        // The program replacing the cell's text is the one change the editor shows; typing goes on after it.
        DuringTyping{"CellTextSet",
                     [](Grid &g, int r, int c) {
                         if (g.EditText() == "Bre")
                             g.SetTextMatrix(r, c, "Fake");
                     },
                     "Fakeakout"}),
    [](const ::testing::TestParamInfo<DuringTyping> &info) { return std::string(info.param.name); });

TEST(GridEdit, TypingStartsAnEditOnlyOnAnEditableGrid)
{
    auto g = ShownGrid(3, 3);
    g->Select(1, 1);
    g->View()->setFocus();
    QTest::keyClicks(g->View(), "x");
    EXPECT_FALSE(g->IsEditing());
    g->SetEditable(edKbd);
    QTest::keyClicks(g->View(), "7");
    EXPECT_TRUE(g->IsEditing());
}

TEST(GridEdit, BooleanColumnIsACheckBoxReadingTrueOrFalse)
{
    auto g = ShownGrid(4, 3);
    g->SetEditable(edKbdMouse);
    g->SetColDataType(2, dtBoolean);
    g->SetTextMatrix(1, 2, "True");
    g->SetTextMatrix(2, 2, "-1");
    EXPECT_EQ(g->Cell(cpChecked, 1, 2).toInt(), 1);
    EXPECT_EQ(g->Cell(cpChecked, 2, 2).toInt(), 1);
    EXPECT_EQ(g->Cell(cpChecked, 3, 2).toInt(), 2);
    EXPECT_EQ(g->TextDisplay(1, 2), ""); // drawn as a box, not as text

    QString clickSaw;
    QObject::connect(g.get(), &Grid::Click, [&] { clickSaw = g->TextMatrix(g->Row(), g->Col()); });
    ClickCell(*g, 3, 2);
    EXPECT_EQ(g->TextMatrix(3, 2), "True");
    EXPECT_EQ(clickSaw, "True"); // Click sees the box as the click left it
    ClickCell(*g, 1, 2);
    EXPECT_EQ(g->TextMatrix(1, 2), "False");

    // A refused edit leaves the box alone; the window's own Click may still set it.
    QObject::connect(g.get(), &Grid::BeforeEdit, [](int, int, bool &cancel) { cancel = true; });
    ClickCell(*g, 1, 2);
    EXPECT_EQ(g->TextMatrix(1, 2), "False");
}

TEST(GridEdit, DropDownListsPlainAndKeyed)
{
    auto g = ShownGrid(3, 3);
    g->SetEditable(edKbdMouse);
    g->SetColComboList(1, " |Short Call|Short Put|Long Call|Long Put");
    g->SetColComboList(2, Grid::BuildComboList({{"3", "Shares"}, {"7", "Options"}}));
    g->SetTextMatrix(1, 2, "7");
    EXPECT_EQ(g->TextDisplay(1, 2), "Options"); // the cell holds the key and shows its text
    EXPECT_EQ(g->TextMatrix(1, 2), "7");

    g->Select(1, 1);
    g->EditCell();
    auto *plain = qobject_cast<QComboBox *>(OpenEditor(*g));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->count(), 5);
    EXPECT_EQ(plain->itemText(0), " ");
    plain->setCurrentIndex(2);
    g->View()->setFocus(); // leaving the editor commits it
    QApplication::processEvents();
    EXPECT_EQ(g->TextMatrix(1, 1), "Short Put");

    g->Select(1, 2);
    g->EditCell();
    auto *keyed = qobject_cast<QComboBox *>(OpenEditor(*g));
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(keyed->currentText(), "Options");
    keyed->setCurrentIndex(0);
    g->View()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(g->TextMatrix(1, 2), "3");
    EXPECT_EQ(g->TextDisplay(1, 2), "Shares");

    // A list set for one edit from BeforeEdit wins over the column's, and an empty one gives a text box.
    QObject::connect(g.get(), &Grid::BeforeEdit, [&](int, int c, bool &) { g->SetComboList(c == 1 ? "A|B" : ""); });
    g->Select(2, 1);
    g->EditCell();
    auto *once = qobject_cast<QComboBox *>(OpenEditor(*g));
    ASSERT_NE(once, nullptr);
    EXPECT_EQ(once->count(), 2);
}

TEST(GridMouse, MouseRowColAndBeforeMouseDownCancel)
{
    auto g = ShownGrid(10, 5);
    g->SetEditable(edKbdMouse);
    int downRow = -2, downCol = -2, downs = 0;
    QObject::connect(g.get(), &Grid::BeforeMouseDown, [&](int button, int, double, double, bool &cancel) {
        downRow = g->MouseRow();
        downCol = g->MouseCol();
        cancel = button == mbRight;
    });
    QObject::connect(g.get(), &Grid::MouseDown, [&](int, int, double, double) { ++downs; });
    ClickCell(*g, 4, 3);
    EXPECT_EQ(downRow, 4);
    EXPECT_EQ(downCol, 3);
    EXPECT_EQ(g->Row(), 4);
    EXPECT_EQ(downs, 1);
    ClickCell(*g, 6, 2, Qt::RightButton);
    EXPECT_EQ(downRow, 6);
    EXPECT_EQ(g->Row(), 4); // a cancelled press neither moves nor fires MouseDown
    EXPECT_EQ(downs, 1);

    // Over the header row, and outside every cell.
    QWidget *header = g->View()->horizontalHeader()->viewport();
    QTest::mouseMove(header, QPoint(g->View()->horizontalHeader()->sectionViewportPosition(1) + 5, 5));
    QApplication::processEvents();
    EXPECT_EQ(g->MouseRow(), 0);
    EXPECT_EQ(g->MouseCol(), 2);
    QTest::mouseMove(g->View()->viewport(),
                     QPoint(g->View()->viewport()->width() - 3, g->View()->viewport()->height() - 3));
    QApplication::processEvents();
    EXPECT_EQ(g->MouseRow(), -1);
    EXPECT_EQ(g->MouseCol(), -1);
}

// The Menu key and Shift+F10 are a right click on the current cell, brought into view first, with the
// menu's place just below the cell; other keys and a right click by mouse keep the mouse's place.
TEST(GridMouse, TheMenuKeysAreARightClickOnTheCurrentCell)
{
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool press;
    } cases[] = {
        {Qt::Key_Menu, Qt::NoModifier, true},
        {Qt::Key_F10, Qt::ShiftModifier, true},
        {Qt::Key_F10, Qt::NoModifier, false},
        {Qt::Key_Menu, Qt::ControlModifier, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.mods);
        auto g = ShownGrid(200, 5);
        g->Select(150, 2); // far below the rows on show
        g->SetTopRow(1);
        std::vector<QString> seen;
        QPoint place;
        QObject::connect(g.get(), &Grid::BeforeMouseDown, [&](int button, int, double, double, bool &) {
            seen.push_back(QString("before %1 at %2,%3").arg(button).arg(g->MouseRow()).arg(g->MouseCol()));
        });
        QObject::connect(g.get(), &Grid::MouseDown, [&](int button, int, double, double) {
            seen.push_back(QString("down %1").arg(button));
            place = g->MenuPlace();
        });
        g->View()->setFocus();
        QTest::keyClick(g->View(), c.key, c.mods);
        if (!c.press) {
            EXPECT_TRUE(seen.empty());
            continue;
        }
        EXPECT_EQ(seen, (std::vector<QString>{"before 2 at 150,2", "down 2"}));
        QTableView *v = g->View();
        const QRect cell = v->visualRect(v->model()->index(150 - g->FixedRows(), 2 - g->FixedCols()));
        EXPECT_TRUE(v->viewport()->rect().contains(cell)); // scrolled to the current cell
        EXPECT_EQ(place, v->viewport()->mapToGlobal(QPoint(cell.left(), cell.bottom() + 1)));
        EXPECT_EQ(g->Row(), 150);
        EXPECT_EQ(g->MenuPlace(), QCursor::pos()); // once the press is over
    }
}

TEST(GridScroll, BeforeScrollCanRefuse)
{
    auto g = ShownGrid(200, 4);
    bool refuse = true;
    int asked = 0;
    QObject::connect(g.get(), &Grid::BeforeScroll, [&](int, int, int, int, bool &cancel) {
        ++asked;
        cancel = refuse;
    });
    g->View()->verticalScrollBar()->setValue(20);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(g->TopRow(), 1);
    refuse = false;
    g->View()->verticalScrollBar()->setValue(20);
    EXPECT_EQ(g->TopRow(), 21);
    g->SetTopRow(50); // the program scrolls: the event fires too
    EXPECT_EQ(g->TopRow(), 50);
}

TEST(GridKeys, KeyDownCanSwallowAKey)
{
    auto g = ShownGrid(10, 4);
    g->Select(2, 1);
    std::vector<int> keys;
    QObject::connect(g.get(), &Grid::KeyDown, [&](int &code, int) {
        keys.push_back(code);
        if (code == 40)
            code = 0; // the down arrow is the window's
    });
    g->View()->setFocus();
    QTest::keyClick(g->View(), Qt::Key_F5);
    QTest::keyClick(g->View(), Qt::Key_Down);
    EXPECT_EQ(keys, (std::vector<int>{116, 40}));
    EXPECT_EQ(g->Row(), 2);
}

TEST(GridMouse, UserColumnResizeCanBeRefused)
{
    auto g = ShownGrid(5, 4);
    bool refuse = true;
    QObject::connect(g.get(), &Grid::BeforeUserResize, [&](int, int, bool &cancel) { cancel = refuse; });
    QHeaderView *h = g->View()->horizontalHeader();
    const int edge = h->sectionViewportPosition(0) + h->sectionSize(0) - 1;
    const int width = g->ColWidth(1);
    QTest::mouseMove(h->viewport(), QPoint(edge, 5));
    QTest::mousePress(h->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edge, 5));
    QTest::mouseMove(h->viewport(), QPoint(edge + 60, 5));
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edge + 60, 5));
    EXPECT_EQ(g->ColWidth(1), width);
}
