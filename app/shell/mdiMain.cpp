/*
 * Runs the main window: its menus, the hidden context menus, the six-panel status bar, and the
 * start and end of the program. The constructor builds the widgets, then MDIForm_Load claims the
 * single instance, restores the placement and fills the recent files. Menu actions reach the
 * _Click methods by index, and context menu choices travel through the contextMenuChosen signal
 * first. Opening a portfolio, backup and restore begin with CloseChildWindows, which may refuse.
 * Closing runs from closeEvent through MDIForm_QueryUnload to MDIForm_Unload, which releases the
 * shared objects in a fixed order and exits.
 */
#include "shell/mdiMain.h"

#include "common/Globals.h"
#include "common/PrintReport.h"
#include "common/QueryUnload.h"
#include "common/SettingsStore.h"
#include "common/Twips.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmBackupFace.h"
#include "common/faces/frmCodeChangeFace.h"
#include "common/faces/frmCodesFace.h"
#include "common/faces/frmFindNotesFace.h"
#include "common/faces/frmReportsFace.h"
#include "common/faces/frmRulesFace.h"
#include "common/faces/frmSetupFace.h"
#include "common/faces/frmUpdateFace.h"
#include "common/faces/frmViewTradeFace.h"
#include "common/faces/frmWizardFace.h"
#include "common/modFile.h"
#include "common/modForms.h"
#include "common/modFunctions.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "db/Recordset.h"
#include "registry/Registry.h"
#include "report/Report.h"
#include "runtime/Clock.h"
#include "shell/frmLoginFace.h"
#include "shell/frmMenuFace.h"
#include "shell/frmSplash.h"
#include "shell/mdiMainFace.h"
#include "shell/modMain.h"
#include "ui/Desktop.h"
#include "ui/Exit.h"
#include "ui/SingleInstance.h"
#include "ui/Ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <algorithm>
#include <optional>

// The names the face promises its callers.
ZV_FACE_CHECK(mdiMain, mdiMainFace, SetPanelText);
ZV_FACE_CHECK(mdiMain, mdiMainFace, SetMenuItemVisible);
ZV_FACE_CHECK(mdiMain, mdiMainFace, PopupMenu);
ZV_FACE_CHECK(mdiMain, mdiMainFace, PopupMenuAt);
ZV_FACE_CHECK(mdiMain, mdiMainFace, ShowOwnerAndFees);

namespace {

// A QPointer turns null by itself when the window is destroyed, so Instance() cannot hand out a
// dangling pointer.
QPointer<mdiMain> instance;

// The windows "Layout" never records.
const QStringList &NotRecorded()
{
    // Matched against Forms::DesignName by exact spelling, case included. A new window that should
    // not be recorded when the program closes has to be added here.
    static const QStringList names{"frmMenu",           "frmTip",         "frmLogin",
                                   "frmViewer",         "frmAlarm",       "frmUpdate",
                                   "frmNotes",          "frmSplash",      "frmSetup",
                                   "frmExerciseExpire", "frmCoveredcall", "frmWizard",
                                   "frmAddAccount",     "frmAddBanking",  "frmAddBroker",
                                   "frmAddCode",        "frmAddFinance",  "frmAlert",
                                   "frmCloseTrade",     "frmCodeChange",  "frmCodes",
                                   "frmDividend",       "frmNewDB",       "frmRules",
                                   "frmSplit",          "frmViewGraphs",  "frmGlobalFinanceUpdate",
                                   "frmPassword"};
    return names;
}

void logError(const char *routine, const zv::Error &e)
{
    LogToAppLog(capplog::Form, QStringLiteral("mdiMain"), QString::fromLatin1(routine), e, true);
}

QString numberWords(int days)
{
    static const char *const words[] = {"zero",  "one",   "two",  "three", "four",   "five",  "six",
                                        "seven", "eight", "nine", "ten",   "eleven", "twelve"};
    // 0 to 12 come out in words and the rest in digits: 5 gives "five", 30 gives "30". The range
    // test also keeps a negative setting from indexing outside the array.
    if (days >= 0 && days <= 12)
        return QString::fromLatin1(words[days]);
    return QString::number(days);
}

QWidget *loadAndShow(const QString &name, bool front, const char *routine)
{
    // The two names tell the loader which form and routine asked. A null result means that nothing
    // is shown, and the callers here need no check of their own.
    QWidget *w = Forms::LoadFormFor(name, QStringLiteral("mdiMain"), QString::fromLatin1(routine));
    if (!w)
        return nullptr;
    if (front)
        modWindows::ShowInFront(w);
    else
        modWindows::ShowWindow(w);
    return w;
}

} // namespace

mdiMain::mdiMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(mdiMainFace::Name);
    setWindowTitle(QString::fromUtf8(DesignCaption));
    setProperty("Tag", QStringLiteral("MDIMain"));
    resize(Twips::ToPixels(11880), Twips::ToPixels(7275));
    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    mdiArea->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(mdiArea);
    // The document area is handed to modWindows before the menus are built and long before a child
    // window can be docked in it.
    modWindows::SetDocumentArea(mdiArea);
    buildMenus();
    buildContextMenus();
    buildStatusBar();
    Forms::Enter(this, mdiMainFace::Name);
    // Set last, so Instance() stays null until the menus and the status bar exist. Callers such as
    // the report viewer reach straight into mnuFile.
    instance = this;
}

mdiMain::~mdiMain() = default;

mdiMain *mdiMain::Instance()
{
    return instance.data();
}

// The keys of mnuFile, mnuTradeItem, mnuWindowItem and mnuHelpItem are the same numbers that the
// matching _Click methods switch on, so an item is renumbered in both places or in neither. Keys
// may have gaps: mnuFile goes from 2 to 6. Separators and hidden items keep a key of their own.
void mdiMain::buildMenus()
{
    QMenuBar *bar = menuBar();
    auto add = [this](QMenu *menu, const QString &name, const QString &caption, const QKeySequence &key = {}) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(name);
        if (!key.isEmpty())
            a->setShortcut(key);
        // A "-" is a line only: some styles draw a separator's text beside it.
        if (caption == QLatin1String("-")) {
            a->setSeparator(true);
            a->setText(QString());
        }
        return a;
    };

    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFileMain"));
    mnuFile[0] = add(file, "mnuFile_0", "New", QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuFile[1] = add(file, "mnuFile_1", "Open", QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFile[2] = add(file, "mnuFile_2", "-");
    QMenu *recent = file->addMenu(QStringLiteral("Recently opened portfolios"));
    recent->setObjectName(QStringLiteral("mnuFile_6"));
    // A submenu is stored through its menuAction(), so it can be shown, hidden or looked up by key
    // like a plain item.
    mnuFile[6] = recent->menuAction();
    mnuFile[7] = add(file, "mnuFile_7", "-");
    mnuFile[8] = add(file, "mnuFile_8", "Print", QKeySequence(Qt::CTRL | Qt::Key_P));
    // Off until a report viewer opens; the viewer turns key 8 on in its Form_Load and off again in
    // its Form_Unload.
    mnuFile[8]->setEnabled(false);
    mnuFile[9] = add(file, "mnuFile_9", "Print setup");
    mnuFile[10] = add(file, "mnuFile_10", "-");
    mnuFile[11] = add(file, "mnuFile_11", "Setup Wizard");
    mnuFile[12] = add(file, "mnuFile_12", "-");
    QMenu *del = file->addMenu(QStringLiteral("Delete Portfolio"));
    del->setObjectName(QStringLiteral("mnuFile_13"));
    mnuFile[13] = del->menuAction();
    mnuFile[13]->setVisible(false);
    mnuFile[14] = add(file, "mnuFile_14", "-");
    mnuFile[14]->setVisible(false);
    mnuFile[15] = add(file, "mnuFile_15", "Backup Portfolio...");
    mnuFile[16] = add(file, "mnuFile_16", "-");
    mnuFile[16]->setVisible(false);
    mnuFile[17] = add(file, "mnuFile_17", "Restore Portfolio...");
    mnuFile[18] = add(file, "mnuFile_18", "-");
    mnuFile[19] = add(file, "mnuFile_19", "E&xit", QKeySequence(Qt::CTRL | Qt::Key_Q));
    for (auto it = mnuFile.cbegin(); it != mnuFile.cend(); ++it) {
        const int index = it.key();
        // Separators do nothing, and a submenu's entries are wired one by one below, so neither is
        // connected here.
        if (!it.value()->isSeparator() && !it.value()->menu())
            connect(it.value(), &QAction::triggered, this, [this, index] { mnuFile_Click(index); });
    }
    // Six slots are made once and reused when the list changes. At first slot 1 alone is visible,
    // as a placeholder; it carries no path in its data, so mnuMRUFiles_Click returns without doing
    // anything until UpdateMenu has filled the slots.
    for (int i = 0; i < 6; ++i) {
        QAction *m = recent->addAction(QStringLiteral("No Recent Files"));
        m->setObjectName(QStringLiteral("mnuMRUFiles_%1").arg(i));
        m->setVisible(i == 1);
        connect(m, &QAction::triggered, this, [this, i] { mnuMRUFiles_Click(i); });
        mnuMRUFiles.append(m);
        QAction *d = del->addAction(QStringLiteral("No Recent Files"));
        d->setObjectName(QStringLiteral("mnuDelete_%1").arg(i));
        d->setVisible(i == 1);
        mnuDelete.append(d);
    }

    QMenu *edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("mnuTrade"));
    // One row for each Edit item. The index is also the case number in mnuTradeItem_Click, and a
    // hidden row keeps its place so that the later numbers stay put. A doubled ampersand shows as
    // a single one, where a lone one would mark an access key.
    const struct {
        int index;
        const char *caption;
        QKeySequence key;
        bool visible;
    } editItems[] = {
        {0, "Trading rules...", QKeySequence(Qt::CTRL | Qt::Key_R), true},
        {1, "-", {}, false},
        {2, "ETO Expiry Dates...", {}, false},
        {3, "Alarms...", {}, true},
        {4, "-", {}, true},
        {5, "Default Exchange", {}, true},
        {6, "Security Codes", {}, true},
        {7, "Security Code Name Change", {}, true},
        {8, "Finance Providers", {}, true},
        {9, "-", {}, true},
        {10, "Accounts", {}, true},
        {11, "-", {}, true},
        {12, "Brokers", {}, true},
        {13, "-", {}, true},
        {14, "Preferences && Setup", QKeySequence(Qt::CTRL | Qt::Key_U), true},
    };
    for (const auto &item : editItems) {
        QAction *a =
            add(edit, QStringLiteral("mnuTradeItem_%1").arg(item.index), QString::fromUtf8(item.caption), item.key);
        a->setVisible(item.visible);
        mnuTradeItem[item.index] = a;
        // Copied for the lambda, because editItems lives only as long as this method while the
        // connection outlives it.
        const int index = item.index;
        if (!a->isSeparator())
            connect(a, &QAction::triggered, this, [this, index] { mnuTradeItem_Click(index); });
    }

    // An action placed directly on the bar, with no menu beneath it: one click opens the finance
    // update.
    mnuFinance = bar->addAction(QStringLiteral("Finance Update"));
    mnuFinance->setObjectName(QStringLiteral("mnuFinance"));
    connect(mnuFinance, &QAction::triggered, this, &mdiMain::mnuFinance_Click);

    QMenu *window = bar->addMenu(QStringLiteral("&Window"));
    window->setObjectName(QStringLiteral("mnuWindow"));
    const char *windowItems[] = {"&Cascade",       "Tile &horizontal",  "Tile &vertical",
                                 "&Arrange icons", "Close all windows", "Window list"};
    // The first five captions become plain items. The sixth names a submenu, which is made after
    // the loop and stored under key 5. Item 3 is built and wired but hidden.
    for (int i = 0; i < 5; ++i) {
        QAction *a = add(window, QStringLiteral("mnuWindowItem_%1").arg(i), QString::fromLatin1(windowItems[i]));
        a->setVisible(i != 3);
        mnuWindowItem[i] = a;
        connect(a, &QAction::triggered, this, [this, i] { mnuWindowItem_Click(i); });
    }
    // The open windows, listed each time the list opens.
    mnuWindowList = window->addMenu(QString::fromLatin1(windowItems[5]));
    mnuWindowList->setObjectName(QStringLiteral("mnuWindowList"));
    mnuWindowItem[5] = mnuWindowList->menuAction();
    mnuWindowItem[5]->setObjectName(QStringLiteral("mnuWindowItem_5"));
    // Filling the list on opening means that windows need not report when they open, close or
    // change their title.
    connect(mnuWindowList, &QMenu::aboutToShow, this, &mdiMain::FillWindowList);

    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelpItem[0] = add(help, "mnuHelpItem_0", "&Dynamic help", QKeySequence(Qt::Key_F1));
    mnuHelpItem[1] = add(help, "mnuHelpItem_1", "&What's this help", QKeySequence(Qt::Key_F2));
    mnuHelpItem[1]->setVisible(false);
    // A disabled action does not answer its shortcut, so F2 does nothing while this is off.
    mnuHelpItem[1]->setEnabled(false);
    mnuHelpItem[2] = add(help, "mnuHelpItem_2", "&Search for help on...");
    mnuHelpItem[3] = add(help, "mnuHelpItem_3", "&Index");
    mnuHelpItem[4] = add(help, "mnuHelpItem_4", "&Online help");
    mnuHelpItem[4]->setVisible(false);
    mnuHelpItem[5] = add(help, "mnuHelpItem_5", "-");
    for (int i : {0, 1, 2, 3})
        connect(mnuHelpItem[i], &QAction::triggered, this, [this, i] { mnuHelpItem_Click(i); });
    add(help, "mnuSpace", "-");
    mnuWelcome = add(help, "mnuWelcome", "Show welcome screen");
    connect(mnuWelcome, &QAction::triggered, this, &mdiMain::mnuWelcome_Click);
    mnuUpdateMain = add(help, "mnuUpdateMain", "Check for software updates");
    connect(mnuUpdateMain, &QAction::triggered, this, &mdiMain::mnuUpdateMain_Click);
    mnuSuggest = add(help, "mnuSuggest", "Suggestions &&  feedback");
    mnuSuggest->setVisible(false);
    connect(mnuSuggest, &QAction::triggered, this, &mdiMain::mnuSuggest_Click);
    mnuweb = add(help, "mnuweb", "Zorvane support center");
    connect(mnuweb, &QAction::triggered, this, &mdiMain::mnuweb_Click);
    add(help, "mnuSpace1", "-")->setVisible(false);
    mnuTraderslibrary = add(help, "mnuTraderslibrary", "Goto your Traders library");
    mnuTraderslibrary->setVisible(false);
    add(help, "mnuSpace2", "-")->setVisible(false);
    mnuAbout = add(help, "mnuAbout", "&About Zorvane...");
    connect(mnuAbout, &QAction::triggered, this, &mdiMain::mnuAbout_Click);

    // Menu icons beside the captions that carry one. The style finds them through the icon theme, a search
    // over every folder of it, so each menu gets its own when it first opens rather than at start-up.
    auto iconsOnFirstShow = [this](QMenu *menu, QList<QPair<QAction *, QStyle::StandardPixmap>> icons) {
        // The icon list is moved into the lambda because it must last until the menu opens, well
        // after this method has returned.
        connect(menu, &QMenu::aboutToShow, this, [this, icons = std::move(icons)] {
            // An action that already has its icon is passed over, so later openings of the menu
            // skip the theme search.
            for (const auto &[action, pixmap] : icons)
                if (action->icon().isNull())
                    action->setIcon(style()->standardIcon(pixmap));
        });
    };
    iconsOnFirstShow(file, {{mnuFile[1], QStyle::SP_DialogOpenButton}, {mnuFile[8], QStyle::SP_FileIcon}});
    iconsOnFirstShow(help, {{mnuHelpItem[2], QStyle::SP_FileDialogContentsView},
                            {mnuHelpItem[3], QStyle::SP_DialogHelpButton},
                            {mnuweb, QStyle::SP_DriveNetIcon}});
}

// These menus hang on no menu bar; PopupMenu finds them by object name and shows them. A choice
// emits contextMenuChosen with the menu's name and the action, and the connection at the end turns
// the action into its position in the menu. Positions count separators, hidden items and submenus,
// so inserting an entry shifts the index of those after it, both in the handlers and in calls to
// SetMenuItemVisible.
void mdiMain::buildContextMenus()
{
    auto build = [this](const QString &name, const QString &title, const QString &itemName,
                        const QList<QPair<QString, bool>> &items) {
        auto *menu = new QMenu(title, this);
        menu->setObjectName(name);
        int i = 0;
        for (const auto &item : items) {
            QAction *a = menu->addAction(item.first);
            // Numbered from 0 in step with the position, separators included: the fourth grid
            // entry, "Sort Ascending", is mnuGrid_3.
            a->setObjectName(QStringLiteral("%1_%2").arg(itemName).arg(i++));
            if (item.first == QLatin1String("-")) {
                a->setSeparator(true);
                a->setText(QString());
            }
            a->setVisible(item.second);
            connect(a, &QAction::triggered, this, [this, name, a] { emit contextMenuChosen(name, a); });
        }
        return menu;
    };
    mnuGridMain = build(QStringLiteral("mnuGridMain"), QStringLiteral("Grid"), QStringLiteral("mnuGrid"),
                        {{"Modify Layout", false},
                         {"Hide Column", true},
                         {"-", true},
                         {"Sort Ascending", true},
                         {"Sort Descending", true},
                         {"-", true},
                         {"Edit Trade", true},
                         {"Edit Dividend", true},
                         {"Rollback", true}});
    // The submenu itself takes position 9 in the grid menu, after the nine entries above, so the
    // entries added next start at 10 and "Delete Trade" becomes 12.
    QMenu *close = mnuGridMain->addMenu(QStringLiteral("Close Position"));
    close->setObjectName(QStringLiteral("mnuCloseItem"));
    for (const char *c : {"Close Trade", "Exercise Trade", "Mark as Expired"}) {
        QAction *a = close->addAction(QString::fromLatin1(c));
        // Emitted under the submenu's own name, so its three entries count from 0 instead of
        // sharing the grid menu's numbers.
        connect(a, &QAction::triggered, this, [this, a] { emit contextMenuChosen(QStringLiteral("mnuCloseItem"), a); });
    }
    // Appends entries to a menu that already exists. They get no object names, so they are reached
    // by position. The menu name is passed separately because it is what contextMenuChosen
    // carries.
    auto more = [this](QMenu *menu, const QString &menuName, const QList<QPair<QString, bool>> &items) {
        for (const auto &item : items) {
            QAction *a = menu->addAction(item.first);
            a->setVisible(item.second);
            connect(a, &QAction::triggered, this, [this, menuName, a] { emit contextMenuChosen(menuName, a); });
        }
    };
    more(mnuGridMain, QStringLiteral("mnuGridMain"),
         {{"Add Leg To Strategy", false},
          {"Add trade to what if screen", true},
          {"Delete Trade", true},
          {"Delete Dividend", true}});
    // Takes position 14 in the grid menu, which puts "Finance Costs" at 15.
    QMenu *corporate = mnuGridMain->addMenu(QStringLiteral("Corporate Action"));
    corporate->setObjectName(QStringLiteral("mnuCorporate"));
    more(corporate, QStringLiteral("mnuCorporate"),
         {{"Split / Consolidate", true},
          {"Dividend Earning", true},
          {"Symbol / Name Change", true},
          {"Reconstruction", false}});
    more(mnuGridMain, QStringLiteral("mnuGridMain"),
         {{"Finance Costs", true}, {"Print Summary", true}, {"Yahoo! Research", true}, {"Cancel Menu", true}});
    mnuTreeView =
        build(QStringLiteral("mnuTreeView"), QStringLiteral("TreeView"), QStringLiteral("mnuTree"),
              {{"Add New Entry", true}, {"Edit Entry", true}, {"Delete Entry", true}, {"-", true}, {"Cancel", true}});
    mnuPrint = build(QStringLiteral("mnuPrint"), QStringLiteral("mnuPrint"), QStringLiteral("mnuPrintReport"),
                     {{"Display", true}, {"Print", true}, {"Export", true}, {"-", true}, {"Cancel", true}});
    connect(this, &mdiMain::contextMenuChosen, this, [this](const QString &menu, QAction *item) {
        if (menu == QLatin1String("mnuPrint"))
            mnuPrintReport_Click(int(mnuPrint->actions().indexOf(item)));
        else if (menu == QLatin1String("mnuTreeView"))
            mnuTree_Click(int(mnuTreeView->actions().indexOf(item)));
        else if (menu == QLatin1String("mnuGridMain"))
            mnuGrid_Click(int(mnuGridMain->actions().indexOf(item)));
        else if (menu == QLatin1String("mnuCloseItem") || menu == QLatin1String("mnuCorporate")) {
            // The two submenus are children of the grid menu and are found there by object name.
            // If one were not found, the handler would get -1.
            const QMenu *sub = mnuGridMain->findChild<QMenu *>(menu);
            const int index = sub ? int(sub->actions().indexOf(item)) : -1;
            if (menu == QLatin1String("mnuCloseItem"))
                mnuCloseItem_Click(index);
            else
                mnuCorporate_Click(index);
        }
    });
}

namespace {

// The grid menu's commands act on the trade view's grid: the open view carries them out.
void ToTradeView(const char *member, int index)
{
    // The view that IsFormLoaded finds is read from the shared LoadedForm, so the two must stay
    // together: another look-up in between could replace it. With no trade view open the command
    // is dropped.
    if (IsFormLoaded(frmViewTradeFace::Name))
        Forms::CallByName(LoadedForm, member, {index});
}

} // namespace

void mdiMain::mnuGrid_Click(int Index)
{
    ToTradeView(frmViewTradeFace::names::mnuGrid_Click, Index);
}

void mdiMain::mnuCloseItem_Click(int Index)
{
    ToTradeView(frmViewTradeFace::names::mnuCloseItem_Click, Index);
}

void mdiMain::mnuCorporate_Click(int Index)
{
    ToTradeView(frmViewTradeFace::names::mnuCorporate_Click, Index);
}

void mdiMain::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("stBar"));
    // The panels share one row of their own, so a panel that grows pushes the next one along.
    panelRow_ = new QWidget(bar);
    QWidget *row = panelRow_;
    row->setMinimumHeight(fontMetrics().height() + 4);
    // The row is watched for resizing, and the labels below for mouse clicks; both arrive in
    // eventFilter.
    row->installEventFilter(this);
    // Design widths in twips. SetPanelText has the same six numbers as its lower limits, so a
    // change here belongs there too.
    const int widths[6] = {1440, 50, 1440, 90, 1440, 7050};
    for (int i = 0; i < 6; ++i) {
        auto *label = new QLabel(row);
        label->setObjectName(QStringLiteral("stBar_Panel%1").arg(i + 1));
        label->setMinimumWidth(Twips::ToPixels(widths[i]));
        label->installEventFilter(this);
        // Panel 5 carries the fees text, and its warning icon is a separate label that
        // arrangePanels puts to the left of that text.
        if (i == 4) {
            feesIcon_ = new QLabel(row);
            feesIcon_->setObjectName(QStringLiteral("stBar_Panel5Picture"));
            feesIcon_->setVisible(false);
        }
        panels[i] = label;
    }
    // The stretch of 1 lets the row fill the status bar, which gives the last panel room to grow.
    bar->addWidget(row, 1);
    arrangePanels();
}

// Lays the panels out by hand from left to right, 6 pixels apart. At 15 twips a pixel the design
// widths are 96, 3, 96, 6 and 96, so panels 1 to 5 start at 0, 102, 111, 213 and 225, and panel 6
// at 327. In a row 1000 pixels wide panel 6 gets 673. It must run again whenever a minimum width,
// the icon or the row's size changes.
void mdiMain::arrangePanels()
{
    int x = 0;
    const int h = panelRow_->height();
    for (int i = 0; i < 6; ++i) {
        // The icon takes 16 pixels and a gap of 4, so while it shows, panels 5 and 6 move 20
        // pixels to the right.
        if (i == 4 && feesIcon_->isVisible()) {
            feesIcon_->setGeometry(x, (h - 16) / 2, 16, 16);
            x += 20;
        }
        QLabel *p = panels[i];
        // The last panel takes the rest of the row, but never less than its minimum; in a narrow
        // row it runs past the edge.
        const int w = i == 5 ? std::max(p->minimumWidth(), panelRow_->width() - x) : p->minimumWidth();
        p->setGeometry(x, 0, w, h);
        x += w + 6;
    }
}

QLabel *mdiMain::Panel(int number) const
{
    // Panels are numbered from 1 for callers and stored from 0. A number outside 1 to 6 gives
    // null, which the caller has to test for.
    return number >= 1 && number <= 6 ? panels[number - 1] : nullptr;
}

QString mdiMain::PanelTag(int number) const
{
    return number >= 1 && number <= 6 ? panelTags[number - 1] : QString();
}

void mdiMain::SetPanelTag(int number, const QString &tag)
{
    // A number out of range is ignored, just as PanelTag answers one with an empty string.
    if (number >= 1 && number <= 6)
        panelTags[number - 1] = tag;
}

void mdiMain::SetFeesWarning(bool warn)
{
    feesWarning_ = warn;
    if (warn)
        feesIcon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    // Shown or hidden before the panels are arranged, because arrangePanels looks at the icon's
    // visibility to decide whether to leave room for it.
    feesIcon_->setVisible(warn);
    arrangePanels();
}

QString mdiMain::FeesText(bool included)
{
    return included ? QStringLiteral("Fees are included in calculations")
                    : QStringLiteral("WARNING FEES ARE  NOT INCLUDED IN CALCULATIONS");
}

// Copies the shared Yourname and IncludeFees into panels 3 and 5. Nothing here watches those two,
// so it has to be called again after either changes.
void mdiMain::ShowOwnerAndFees()
{
    SetPanelText(3, QStringLiteral("Portfolio owner : ") + Yourname);
    SetPanelText(5, FeesText(IncludeFees));
    SetFeesWarning(!IncludeFees);
}

void mdiMain::SetPanelText(int number, const QString &text)
{
    QLabel *p = Panel(number);
    if (!p)
        return;
    static const int widths[6] = {1440, 50, 1440, 90, 1440, 7050};
    p->setText(text);
    // The last panel takes what the others leave; a text longer than that is read on its tip.
    if (number == 6)
        p->setToolTip(text);
    // The panel grows to fit its text and falls back to its design width when the text is short.
    // With a design width of 96 pixels, a text needing 180 makes it 180, and a later one needing
    // 60 brings it back to 96.
    p->setMinimumWidth(std::max(Twips::ToPixels(widths[number - 1]), p->sizeHint().width()));
    arrangePanels();
}

bool mdiMain::FeesWarningShown() const
{
    return feesWarning_;
}

bool mdiMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == panelRow_ && event->type() == QEvent::Resize)
        arrangePanels();
    // Any mouse button counts. The click is acted on but not swallowed, since the event still goes
    // to the base class below.
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < 6; ++i)
            if (watched == panels[i])
                stBar_PanelClick(i + 1);
    }
    return QMainWindow::eventFilter(watched, event);
}

void mdiMain::stBar_PanelClick(int number)
{
    // Panel 1 alone reacts to a click: its tag holds a path, and the folder of that path is
    // opened.
    if (number != 1)
        return;
    try {
        const QString folder = GetFolderOfPath(PanelTag(1));
        // GetFolderOfPath's "-1" is taken to mean that there is no folder to open, so the click
        // then does nothing.
        if (folder != QLatin1String("-1"))
            zv::ui::TellWhenNotOpened(zv::ui::OpenFolder(folder), folder);
    } catch (const zv::Error &e) {
        logError("stBar_PanelClick", e);
    }
}

void mdiMain::setPrinterCaption(const QString &printerName)
{
    // Replaces the whole caption, so the printer named before does not pile up: "Print" becomes
    // "Print (" plus the name plus ")".
    mnuFile[8]->setText(QStringLiteral("Print (") + printerName + QStringLiteral(")"));
}

void mdiMain::ShowDefaultPrinter()
{
    const QString printer = QPrinterInfo::defaultPrinterName();
    setPrinterCaption(printer.isEmpty() ? QStringLiteral("No Printer installed") : printer);
}

void mdiMain::bringToFront()
{
    // A minimised window is restored first, since raising it would not bring it back.
    if (isMinimized())
        showNormal();
    // Staying on top for a moment lifts the window over those of other programs. Changing a window
    // flag hides the window in Qt, so show() has to follow both the setting and the clearing of
    // the flag.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();
    raise();
    activateWindow();
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    show();
}

// Returns false only when Start() fails to claim the single instance; Exit has then been called
// and the caller must not go on. An error later in the start is logged and still gives true, so
// the program runs on with whatever was set up by then.
bool mdiMain::MDIForm_Load()
{
    try {
        // The key is made from the settings root, so copies using the same root compete for the
        // same instance.
        instance_ = std::make_unique<zv::ui::SingleInstance>(zv::ui::SingleInstanceKey(zv::reg::Root()));
        if (!instance_->Start()) {
            zv::ui::Exit(0);
            return false;
        }
        // Connected only once this copy owns the instance; a request to activate it then brings
        // this window forward.
        connect(instance_.get(), &zv::ui::SingleInstance::activationRequested, this, &mdiMain::bringToFront);
        // Pending events are handled here and after the later steps, so the window can paint while
        // the start goes on.
        QCoreApplication::processEvents();
        long w = 12000, h = 9000;
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            // Pixels become twips at 15 each, less a margin of 1000: an available area 1920 by
            // 1040 gives 27800 by 14600. Without a screen the 12000 by 9000 above stand.
            w = screen->availableGeometry().width() * 15L - 1000;
            h = screen->availableGeometry().height() * 15L - 1000;
        }
        StartupWindowpos(this, false, true, true, true, true, w, h);
        const QString dual =
            Settings().GetSetting(QStringLiteral("Settings"), QStringLiteral("Dual"), QStringLiteral("False"));
        // Accepts "True" in exactly that spelling, or "1"; other text counts as false. The result
        // is used in resizeEvent when the start window is centred.
        dual_ = dual == QLatin1String("True") || dual == QLatin1String("1");
        QCoreApplication::processEvents();
        // The portfolio chosen by start-up joins the list only once it has opened.
        recentFiles.LoadList();
        ShowRecentFiles();
        QCoreApplication::processEvents();
    } catch (const zv::Error &e) {
        logError("MDIForm_Load", e);
    }
    return true;
}

void mdiMain::ShowRecentFiles()
{
    recentFiles.UpdateMenu(mnuMRUFiles, mnuDelete);
}

void mdiMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Only the frmLogin window is kept centred as the main window changes size; other windows stay
    // where the user put them.
    if (!IsFormLoaded(frmLoginFace::Name) || !LoadedForm)
        return;
    QWidget *frame = modWindows::PlacementFrame(LoadedForm);
    frame->move(modWindows::CentredPlace(frame->size(), dual_));
}

// Unloads the child windows before another portfolio or a backup takes over. False means that one
// of them refused, and the caller must then stop. The docked menu stays, and so does frmLogin
// unless keepStartCentre is false.
bool mdiMain::CloseChildWindows(bool keepStartCentre)
{
    // A window holding unsaved edits may refuse; then nothing is unloaded.
    if (QueryUnload::AnyRefuses(QueryUnload::MainWindow, this))
        return false;
    for (QWidget *w : Forms::Loaded()) {
        const QString name = Forms::DesignName(w);
        if (w == this || name == frmMenuFace::Name || (keepStartCentre && name == frmLoginFace::Name))
            continue;
        Forms::Unload(w);
    }
    // Handles the events the closings left behind, so the windows are off the screen before the
    // caller shows something else.
    QCoreApplication::processEvents();
    return true;
}

void mdiMain::openPortfolio(const QString &path)
{
    QString chosen = path;
    if (modMain::ConnectDB(chosen)) {
        // The list gets PortfolioPath, the path now in use, and only after a successful
        // connection. The list is saved and shown again below in either case.
        recentFiles.AddFile(PortfolioPath);
    }
    recentFiles.SaveList();
    ShowRecentFiles();
}

void mdiMain::mnuFile_Click(int index)
{
    try {
        switch (index) {
        case 0:
            modWindows::ShowInFront(Forms::LoadFormFor(QStringLiteral("frmNewDB"), QStringLiteral("mdiMain"),
                                                       QStringLiteral("mnuFile_Click")));
            break;
        case 1: {
            {
                // The inner block ends the hourglass before the file dialog opens. A refusal
                // breaks out of the whole case, not just the block.
                modWindows::WaitCursor hourglass;
                if (!CloseChildWindows())
                    break;
            }
            zv::ui::FileRequest request;
            request.filter = QStringLiteral("Zorvane Portfolio Files|*.zvd");
            request.initialDir = WorkingPath;
            request.owner = this;
            const zv::ui::FileResult chosen = zv::ui::ShowOpen(request);
            // An empty name means that the dialog was cancelled. The child windows were closed
            // before it opened and are not brought back.
            if (!chosen.fileName.isEmpty())
                openPortfolio(chosen.fileName);
            break;
        }
        case 8:
            // A try of its own, so that a printing failure goes to printreport::LogFailure and not
            // to the general handler at the end.
            try {
                if (CurrentReport)
                    CurrentReport->PrintOut(true, this);
            } catch (const zv::Error &e) {
                printreport::LogFailure(capplog::Form, QStringLiteral("mdiMain"), QStringLiteral("mnuFile_Click"), e);
            }
            break;
        case 9:
            // The printer settings belong to the current report, so there is nothing to set up
            // until one has been opened.
            if (!CurrentReport) {
                MessageText =
                    QStringLiteral("Please select a report for viewing before setting up the printer preferences.");
                ShowMessage(MessageText, zv::ui::buttons::OK, zv::ui::icon::Information);
                break;
            }
            CurrentReport->PrinterSetup(this);
            {
                // Read back after the dialog, so the Print caption names the printer the report
                // will now use.
                const QString printer = CurrentReport->Printer().printerName();
                setPrinterCaption(printer.isEmpty() ? QStringLiteral("No Printer installed") : printer);
            }
            break;
        case 11: loadAndShow(frmWizardFace::Name, false, "mnuFile_Click"); break;
        case 15:
        // Backup and restore share one path: the windows are closed first, and the flag index ==
        // 17 asks the backup form for a restore.
        case 17: {
            {
                modWindows::WaitCursor hourglass;
                if (!CloseChildWindows())
                    break;
            }
            frmBackupFace::Show(index == 17, QStringLiteral("mdiMain"), QStringLiteral("mnuFile_Click"));
            break;
        }
        // Goes through closeEvent, so leaving by the menu asks the same questions as closing the
        // window.
        case 19: close(); break;
        default: break;
        }
    } catch (const zv::Error &e) {
        // An error may have jumped over the code that would have restored the cursor, so any
        // hourglass left behind is removed here.
        modWindows::ClearWaitCursors();
        logError("mnuFile_Click", e);
    }
}

void mdiMain::mnuPrintReport_Click(int Index)
{
    try {
        if (!IsFormLoaded(frmReportsFace::Name))
            return;
        // Taken from the shared LoadedForm straight after the look-up that set it, before other
        // code can change it.
        QWidget *catalogue = LoadedForm.data();
        switch (Index) {
        case 0: frmReportsFace::Display(catalogue); break;
        case 1: frmReportsFace::Print(catalogue); break;
        case 2: frmReportsFace::Export(catalogue); break;
        // Positions 3 and 4 are the separator and Cancel, which need no action.
        default: break;
        }
    } catch (const zv::Error &e) {
        logError("mnuPrintReport_Click", e);
    }
}

void mdiMain::mnuMRUFiles_Click(int index)
{
    if (index < 0 || index >= mnuMRUFiles.size())
        return;
    // The path is read from the action's data and not from its caption; an empty one marks a slot
    // with no file behind it.
    const QString path = mnuMRUFiles[index]->data().toString();
    if (path.isEmpty())
        return;
    if (!CloseChildWindows())
        return;
    // Stays set through the connection and is taken off by ClearWaitCursors at the end of the
    // method.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (FileExists(path)) {
        QString chosen = path;
        if (modMain::ConnectDB(chosen))
            recentFiles.AddFile(PortfolioPath);
    } else {
        MessageText = QStringLiteral("The file you are trying to open could not be found.\r\n"
                                     "The file may have been moved form this location.");
        ShowMessage(MessageText, zv::ui::buttons::OK, zv::ui::icon::Information);
        // A file that is gone leaves the list, so the entry is not offered again. The list is then
        // saved and redrawn on the same path as after a successful open.
        recentFiles.Remove(path);
    }
    recentFiles.SaveList();
    ShowRecentFiles();
    modWindows::ClearWaitCursors();
}

void mdiMain::mnuTradeItem_Click(int index)
{
    // A lambda, so the setup window is loaded only for the items that lead to it, each of which
    // then opens it at its own page.
    auto setup = [] { return frmSetupFace::Load(QStringLiteral("mdiMain"), QStringLiteral("mnuTradeItem_Click")); };
    switch (index) {
    case 0: loadAndShow(frmRulesFace::Name, true, "mnuTradeItem_Click"); break;
    case 3: loadAndShow(QStringLiteral("frmAlarm"), true, "mnuTradeItem_Click"); break;
    case 5: frmSetupFace::ShowAtEntry(setup(), 10); break;
    case 6: loadAndShow(frmCodesFace::Name, true, "mnuTradeItem_Click"); break;
    case 7: frmCodeChangeFace::Open(0, QStringLiteral("mdiMain"), QStringLiteral("mnuTradeItem_Click")); break;
    case 8: frmSetupFace::ShowAtEntry(setup(), 5); break;
    case 10: frmSetupFace::ShowAtEntry(setup(), 4); break;
    case 12: frmSetupFace::ShowBrokers(setup()); break;
    case 14: frmSetupFace::ShowPersonalDetails(setup()); break;
    default: break;
    }
}

void mdiMain::mnuFinance_Click()
{
    try {
        QWidget *w = Forms::LoadFormFor(QStringLiteral("frmGlobalFinanceUpdate"), QStringLiteral("mdiMain"),
                                        QStringLiteral("mnuFinance_Click"));
        Forms::ShowModal(w);
    } catch (const zv::Error &e) {
        logError("mnuFinance_Click", e);
    }
}

void mdiMain::mnuWindowItem_Click(int index)
{
    try {
        switch (index) {
        case 0: modWindows::Arrange(modWindows::Arrangement::Cascade, mdiArea); break;
        case 1: modWindows::Arrange(modWindows::Arrangement::TileHorizontal, mdiArea); break;
        case 2: modWindows::Arrange(modWindows::Arrangement::TileVertical, mdiArea); break;
        case 3:
            for (QMdiSubWindow *sub : mdiArea->subWindowList())
                if (sub->isMinimized())
                    sub->showMinimized();
            break;
        // With false even the frmLogin window is closed; the docked menu alone is kept.
        case 4: CloseChildWindows(false); break;
        default: break;
        }
    } catch (const zv::Error &e) {
        logError("mnuWindowItem_Click", e);
    }
}

namespace {

// What the window list calls a window: its title, else its title strip's caption, else its name.
QString WindowCaption(QMdiSubWindow *frame)
{
    // The caller has already checked that the frame holds a window.
    QWidget *window = frame->widget();
    QString caption = window->windowTitle();
    if (caption.isEmpty())
        if (auto *strip = window->findChild<ctlTopBar *>())
            caption = strip->Caption();
    if (caption.isEmpty())
        caption = Forms::DesignName(window);
    return caption;
}

} // namespace

void mdiMain::FillWindowList()
{
    // Clearing deletes the actions of the previous opening together with their connections, so
    // entries do not build up.
    mnuWindowList->clear();
    QMdiSubWindow *active = mdiArea->activeSubWindow();
    int number = 0;
    // Creation order keeps a window's place steady while others are activated; its number changes
    // only when an earlier one closes or is hidden.
    for (QMdiSubWindow *frame : mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        QWidget *window = frame->widget();
        // The docked menu is no document of its own.
        if (!window || frame->isHidden() || Forms::DesignName(window) == frmMenuFace::Name)
            continue;
        ++number;
        // Doubling the ampersand makes it show as text: "A & B" would otherwise lose the sign to
        // an access key.
        QString caption = WindowCaption(frame).replace(QLatin1Char('&'), QLatin1String("&&"));
        // Windows 1 to 9 get their digit as access key, such as "&3 Report Viewer"; from the tenth
        // on the caption stands alone. The caption is filled in last, so a percent mark inside it
        // is not taken for a placeholder.
        if (number < 10)
            caption = QStringLiteral("&%1 %2").arg(number).arg(caption);
        QAction *item = mnuWindowList->addAction(caption);
        item->setObjectName(QStringLiteral("mnuWindowListItem_%1").arg(number));
        item->setCheckable(true);
        item->setChecked(frame == active);
        // The list may outlive a window it names. The QPointer turns null when the frame is
        // destroyed, which the lambda tests before using it.
        QPointer<QMdiSubWindow> chosen(frame);
        connect(item, &QAction::triggered, this, [this, chosen] {
            if (!chosen || !chosen->widget())
                return; // closed while the list was open
            if (chosen->isMinimized())
                chosen->showNormal();
            mdiArea->setActiveSubWindow(chosen);
            modWindows::ShowInFront(chosen->widget());
        });
    }
    // One greyed entry stands in for an empty list, so the submenu still has something to show.
    if (number == 0)
        mnuWindowList->addAction(QStringLiteral("No open windows"))->setEnabled(false);
}

void mdiMain::mnuHelpItem_Click(int index)
{
    try {
        // Without a help object the click is ignored. The same test covers the time after
        // MDIForm_Unload has reset it.
        if (!AppHelp)
            return;
        switch (index) {
        case 0: AppHelp->HHDisplayContents(nullptr); break;
        case 1: AppHelp->HHInvokeWhatsThisHelp(this); break;
        case 2: AppHelp->HHDisplaySearch(nullptr); break;
        case 3: AppHelp->HHDisplayIndex(nullptr); break;
        default: break;
        }
    } catch (const zv::Error &e) {
        logError("mnuHelpItem_Click", e);
    }
}

void mdiMain::mnuWelcome_Click()
{
    QWidget *login =
        Forms::LoadFormFor(frmLoginFace::Name, QStringLiteral("mdiMain"), QStringLiteral("mnuWelcome_Click"));
    if (!login)
        return;
    // Looked up by object name, since the form is known here just as a QWidget; if the frame is
    // missing the window is still shown.
    if (auto *files = login->findChild<QWidget *>(QStringLiteral("fraFiles")))
        files->setVisible(true);
    modWindows::ShowWindow(login);
}

void mdiMain::mnuUpdateMain_Click()
{
    try {
        QWidget *update =
            Forms::LoadFormFor(frmUpdateFace::Name, QStringLiteral("mdiMain"), QStringLiteral("mnuUpdateMain_Click"));
        if (!update)
            return;
        // The window is in front before the check begins, so whatever the check reports has a
        // visible window to appear in.
        modWindows::ShowInFront(update);
        frmUpdateFace::ShowUpdateMode(update);
        frmUpdateFace::CheckForUpdate(update);
    } catch (const zv::Error &e) {
        logError("mnuUpdateMain_Click", e);
    }
}

void mdiMain::mnuSuggest_Click()
{
    // Read from the settings at each click, so a changed address is used without a restart; the
    // third argument serves when none is stored.
    const QString address = Settings().GetSetting(QStringLiteral("Config"), QStringLiteral("SuggestionsURL"),
                                                  QStringLiteral("https://www.zorvane.com/suggestions"));
    zv::ui::TellWhenNotOpened(zv::ui::OpenUrl(address), address);
}

void mdiMain::mnuweb_Click()
{
    const QString address = Settings().GetSetting(QStringLiteral("Config"), QStringLiteral("SupportURL"),
                                                  QStringLiteral("https://www.zorvane.com/support"));
    zv::ui::TellWhenNotOpened(zv::ui::OpenUrl(address), address);
}

void mdiMain::mnuAbout_Click()
{
    try {
        // A splash still on screen is unloaded before the same class is used again as the About
        // window, so two never stand together.
        if (frmSplash *splash = frmSplash::Current())
            Forms::Unload(splash);
        auto *about = new frmSplash(this);
        about->About();
        Forms::ShowModal(about);
    } catch (const zv::Error &e) {
        // Error 400 is passed over silently; other numbers are logged.
        if (e.Number() != 400)
            logError("mnuAbout_Click", e);
    }
}

void mdiMain::closeEvent(QCloseEvent *event)
{
    // The second close comes from MDIForm_Unload itself, by way of Forms::Unload(this). It must be
    // accepted without questions, or the shutdown would start again from the beginning.
    if (shuttingDown_) {
        event->accept();
        return;
    }
    int cancel = 0;
    // Unloaded by the program rather than closed by the user: nothing may stop it.
    const bool forced = property("zvUnloaded").toBool();
    MDIForm_QueryUnload(cancel, !forced);
    if (cancel && !forced) {
        event->ignore();
        return;
    }
    // Refused even though the program is ending: MDIForm_Unload does the closing itself, in its
    // own order, and the event it causes is accepted by the test above.
    event->ignore();
    MDIForm_Unload(0);
}

// Prepares the exit in steps: confirm, ask the windows, record the layout, unload them, then
// consider a backup. Cancel is only ever set to 1, so the caller passes it in as 0. An error is
// logged and leaves Cancel as it was, so a failure to write the layout does not keep the program
// open. Without askQuestions the confirmation and the backup offer are left out.
void mdiMain::MDIForm_QueryUnload(int &Cancel, bool askQuestions)
{
    try {
        if (askQuestions) {
            MessageText = QStringLiteral("Are you sure you want to exit ") + App::Title() + QStringLiteral("?");
            const int answer = ShowMessage(MessageText, zv::ui::buttons::YesNo, zv::ui::icon::Information, QString(),
                                           QStringLiteral("Exit"));
            if (answer == zv::ui::result::No) {
                Cancel = 1;
                return;
            }
        }
        // Each window that can refuse is asked before anything is recorded or unloaded.
        if (QueryUnload::AnyRefuses(QueryUnload::MainWindow, this)) {
            Cancel = 1;
            return;
        }
        // The old section goes first, so windows recorded last time but closed since do not linger
        // in it.
        Settings().DeleteSetting(QStringLiteral("Layout"));
        for (QWidget *w : Forms::Loaded()) {
            const QString name = Forms::DesignName(w);
            if (w == this || qobject_cast<QMainWindow *>(w) || NotRecorded().contains(name))
                continue;
            // Both the frame and the window inside must be visible. A minimised window still
            // counts as visible and is recorded.
            if (!modWindows::PlacementFrame(w)->isVisible() || !w->isVisible())
                continue;
            // The name serves as key and value alike, so two windows of the same form leave a
            // single entry.
            Settings().SaveSetting(QStringLiteral("Layout"), name, name);
        }
        // Unloading waits until the layout is written, because a closed window would no longer be
        // found for recording.
        for (QWidget *w : Forms::Loaded())
            if (w != this && Forms::DesignName(w) != frmMenuFace::Name && !qobject_cast<QMainWindow *>(w))
                Forms::Unload(w);

        zv::Variant lastBackup;
        // Tells a portfolio whose record was found from one with no open connection or no record;
        // without it no backup is offered.
        bool stamped = false;
        if (PortfolioConnection && PortfolioConnection->IsOpen()) {
            zv::db::Recordset rs;
            rs.SetIndex(QStringLiteral("PrimaryKey"));
            rs.Open(QStringLiteral("tblGlobal"), *PortfolioConnection, zv::db::adOpenStatic, zv::db::adLockOptimistic,
                    zv::db::adCmdTableDirect);
            rs.Seek(zv::Variant(1));
            if (!rs.Eof()) {
                stamped = true;
                lastBackup = rs("LastBackup");
                if (lastBackup.IsNull() || lastBackup.IsEmpty() || zv::CStr(lastBackup).isEmpty()) {
                    // No backup date yet: today is stored, so counting starts now, and the local
                    // value is emptied so that the test further down returns without asking this
                    // time.
                    lastBackup = zv::Variant();
                    rs.SetValue("LastBackup", zv::Variant(zv::Clock::Today()));
                    rs.Update();
                }
            }
            rs.Close();
        }
        if (!askQuestions || !stamped || lastBackup.IsEmpty() || !PortfolioConnection || !PortfolioConnection->IsOpen())
            return;
        const zv::Date last = zv::CDate(lastBackup);
        // Whole days between the two dates. With a last backup on serial 45004 and today 45010
        // this is 6, more than the default 5, so the question appears; at exactly 5 it does not.
        const long days = static_cast<long>(zv::Clock::Today().Serial()) - static_cast<long>(last.Serial());
        const int backupDays = zv::CInt(zv::Variant(
            Settings().GetSetting(QStringLiteral("Settings"), QStringLiteral("BackupDays"), QStringLiteral("5"))));
        if (days > backupDays) {
            MessageText =
                QStringLiteral("It has been more than ") + numberWords(backupDays) +
                QStringLiteral(" days since your last backup.\r\nWould you like to backup your portfolio now?");
            if (ShowMessage(MessageText, zv::ui::buttons::YesNo, zv::ui::icon::Information, QString(),
                            QStringLiteral("Backup")) == zv::ui::result::Yes) {
                // A yes calls off the exit so that the backup window can open. The child windows
                // were unloaded above and stay closed.
                Cancel = 1;
                frmBackupFace::Show(false);
            }
        }
    } catch (const zv::Error &e) {
        logError("MDIForm_QueryUnload", e);
    }
}

// Ends the program and runs once. The order matters: windows are unloaded while the settings, the
// log and the portfolio connection still exist, and the shared objects are released after that.
void mdiMain::MDIForm_Unload(int)
{
    if (unloaded_)
        return;
    unloaded_ = true;
    // Must be set before Forms::Unload(this) below, whose close event is accepted only because of
    // it.
    shuttingDown_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Every window's placement, saved as it closes, is one write of the settings, not one a window.
    std::optional<zv::reg::Batch> placements(std::in_place);
    // Every step runs whatever the one before it did.
    try {
        StartupWindowpos(this, true, true, true, true, true, 0, 0);
    } catch (...) {
    }
    try {
        // The help is told to close while its object still exists; the object is released just
        // after, even if closing failed.
        if (AppHelp)
            AppHelp->HHClose();
    } catch (...) {
    }
    AppHelp.Reset();
    try {
        for (QWidget *w : Forms::Loaded())
            if (w != this)
                Forms::Unload(w);
    } catch (...) {
    }
    // Ends the batch once the last child window has saved its place and before AppRegistry is
    // released.
    placements.reset();
    try {
        // Closed after the windows, since they may still use the connection while unloading.
        if (PortfolioConnection && PortfolioConnection->IsOpen())
            PortfolioConnection->Close();
    } catch (...) {
    }
    PortfolioConnection.reset();
    // From here on the shared log is gone, so steps that may want to report something belong above
    // this line.
    AppLog.reset();
    AppRegistry.reset();
    modMain::ReleaseProgramObjects();
    modWindows::ClearWaitCursors();
    instance_.reset();
    Forms::Unload(this);
    zv::ui::Exit(0);
}

// ---- the hidden context menus

void mdiMain::SetMenuItemVisible(const QString &menu, int index, bool visible)
{
    // The index is the position described at buildContextMenus, counting from 0 with separators
    // and hidden items. The search goes below the direct children, so a submenu such as
    // mnuCorporate can be named too. An unknown menu or an index out of range changes nothing.
    if (auto *m = findChild<QMenu *>(menu); m && index >= 0 && index < m->actions().size())
        m->actions().at(index)->setVisible(visible);
}

void mdiMain::PopupMenu(const QString &menu)
{
    PopupMenuAt(menu, QCursor::pos());
}

void mdiMain::PopupMenuAt(const QString &menu, const QPoint &at)
{
    // popup() returns at once without waiting for a choice; the choice arrives later through
    // contextMenuChosen.
    if (auto *m = findChild<QMenu *>(menu))
        m->popup(at);
}

void mdiMain::mnuTree_Click(int Index)
{
    try {
        QWidget *tree = frmFindNotesFace::Find();
        if (!tree)
            return;
        switch (Index) {
        // Delete differs from the first two entries by this flag alone. It is set before the
        // shared code clicks the selected node, which is why the case falls through.
        case 2: frmFindNotesFace::SetDelete(tree, true); [[fallthrough]];
        case 0:
        case 1:
            // Cleared before the click, so that the tree acts on it.
            frmFindNotesFace::SetNoClick(tree, false);
            frmFindNotesFace::ClickSelectedNode(tree);
            break;
        default: break; // the separator and Cancel
        }
    } catch (const zv::Error &e) {
        logError("mnuTree_Click", e);
    }
}
