#pragma once
// The program's main window: the document area every other window lives in, the menus, the hidden
// context menus that child windows pop up, the status bar, the recent portfolios, and the exit.
#include "shell/clsMRU.h"

#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <memory>

class QMdiArea;
class QMenu;

namespace zv::ui {
class SingleInstance;
}

class mdiMain : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char *DesignCaption = "Zorvane - It's All About The Results";

    explicit mdiMain(QWidget *parent = nullptr);
    ~mdiMain() override;

    // The one main window, or null.
    static mdiMain *Instance();

    // The window's load. False when another instance of the program runs: that one has been brought
    // to the front and this program asked to end.
    bool MDIForm_Load();
    // The File menu's "Print (<printer>)" with the print system's default printer; the program asks
    // once its window is up.
    void ShowDefaultPrinter();

    // Close handling: the exit question, the record of open windows, the backup reminder. Cancel 1
    // keeps the program running.
    void MDIForm_QueryUnload(int &Cancel, bool askQuestions = true);
    // The shut-down: nothing of the program is left afterwards and the program ends.
    void MDIForm_Unload(int Cancel = 0);

    // Status-bar panels 1 to 6.
    QLabel *Panel(int number) const;
    QString PanelTag(int number) const;
    // Sets a panel's text; the panel widens to show all of it.
    Q_INVOKABLE void SetPanelText(int number, const QString &text);
    // The hidden context menus (mnuTreeView ...): an item shown or hidden, the menu popped up at the mouse.
    Q_INVOKABLE void SetMenuItemVisible(const QString &menu, int index, bool visible);
    Q_INVOKABLE void PopupMenu(const QString &menu);
    Q_INVOKABLE void PopupMenuAt(const QString &menu, const QPoint &at);
    void SetPanelTag(int number, const QString &tag);
    // Panel 5's fees warning picture, shown or hidden.
    void SetFeesWarning(bool warn);
    // Panel 5's text for fees counted or not.
    static QString FeesText(bool included);
    // Panels 3 and 5 (text and picture) from the program's owner and fees setting, after they were saved.
    Q_INVOKABLE void ShowOwnerAndFees();
    bool FeesWarningShown() const;
    void stBar_PanelClick(int number);

    QMdiArea *Area() const { return mdiArea; }
    clsMRU &RecentFiles() { return recentFiles; }
    void ShowRecentFiles();
    bool Dual() const { return dual_; }

    // Commands, by their menu entries.
    void mnuFile_Click(int index);
    void mnuMRUFiles_Click(int index);
    void mnuTradeItem_Click(int index);
    void mnuFinance_Click();
    void mnuWindowItem_Click(int index);
    // Window > "Window list": the open windows, the active one checked; choosing one brings it to the front.
    void FillWindowList();
    void mnuHelpItem_Click(int index);
    void mnuWelcome_Click();
    void mnuUpdateMain_Click();
    void mnuweb_Click();
    void mnuSuggest_Click();
    void mnuAbout_Click();
    // The report popup (mnuPrint): 0 Display, 1 Print, 2 Export on the open report catalogue.
    void mnuPrintReport_Click(int Index);
    // The notes tree's popup: 0 Add and 1 Edit act on the tree's selected node, 2 deletes its entry.
    void mnuTree_Click(int Index);
    // The trade grid's popup (mnuGridMain, its submenus mnuCloseItem and mnuCorporate): the open trade
    // view carries out the command of the item with that index.
    void mnuGrid_Click(int Index);
    void mnuCloseItem_Click(int Index);
    void mnuCorporate_Click(int Index);

    // Closes every window but the docked menu, the start centre and this one.
    // False, and nothing unloaded, when a window refuses to close.
    bool CloseChildWindows(bool keepStartCentre = true);

    QMap<int, QAction *> mnuFile;
    QList<QAction *> mnuMRUFiles;
    QList<QAction *> mnuDelete;
    QMap<int, QAction *> mnuTradeItem;
    QAction *mnuFinance = nullptr;
    QMap<int, QAction *> mnuWindowItem;
    QMenu *mnuWindowList = nullptr;
    QMap<int, QAction *> mnuHelpItem;
    QAction *mnuWelcome = nullptr;
    QAction *mnuUpdateMain = nullptr;
    QAction *mnuSuggest = nullptr;
    QAction *mnuweb = nullptr;
    QAction *mnuTraderslibrary = nullptr;
    QAction *mnuAbout = nullptr;
    QMenu *mnuGridMain = nullptr;
    QMenu *mnuTreeView = nullptr;
    QMenu *mnuPrint = nullptr;

signals:
    // A choice of a hidden context menu, for the child window that popped it up.
    void contextMenuChosen(const QString &menu, QAction *item);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildContextMenus();
    void buildStatusBar();
    void arrangePanels();
    void setPrinterCaption(const QString &printerName);
    void bringToFront();
    void openPortfolio(const QString &path);

    QMdiArea *mdiArea;
    QLabel *panels[6] = {};
    QLabel *feesIcon_ = nullptr;
    QWidget *panelRow_ = nullptr;
    QString panelTags[6];
    bool feesWarning_ = false;
    clsMRU recentFiles;
    bool dual_ = false;
    bool shuttingDown_ = false;
    bool unloaded_ = false;
    std::unique_ptr<zv::ui::SingleInstance> instance_;
};
