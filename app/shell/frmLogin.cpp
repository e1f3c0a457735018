/*
 * Presents the start screen: recent portfolios, entries to create or open one, help links and a
 * box that keeps the screen from coming back. The constructor builds the controls and ends with
 * Form_Load, which places the window, fills both lists and reads the stored setting. Each list
 * entry carries a key in its item data; a mouse click or Enter leads, through the event queue, to
 * the list's handler, which acts on that key. Opening a portfolio goes through modMain::ConnectDB
 * and also updates the recent list, its stored copy, the main window's menu and the list on
 * screen.
 */
#include "shell/frmLogin.h"

#include "common/Globals.h"
#include "common/Look.h"
#include "common/SettingsStore.h"
#include "common/capplog.h"
#include "common/modFile.h"
#include "common/modForms.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "runtime/Version.h"
#include "shell/ProductPages.h"
#include "shell/clsMRU.h"
#include "shell/frmLoginFace.h"
#include "shell/mdiMain.h"
#include "shell/modMain.h"
#include "ui/Desktop.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int Tw = modWindows::TwipsPerPixel;
// Item data slot for an entry's key: a full portfolio path, "New" or "Open" in the file list, and
// "A" to "C" in the help list. Handlers read this and never the visible text, which may be
// shortened.
constexpr int KeyRole = Qt::UserRole + 1;
const QColor &kGreen = Look::Colour::StartBand;

// Each value is cut to whole pixels on its own, toward zero, so a right or bottom edge can differ
// by a pixel from the one the twips would give.
QRect twips(int left, int top, int width, int height)
{
    return {left / Tw, top / Tw, width / Tw, height / Tw};
}

constexpr const char *listIcons[] = {"start-open.svg", "start-new.svg", "start-learn.svg", "start-help.svg",
                                     "start-news.svg"};
constexpr QSize listIconSize(32, 32);

// 1 open, 2 create, 3 learn more, 4 help, 5 news.
QPixmap listIcon(int kind)
{
    // Kind 1 takes index 0 and kind 5 index 4; 6 would wrap round to index 0. Kinds start at 1, as
    // 0 would give index -1. The 5 must follow the length of listIcons if a picture is added.
    return Look::Picture(QLatin1String(listIcons[(kind - 1) % 5]), listIconSize);
}

} // namespace

frmLogin::frmLogin(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, frmLoginFace::Name);
    setWindowTitle(QStringLiteral("Zorvane Start Centre"));
    setFont(Look::ProgramFont(9));
    resize(DesignWidth / Tw, DesignHeight / Tw);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // Without this a child widget does not paint its own Window colour, and the white set above
    // would not show.
    setAutoFillBackground(true);

    auto *title = new QLabel(QStringLiteral("Zorvane Portfolio Management Software"), this);
    title->setObjectName(QStringLiteral("Label4"));
    title->setFont(Look::ProgramFont(12, true));
    title->move(240 / Tw, 285 / Tw);
    title->adjustSize();

    imgTell = new QLabel(this);
    imgTell->setObjectName(QStringLiteral("imgTell"));
    imgTell->setGeometry(twips(8250, 165, 480, 480));
    imgTell->setPixmap(listIcon(5));
    imgTell->setToolTip(QStringLiteral("Click here to tell a friend about Zorvane"));
    lblTell = new QLabel(QStringLiteral("Get 6 Months Free Upgrades!"), this);
    lblTell->setObjectName(QStringLiteral("lblTell"));
    lblTell->setFont(Look::ProgramFont(9, true));
    lblTell->move(8655 / Tw, 315 / Tw);
    lblTell->adjustSize();
    // A wider font than the window was laid out for would push the caption past the right edge: it wraps
    // instead, around the same middle, staying inside the band.
    const int room = width() - lblTell->x() - 90 / Tw;
    if (lblTell->width() > room) {
        const int middle = lblTell->geometry().center().y();
        lblTell->setWordWrap(true);
        const int h = lblTell->heightForWidth(room);
        // Half the wrapped height goes above the old middle: with the middle at 29 and a height of
        // 30 the label starts at 14. The lower bound of 0 keeps a very tall caption from starting
        // above the window.
        lblTell->setGeometry(lblTell->x(), std::max(0, middle - h / 2), room, h);
    }
    lblTell->setToolTip(
        QStringLiteral("Click here to find out how to add 6 months free supprt and upgrades to your account."));
    // A QLabel has no click signal, so eventFilter watches both labels and turns a left button
    // release into lblTell_Click.
    for (QLabel *l : {imgTell, lblTell}) {
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }

    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setGeometry(twips(195, 1140, 2265, 3420));
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    chkShow = new QCheckBox(QStringLiteral("Don't show again"), this);
    chkShow->setObjectName(QStringLiteral("chkShow"));
    chkShow->setGeometry(twips(345, 5220, 1875, 255));
    // The signal also fires when code changes the box, as Form_Load does; chkShow_Click relies on
    // loading_ to tell the two apart.
    connect(chkShow, &QCheckBox::toggled, this, [this] { chkShow_Click(); });

    fraFiles = new QGroupBox(QStringLiteral("Open a recent portfolio"), this);
    fraFiles->setObjectName(QStringLiteral("fraFiles"));
    fraFiles->setGeometry(twips(2820, 930, 8190, 3585));
    lstFiles = new QListWidget(fraFiles);
    lstFiles->setObjectName(QStringLiteral("lstFiles"));
    lstFiles->setGeometry(twips(195, 300, 7740, 2100));
    lstFiles->setViewMode(QListView::ListMode);
    lstFiles->setIconSize(QSize(32, 32));
    lstFiles->setFrameShape(QFrame::NoFrame);

    auto *imgMore = new QLabel(this);
    imgMore->setObjectName(QStringLiteral("imgMore"));
    imgMore->setGeometry(twips(2775, 4560, 1125, 915));
    imgMore->setPixmap(listIcon(3));
    imgMore->setToolTip(QStringLiteral("Learn more about Zorvane"));

    lstHelp = new QListWidget(this);
    lstHelp->setObjectName(QStringLiteral("lstHelp"));
    lstHelp->setGeometry(twips(3900, 4605, 4485, 795));
    lstHelp->setIconSize(QSize(16, 16));
    lstHelp->setFrameShape(QFrame::NoFrame);

    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(twips(8805, 4965, 2100, 315));

    // Each entry of both lists is a stop of Tab and Shift+Tab, as links are; Enter opens the entry.
    for (QListWidget *list : {lstFiles, lstHelp}) {
        list->setTabKeyNavigation(true);
        list->installEventFilter(this);
    }

    // Queued: a click may refill the list whose entry was clicked.
    connect(
        lstFiles, &QListWidget::itemClicked, this, [this] { lstFiles_Click(); }, Qt::QueuedConnection);
    connect(
        lstHelp, &QListWidget::itemClicked, this, [this] { lstHelp_Click(); }, Qt::QueuedConnection);
    connect(btnClose, &QPushButton::clicked, this, [this] { btnClose_Click(); });

    modWindows::Dock(this, Qt::FramelessWindowHint);
    // Comes last because it fills the controls made above, and fitHelpList needs their geometry.
    Form_Load();
}

// Defined here, where clsMRU is a complete type, because the unique_ptr member has to be able to
// delete it; the header only declares the class.
frmLogin::~frmLogin() = default;

QString frmLogin::KeyOf(QListWidget *list, int row)
{
    // QListWidget::item gives null for a row outside the list, which becomes an empty key here.
    QListWidgetItem *item = list->item(row);
    return item ? item->data(KeyRole).toString() : QString();
}

// Uses the same names and size as listIcon, so that pictures drawn ahead are the ones the window
// asks for later.
QList<QPair<QString, QSize>> frmLogin::Pictures()
{
    QList<QPair<QString, QSize>> pictures;
    for (const char *name : listIcons)
        pictures.append({QLatin1String(name), listIconSize});
    return pictures;
}

void frmLogin::paintEvent(QPaintEvent *event)
{
    // The two bands meet without a gap: the upper one starts at -30 and is 930 high, so it ends at
    // 900, where the left one begins. The left band ends at 2745, just before the file frame at
    // 2820.
    QWidget::paintEvent(event);
    QPainter p(this);
    p.fillRect(twips(-30, -30, 11280, 930), kGreen);
    p.fillRect(twips(0, 900, 2745, 4695), kGreen);
}

void frmLogin::place()
{
    // With no document area to centre in, the window stays where it is.
    const QSize inner = modWindows::DocumentAreaSize();
    if (inner.isEmpty())
        return;
    // The frame is moved rather than this widget, because the window may sit inside a frame that
    // carries its position.
    QWidget *frame = modWindows::PlacementFrame(this);
    const bool dual =
        zv::Val(Settings().GetSetting(QStringLiteral("Settings"), QStringLiteral("Dual"), QStringLiteral("0"))) != 0;
    frame->move(modWindows::CentredPlace(frame->size(), dual));
}

// Only ever makes the list taller. The wanted height is the frame at top and bottom plus, for each
// row, its height and the spacing on both sides; three rows of 20 pixels with no frame or spacing
// need 60.
void frmLogin::fitHelpList()
{
    // Tall enough for every quick link, so the few rows never need a scroll bar; kept inside the window.
    int rows = 2 * lstHelp->frameWidth();
    for (int i = 0; i < lstHelp->count(); ++i)
        rows += lstHelp->sizeHintForRow(i) + 2 * lstHelp->spacing();
    QRect r = lstHelp->geometry();
    if (rows <= r.height())
        return;
    r.setHeight(rows);
    // QRect::bottom is the last row inside the rectangle, so in a window 400 pixels high the
    // lowest allowed value is 399. The list moves up as a whole and keeps its new height.
    if (r.bottom() >= height())
        r.moveBottom(height() - 1);
    lstHelp->setGeometry(r);
}

void frmLogin::Form_Load()
{
    try {
        place();
        // Stays set until the box has its stored state, so that setting it does not count as a
        // click.
        loading_ = true;
        lblInfo->setText(
            QStringLiteral("You can easily open and create new portfolios by selecting one of the shortcut "
                           "links to the right.\r\n\r\nYou can also use the quick links at the bottom of "
                           "the page to get help and view the online tutorials."));
        fraFiles->setVisible(true);
        // Catches its own errors, so a recent list that cannot be read still leaves the help links
        // and the box to be set up.
        LoadMRUList();
        struct HelpEntry {
            const char *key;
            QString text;
            int icon;
        } const entries[] = {{"A", QStringLiteral("View what's new in version ") + zv::version::Line(), 5},
                             {"B", QStringLiteral("View the online Zorvane tutorials"), 4},
                             {"C", QStringLiteral("View the Zorvane help file"), 4}};
        // The entries are appended without clearing the list first, so Form_Load must run once per
        // window; a second run would double the links.
        for (const HelpEntry &e : entries) {
            auto *item = new QListWidgetItem(QIcon(listIcon(e.icon)), e.text, lstHelp);
            item->setData(KeyRole, QString::fromLatin1(e.key));
        }
        fitHelpList();
        // The stored 1 means that the box is ticked, that is, that the screen should stay away,
        // although the setting's name reads the other way. A missing value counts as 0.
        chkShow->setChecked(zv::Val(Settings().GetSetting(QStringLiteral("settings"), QStringLiteral("ShowLogin"),
                                                          QStringLiteral("0"))) == 1);
        loading_ = false;
    } catch (const zv::Error &e) {
        // Reset on failure as well; otherwise the box would ignore clicks for the rest of the
        // window's life.
        loading_ = false;
        LogToAppLog(capplog::Form, QStringLiteral("frmLogin"), QStringLiteral("Form_Load"), e, true);
    }
}

// Rebuilds the whole list from the stored one with a fresh clsMRU, dropping the old object.
// Clearing deletes the existing items, so no caller may keep an item pointer across this call.
void frmLogin::LoadMRUList()
{
    try {
        mru_ = std::make_unique<clsMRU>();
        mru_->LoadList();
        lstFiles->clear();
        // The recent list counts from 1. Its paths fill the first rows, and the two fixed entries
        // follow: with three files "New" is row 3 and "Open" row 4, with none they are rows 0 and
        // 1.
        for (int i = 1; i <= mru_->count(); ++i) {
            const QString path = mru_->ITem(static_cast<std::int16_t>(i));
            auto *item = new QListWidgetItem(QIcon(listIcon(3)), MakePathShort(path, ShortPathLength), lstFiles);
            // The caption may be a shortened path that cannot be opened, so the full one is kept
            // as key and tooltip.
            item->setData(KeyRole, path);
            item->setToolTip(path);
        }
        auto *create =
            new QListWidgetItem(QIcon(listIcon(2)), QStringLiteral("Create New Zorvane Portfolio..."), lstFiles);
        create->setData(KeyRole, QStringLiteral("New"));
        auto *open = new QListWidgetItem(QIcon(listIcon(1)), QStringLiteral("Open Zorvane Portfolio..."), lstFiles);
        open->setData(KeyRole, QStringLiteral("Open"));
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, QStringLiteral("frmLogin"), QStringLiteral("LoadMRUList"), e, true);
    }
}

void frmLogin::lstFiles_Click()
{
    // Nothing selected: nothing to open.
    QListWidgetItem *selected = lstFiles->currentItem();
    if (!selected)
        return;
    // Copied out of the item, because LoadMRUList below deletes the item while the key is still
    // needed.
    const QString key = selected->data(KeyRole).toString();
    if (key.isEmpty())
        return;
    try {
        // May be null; closing the child windows and refreshing the menu are then skipped and the
        // portfolio is opened all the same.
        mdiMain *main = mdiMain::Instance();
        if (key == QLatin1String("Open")) {
            modWindows::WaitCursor hourglass;
            // A refusal to close the child windows ends the click before the file dialog appears,
            // leaving the current portfolio and the list untouched.
            if (main && !main->CloseChildWindows(true))
                return;
            QCoreApplication::processEvents();
            zv::ui::FileRequest request;
            request.filter = QStringLiteral("Zorvane Portfolio Files|*.zvd");
            request.initialDir = WorkingPath;
            request.fileName = QString();
            const zv::ui::FileResult chosen = zv::ui::ShowOpen(request);
            if (chosen.accepted && !chosen.fileName.isEmpty()) {
                QString path = chosen.fileName;
                modMain::ConnectDB(path);
                if (!AppLog)
                    return;
                // Stores PortfolioPath as it stands after ConnectDB, not the name picked in the
                // dialog. A cancelled dialog never gets here.
                mru_->AddFile(PortfolioPath);
                mru_->SaveList();
                if (main)
                    mru_->UpdateMenu(main->mnuMRUFiles, main->mnuDelete);
                LoadMRUList();
            }
        } else if (key == QLatin1String("New")) {
            if (QWidget *w = Forms::LoadForm(QStringLiteral("frmNewDB"))) {
                modWindows::ShowWindow(w);
                modWindows::PlacementFrame(w)->raise();
            }
        } else {
            modWindows::WaitCursor hourglass;
            // Recorded before the child windows are closed, so the changed list remains even if
            // closing is refused or connecting fails. In the "Open" branch it is recorded only
            // after connecting.
            mru_->AddFile(key);
            mru_->SaveList();
            if (main)
                mru_->UpdateMenu(main->mnuMRUFiles, main->mnuDelete);
            LoadMRUList();
            if (main && !main->CloseChildWindows(true))
                return;
            QCoreApplication::processEvents();
            QString path = key;
            modMain::ConnectDB(path);
            if (!AppLog)
                return;
            OpenLayouts();
        }
    } catch (const zv::Error &e) {
        // Error 387 ends the click silently; other errors are logged.
        if (e.Number() == 387)
            return;
        LogToAppLog(capplog::Form, QStringLiteral("frmLogin"), QStringLiteral("lstFiles_Click"), e, true);
    }
}

void frmLogin::lstHelp_Click()
{
    QListWidgetItem *selected = lstHelp->currentItem();
    if (!selected)
        return;
    try {
        const QString key = selected->data(KeyRole).toString();
        // The keys are those given in Form_Load. "A" and "C" need the help object and do nothing
        // without it; "B" goes to the desktop instead.
        if (key == QLatin1String("A")) {
            if (AppHelp)
                AppHelp->HHDisplayContents(nullptr);
        } else if (key == QLatin1String("B")) {
            zv::ui::TellWhenNotOpened(zv::ui::OpenUrl(ProductPages::TutorialsPage()), ProductPages::TutorialsPage());
        } else if (key == QLatin1String("C")) {
            if (AppHelp)
                AppHelp->HHDisplayIndex(nullptr);
        }
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, QStringLiteral("frmLogin"), QStringLiteral("lstHelp_Click"), e, true);
    }
}

void frmLogin::chkShow_Click()
{
    // With a stored 1, Form_Load ticks the box and the signal arrives here; without this test the
    // message below would appear each time the screen opens.
    if (loading_)
        return;
    if (chkShow->isChecked()) {
        MessageText = QStringLiteral("To view this screen again select Show Welcome Screen from the help menu.");
        ShowMessage(MessageText, zv::ui::buttons::OK, zv::ui::icon::Information, QString(),
                    QStringLiteral("ShowActivate"));
        Settings().SaveSetting(QStringLiteral("settings"), QStringLiteral("ShowLogin"), QStringLiteral("1"));
    } else {
        Settings().SaveSetting(QStringLiteral("settings"), QStringLiteral("ShowLogin"), QStringLiteral("0"));
    }
}

void frmLogin::lblTell_Click()
{
    zv::ui::TellWhenNotOpened(zv::ui::OpenUrl(ProductPages::ReferFriendPage()), ProductPages::ReferFriendPage());
}

void frmLogin::btnClose_Click()
{
    Forms::Unload(this);
}

// Serves both lists and the two link labels. Focus changes are only observed and passed on, while
// an Enter that opens an entry and a click on a label are consumed.
bool frmLogin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lstFiles || watched == lstHelp) {
        auto *list = static_cast<QListWidget *>(watched);
        if (event->type() == QEvent::FocusIn && list->count() > 0) {
            // Tabbed into from before, its first entry; from after, its last.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::TabFocusReason)
                list->setCurrentRow(0);
            else if (reason == Qt::BacktabFocusReason)
                list->setCurrentRow(list->count() - 1);
        } else if (event->type() == QEvent::FocusOut) {
            // Left by Tab or a click: only the list with the focus shows an entry chosen.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // Other reasons, such as another window becoming active, keep the highlight, so it is
            // still there on return. Clearing the selection leaves the current item in place.
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason)
                list->clearSelection();
        } else if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Return and the keypad's Enter both count. The keypad modifier is masked out since
            // the keypad key carries it, while Ctrl or Shift with Enter is left to the list.
            // Auto-repeat is refused so that holding the key opens the entry once.
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !key->isAutoRepeat() &&
                list->currentItem()) {
                // Queued, as a click is: the entry may refill its own list.
                QMetaObject::invokeMethod(
                    this, [this, list] { list == lstFiles ? lstFiles_Click() : lstHelp_Click(); },
                    Qt::QueuedConnection);
                // Keeps the key from the list, which would otherwise handle Enter itself.
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    if ((watched == lblTell || watched == imgTell) && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        lblTell_Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
