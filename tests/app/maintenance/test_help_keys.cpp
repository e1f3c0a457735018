// F1 on each window with a help topic, docked as the program docks it under a main window whose Help menu
// takes F1 for the help contents: the window's own topic opens, as its title strip's "?" icon opens it.
#include "AllWindows.h"
#include "BuiltHelp.h"
#include "Portfolio.h"
#include "common/Globals.h"
#include "common/ctlTopBar.h"
#include "common/modForms.h"
#include "common/modWindows.h"
#include "refdata/DefaultData.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct HelpCase {
    const char *window;
    int topic;
};

void PrintTo(const HelpCase &c, std::ostream *os)
{
    *os << c.window;
}

class HelpKey : public zvtest::PortfolioTest, public ::testing::WithParamInterface<HelpCase> {
protected:
    void SetUp() override
    {
        zvtest::PortfolioTest::SetUp();
        refdata::AddDefaultData(db());
        refdata::AddSettingsRow(db());
        DateFormat = QStringLiteral("dd/MM/yyyy");
        zvtest::RegisterAllWindows();
        zvtest::UseBuiltHelp();

        // The main window's "Dynamic help": F1 for the help contents.
        QAction *contents =
            main.menuBar()->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("&Dynamic help"));
        contents->setShortcut(QKeySequence(Qt::Key_F1));
        QObject::connect(contents, &QAction::triggered, [this] { ++contentsShown; });
        main.setCentralWidget(&area);
        main.resize(1200, 900);
        main.show();
        modWindows::SetDocumentArea(&area);
        QApplication::setActiveWindow(&main);
    }
    void TearDown() override
    {
        Forms::UnloadAll();
        Drain();
        zvtest::ReleaseHelp();
        modWindows::SetDocumentArea(nullptr);
        main.takeCentralWidget();
        zvtest::PortfolioTest::TearDown();
    }
    static void Drain()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    // The topic a key or click left in the help object; 0 when none was shown.
    int After(const std::function<void()> &act)
    {
        AppHelp->SetHHTopicID(0);
        act();
        QCoreApplication::processEvents();
        return AppHelp->HHTopicID();
    }
    // F1 where the user's focus is in the window (on the window itself when it keeps none).
    static void PressF1(QWidget *w)
    {
        QWidget *top = modWindows::PlacementFrame(w)->window();
        QApplication::setActiveWindow(top);
        QWidget *focus = QApplication::focusWidget();
        if (!focus || !w->isAncestorOf(focus)) {
            for (QWidget *next = w->nextInFocusChain(); next != w; next = next->nextInFocusChain())
                if (w->isAncestorOf(next) && next->isVisible() && next->isEnabled() &&
                    (next->focusPolicy() & Qt::TabFocus)) {
                    next->setFocus(Qt::TabFocusReason);
                    break;
                }
            focus = QApplication::focusWidget();
        }
        QTest::keyClick(focus && w->isAncestorOf(focus) ? focus : w, Qt::Key_F1);
    }

    QMainWindow main;
    QMdiArea area;
    int contentsShown = 0;
};

TEST_P(HelpKey, F1OpensTheWindowsTopicAsItsHelpIconDoes)
{
    const HelpCase c = GetParam();
    // Tips some windows show on opening, and the portfolio reopened as the backup window closes.
    for (int i = 0; i < 3; ++i)
        ui->Reply(zv::ui::result::OK);
    QWidget *w = Forms::LoadForm(QString::fromLatin1(c.window));
    ASSERT_NE(w, nullptr);
    modWindows::ShowInFront(w);
    QCoreApplication::processEvents();
    auto *bar = w->findChild<ctlTopBar *>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(ctlTopBar::OfWindow(w), bar);

    const size_t shown = ui->Messages().size();
    EXPECT_EQ(After([&] { PressF1(w); }), c.topic);
    EXPECT_EQ(contentsShown, 0);
    EXPECT_EQ(After([&] { QTest::mouseClick(bar->findChild<QLabel *>(QStringLiteral("imgHelp")), Qt::LeftButton); }),
              c.topic);
    EXPECT_EQ(ui->Messages().size(), shown); // the help file opened without a complaint
}

// Tab from the window's first box runs through its own boxes and buttons to the title strip, print icon
// (where it has one) before the help icon; Enter on the help icon opens the window's topic.
TEST_P(HelpKey, TabReachesTheStripsIconsAndEnterOnHelpOpensTheTopic)
{
    const HelpCase c = GetParam();
    for (int i = 0; i < 3; ++i)
        ui->Reply(zv::ui::result::OK);
    QWidget *w = Forms::LoadForm(QString::fromLatin1(c.window));
    ASSERT_NE(w, nullptr);
    modWindows::ShowInFront(w);
    QCoreApplication::processEvents();
    auto *bar = w->findChild<ctlTopBar *>();
    ASSERT_NE(bar, nullptr);
    auto *help = bar->findChild<QLabel *>(QStringLiteral("imgHelp"));
    auto *print = bar->findChild<QLabel *>(QStringLiteral("imgPrint"));
    QApplication::setActiveWindow(modWindows::PlacementFrame(w)->window());
    QWidget *first = nullptr;
    for (QWidget *next = w->nextInFocusChain(); next != w; next = next->nextInFocusChain())
        if (w->isAncestorOf(next) && next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)) {
            first = next;
            break;
        }
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, help); // the window opens on its own boxes
    EXPECT_NE(first, print);
    first->setFocus(Qt::TabFocusReason);

    QStringList reached; // the strip's icons, in the order Tab reaches them
    for (int i = 0; i < 200 && QApplication::focusWidget() != help; ++i) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        ASSERT_TRUE(w->isAncestorOf(focus)) << "the focus left the window at " << i;
        QTest::keyClick(focus, Qt::Key_Tab);
        QCoreApplication::processEvents();
        if (QApplication::focusWidget() == print || QApplication::focusWidget() == help)
            reached << QApplication::focusWidget()->objectName();
    }
    ASSERT_EQ(QApplication::focusWidget(), help);
    EXPECT_EQ(reached.join(",").toStdString(), print->isVisible() ? "imgPrint,imgHelp" : "imgHelp");
    EXPECT_EQ(After([&] { QTest::keyClick(help, Qt::Key_Return); }), c.topic);
}

// The program's windows with a help topic, each with the topic its "?" icon opens.
const HelpCase kWindows[] = {
    {"frmTrade", 4},         {"frmViewTrade", 60},
    {"frmCloseTrade", 53},   {"frmExerciseExpire", 54},
    {"frmSplit", 55},        {"frmBanking", 46},
    {"frmAddBanking", 46},   {"frmDividend", 56},
    {"frmFinanceCosts", 51}, {"frmGlobalFinanceUpdate", 73},
    {"frmSetup", 23},        {"frmAddAccount", 27},
    {"frmAddBroker", 30},    {"frmAddFinance", 28},
    {"frmAddCode", 33},      {"frmCodes", 36},
    {"frmCodeChange", 37},   {"frmRules", 34},
    {"frmCalculator", 10},   {"frmOptionPrice", 12},
    {"frmCoveredcall", 11},  {"frmReports", 1},
    {"frmCharts", 47},       {"frmNotes", 68},
    {"frmFindNotes", 8},     {"frmWatchList", 7},
    {"frmViewGraphs", 70},   {"frmAlarm", 35},
    {"frmViewer", 1},        {"frmBackup", 38},
    {"frmUpdate", 69},       {"frmNewDB", 66},
};
INSTANTIATE_TEST_SUITE_P(Windows, HelpKey, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<HelpCase> &info) { return std::string(info.param.window); });

// A document window without a title strip leaves F1 to the main window: the help contents.
TEST_F(HelpKey, F1OnAWindowWithoutATitleStripShowsTheContents)
{
    auto *plain = new QWidget;
    modWindows::Dock(plain);
    modWindows::ShowInFront(plain);
    QCoreApplication::processEvents();
    EXPECT_EQ(ctlTopBar::OfWindow(plain), nullptr);
    PressF1(plain);
    EXPECT_EQ(contentsShown, 1);
    delete plain;
}

} // namespace
