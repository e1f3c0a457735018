/*
 * Builds the main menu panel and opens the program's windows from it. The kGroups table is turned
 * by Form_Load into groups and items of an explorer bar, followed by an optional group of links
 * taken from the settings. A click on an item hands its key to menuBar_ButtonClick, which brings
 * an open window forward, loads a closed one or opens a web address. The key strings tie table,
 * dispatch and stored settings together and must agree. Window position and group states are
 * restored on loading and saved once, on closing or destruction.
 */
#include "shell/frmMenu.h"

#include "common/Globals.h"
#include "common/Look.h"
#include "common/SettingsStore.h"
#include "common/capplog.h"
#include "common/faces/frmRulesFace.h"
#include "common/faces/frmSystemsFace.h"
#include "common/modForms.h"
#include "common/modWindows.h"
#include "controls/explorerbar/ExplorerBar.h"
#include "controls/imagelist/ImageList.h"
#include "shell/ProductPages.h"
#include "shell/frmMenuFace.h"
#include "ui/Desktop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QUrl>

namespace {

constexpr int Tw = modWindows::TwipsPerPixel;

const QPair<QString, QSize> chartPicture{QStringLiteral("menu-chart.svg"), QSize(85, 75)};
const QPair<QString, QSize> itemPicture{QStringLiteral("menu-item.svg"), QSize(16, 16)};
constexpr QSize titleIconSize(32, 32);
// The order matters: a group's icon number in kGroups is an index into this list.
constexpr const char *titleIcons[] = {"menu-trading.svg", "menu-portfolio.svg", "menu-diary.svg",
                                      "menu-calculators.svg"};

QString settings()
{
    return QStringLiteral("Settings");
}

// Gives the colour as one number with red in the lowest byte, then green, then blue: red 255,
// green 128, blue 0 becomes 255 + 256 * 128 = 33023.
long systemColour(QPalette::ColorRole role, QPalette::ColorGroup group = QPalette::Active)
{
    QColor c = QApplication::palette().color(group, role);
    if (c.alpha() < 255) {
        // A colour number has no transparency: take the colour as it shows over the window background, not its
        // opaque base (a half-transparent black would turn into black).
        const QColor under = QApplication::palette().color(group, QPalette::Window);
        // Each channel is mixed by its alpha: black at half strength over white gives 0 * 0.5 + 1
        // * 0.5 = 0.5, a middle grey.
        const double a = c.alphaF();
        c = QColor::fromRgbF(float(c.redF() * a + under.redF() * (1 - a)),
                             float(c.greenF() * a + under.greenF() * (1 - a)),
                             float(c.blueF() * a + under.blueF() * (1 - a)));
    }
    return c.red() + 256L * c.green() + 65536L * c.blue();
}

struct ItemDef {
    const char *key, *caption, *description;
};
// An initializer_list only refers to its items. They last as long as kGroups because they are
// written in place in its initialiser; assigning a temporary list to such a field would leave it
// dangling.
struct GroupDef {
    const char *key, *caption;
    int icon;
    std::initializer_list<ItemDef> items;
};

// A group's key is also the name under which its state is stored, so changing one loses the user's
// saved state. An item's key needs a branch in menuBar_ButtonClick, or a click on it merely brings
// the menu forward. The texts are read as Latin-1 and must keep to that set.
const GroupDef kGroups[] = {
    {"1I",
     " &Trading",
     0,
     {{"T1", "Enter Trade", "Enter a trade into your portfolio"},
      {"T6", "Multiple Leg Trade", "Enter an trade which consists of multiple legs. E.g. Credit Spread"},
      {"T2", "View Trades", "View trades that you have previously entered."},
      {"T5", "Watch List", "Keep track of companies that you have been watching for possible trades."}}},
    {"2I",
     " &Portfolio",
     1,
     {{"A1", "Performance Graphs", "View graphs of your trading performance."},
      {"A3", "Banking", "View your bank account and enter trading related expenses."},
      {"A4", "Reports", "View your performance in various reports."},
      {"A5", "Web Browser", "Go to your internet home page."}}},
    {"3I",
     " &Diary && Trading Systems",
     2,
     {{"D1", "Search Your Trading Notes", "Locate notes that you have made about previous trades."},
      {"D2", "Trading Systems", "Add and edit trading systems."}}},
    {"4I",
     " &Calculators",
     3,
     {{"C1", "Position Size Calculator", "Calculate the position size for your trade."},
      {"C2", "Covered Calls", "Calculate the possible ROI for a covered call."},
      {"C5", "Option Pricing", "Find the theoretical price of an option."}}},
};

const QString kMenuRoutine = QStringLiteral("menuBar_ButtonClick");

// Can give null; bringToFront and showInFront accept that, so most callers pass the result
// straight on.
QWidget *loadFor(const QString &name)
{
    return Forms::LoadFormFor(name, QStringLiteral("frmMenu"), kMenuRoutine);
}

void bringToFront(QWidget *w)
{
    if (!w)
        return;
    QWidget *frame = modWindows::PlacementFrame(w);
    frame->raise();
    // Raising changes only the stacking order; inside an MDI area the subwindow must also be made
    // the active one. A subwindow that belongs to no area is just raised.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(frame))
        if (sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
}

void showInFront(QWidget *w)
{
    if (!w)
        return;
    // Shown first, so that the window has its place on screen before its frame is raised and
    // activated.
    modWindows::ShowWindow(w);
    bringToFront(w);
}

// The focus goes to one of the window's controls, so that it shows where the keys go.
void giveFocus(QWidget *w)
{
    modWindows::GiveFocusInside(w);
}

// Loads (or finds) the window, lets pending messages run, shows it in front with the focus.
QWidget *openFresh(const QString &name, bool yield, bool focus)
{
    QWidget *w = loadFor(name);
    if (!w)
        return nullptr;
    if (yield)
        QCoreApplication::processEvents();
    showInFront(w);
    if (focus)
        giveFocus(w);
    return w;
}

// The usual case: an open window comes to the front, a closed one is opened.
void frontOrOpen(const QString &name, bool yield, bool focus)
{
    // LoadedForm is the window this check has just found, so no other lookup may come between the
    // two. The yield and focus flags apply only to a window that has to be opened; one already
    // open is simply brought forward.
    if (IsFormLoaded(name))
        bringToFront(LoadedForm);
    else
        openFresh(name, yield, focus);
}

} // namespace

frmMenu::frmMenu(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, frmMenuFace::Name);
    setWindowTitle(QStringLiteral("Main Menu"));
    resize(4830 / Tw, 8760 / Tw);
    modWindows::Dock(this, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    modWindows::SetDockedPanel(this);

    picBar = new QWidget(this);
    picBar->setObjectName(QStringLiteral("picBar"));
    picBar->setAutoFillBackground(true);
    QPalette barPalette = picBar->palette();
    barPalette.setColor(QPalette::Window, barPalette.color(QPalette::Light));
    picBar->setPalette(barPalette);
    lblDock = new QLabel(QStringLiteral("Dock menu"), picBar);
    lblDock->setObjectName(QStringLiteral("lblDock"));
    lblDock->setFont(Look::ProgramFont(8.25, true));
    QPalette dockPalette = lblDock->palette();
    dockPalette.setColor(QPalette::WindowText, dockPalette.color(QPalette::Inactive, QPalette::PlaceholderText));
    lblDock->setPalette(dockPalette);
    lblDock->move(30 / Tw, 30 / Tw);
    lblDock->setCursor(Qt::PointingHandCursor);
    // The label has no click signal; eventFilter calls lblDock_Click when the left button is
    // released on it.
    lblDock->installEventFilter(this);

    // Never shown: the hidden label just holds the chart picture until Form_Load gives it to the
    // first group.
    picRes = new QLabel(this);
    picRes->setObjectName(QStringLiteral("picRes"));
    picRes->setPixmap(Look::Picture(chartPicture.first, chartPicture.second));
    picRes->hide();

    imList32 = new zv::controls::ImageList(this);
    imList32->setObjectName(QStringLiteral("imList32"));
    imList32->Add(Look::Picture(itemPicture.first, itemPicture.second));
    ilsTitleIcons = new zv::controls::ImageList(this);
    ilsTitleIcons->setObjectName(QStringLiteral("ilsTitleIcons"));
    // Set before the first picture is added. The icons then go in by the order of titleIcons, so
    // icon number 2 in kGroups is menu-diary.svg.
    ilsTitleIcons->SetImageSize(titleIconSize);
    for (const char *name : titleIcons)
        ilsTitleIcons->Add(Look::Picture(QLatin1String(name), titleIconSize));

    ctlExplorerBar = new zv::controls::ExplorerBar(this);
    ctlExplorerBar->setObjectName(QStringLiteral("ctlExplorerBar"));
    // A click on the menu then does not take the keyboard focus away from the window it opens.
    ctlExplorerBar->setFocusPolicy(Qt::NoFocus);
    QPalette desk = ctlExplorerBar->palette();
    desk.setColor(QPalette::Window, desk.color(QPalette::Dark));
    desk.setColor(QPalette::Base, desk.color(QPalette::Dark));
    ctlExplorerBar->setPalette(desk);
    connect(ctlExplorerBar, &zv::controls::ExplorerBar::ItemClick, this,
            [this](zv::controls::ExplorerItem *item) { menuBar_ButtonClick(item->Key()); });

    // Comes last, since it needs the image lists, the hidden picture and the bar made above.
    Form_Load();
}

frmMenu::~frmMenu()
{
    // Child widgets are deleted only after this body, in the base class destructor, so the bar can
    // still be asked for its group states.
    saveState();
}

// Accepts mail addresses with a recipient part and web addresses with a host. Strict parsing
// refuses malformed text instead of repairing it, and a bare host name fails because it has no
// scheme. Other schemes, such as file, are refused as well.
bool frmMenu::IsOpenableLink(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

// Shares names and sizes with the constructor, so that pictures drawn ahead match those requested
// there.
QList<QPair<QString, QSize>> frmMenu::Pictures()
{
    QList<QPair<QString, QSize>> pictures{chartPicture, itemPicture};
    for (const char *name : titleIcons)
        pictures.append({QLatin1String(name), titleIconSize});
    return pictures;
}

void frmMenu::Form_Load()
{
    try {
        // The area is measured in pixels but the call below takes twips. If there is no area yet,
        // the height is 0 and the design height of 8760 is used.
        const int innerHeight = modWindows::DocumentAreaSize().height() * Tw;
        StartupWindowpos(this, false, true, true, true, true, DockWidth, innerHeight > 0 ? innerHeight : 8760);

        // Painting is held back while the groups are added and turned on again on both ways out;
        // missing it on the error path would leave the bar frozen.
        ctlExplorerBar->SetRedraw(false);
        ctlExplorerBar->SetItemImageList(imList32);
        ctlExplorerBar->SetTitleImageList(ilsTitleIcons);
        const long light = systemColour(QPalette::PlaceholderText, QPalette::Inactive);
        const long dark = systemColour(QPalette::HighlightedText);
        for (const GroupDef &g : kGroups) {
            const QString key = QString::fromLatin1(g.key);
            zv::controls::ExplorerGroup *group = ctlExplorerBar->AddGroup(key, QString::fromLatin1(g.caption));
            group->SetTitleColors(light, dark);
            group->SetIconIndex(g.icon);
            // A state that is not a number stops the load (error 13).
            group->SetState(zv::CLng(zv::Variant(Settings().GetSetting(settings(), key, QStringLiteral("1")))));
            for (const ItemDef &i : g.items) {
                zv::controls::ExplorerItem *item =
                    group->AddItem(QString::fromLatin1(i.key), QString::fromLatin1(i.caption), 0);
                item->SetDescription(QString::fromLatin1(i.description));
            }
            // Only the trading group carries the chart picture.
            if (key == QLatin1String("1I"))
                group->SetPicture(picRes->pixmap());
        }
        // The links group exists only if the first link has a caption; the second is looked up
        // inside that test, so it never appears alone.
        const QString link1 = Settings().GetSetting(QStringLiteral("InfoBar"), QStringLiteral("Link1"));
        if (!link1.isEmpty()) {
            zv::controls::ExplorerGroup *info =
                ctlExplorerBar->AddGroup(QStringLiteral("5I"), QStringLiteral(" &Trading Information"));
            info->SetState(
                zv::CLng(zv::Variant(Settings().GetSetting(settings(), QStringLiteral("5I"), QStringLiteral("1")))));
            info->AddItem(QStringLiteral("INFO1"), link1, 0);
            const QString link2 = Settings().GetSetting(QStringLiteral("InfoBar"), QStringLiteral("Link2"));
            if (!link2.isEmpty())
                info->AddItem(QStringLiteral("INFO2"), link2, 0);
        }
        ctlExplorerBar->SetRedraw(true);
    } catch (const zv::Error &e) {
        ctlExplorerBar->SetRedraw(true);
        LogToAppLog(capplog::Form, QStringLiteral("frmMenu"), QStringLiteral("Form_Load"), e, true);
    }
    // Outside the try block, so the panel is laid out even when loading stopped part way.
    Form_Resize();
}

void frmMenu::Form_Resize()
{
    const int strip = 300 / Tw;
    picBar->setGeometry(0, 0, width(), strip);
    // In a window no taller than the strip the bar keeps its last geometry rather than getting a
    // zero or negative height.
    if (height() > strip)
        ctlExplorerBar->setGeometry(0, strip, width(), height() - strip);
}

void frmMenu::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

bool frmMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblDock && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        lblDock_Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmMenu::lblDock_Click()
{
    // Puts the panel back at the top left with its standard width and the full height of the
    // document area. If that area has no height, the frame keeps its own. DockWidth is in twips,
    // the frame in pixels.
    const QSize inner = modWindows::DocumentAreaSize();
    QWidget *frame = modWindows::PlacementFrame(this);
    frame->setGeometry(0, 0, DockWidth / Tw, inner.height() > 0 ? inner.height() : frame->height());
}

void frmMenu::menuBar_ButtonClick(const QString &key)
{
    // Done before anything is opened, so that the chosen window ends up in front of the menu and
    // not behind it.
    bringToFront(this);
    try {
        if (key == QLatin1String("T1")) {
            // With rules enforced, the rules window is shown modally in place of the trade window,
            // which this click then does not open.
            if (Enforce_rules) {
                if (QWidget *rules = loadFor(frmViewRulesFace::Name))
                    Forms::ShowModal(rules);
            } else {
                frontOrOpen(QStringLiteral("frmTrade"), true, true);
            }
        } else if (key == QLatin1String("T6")) {
            frontOrOpen(QStringLiteral("frmWriteOption"), true, true);
        } else if (key == QLatin1String("T2")) {
            frontOrOpen(QStringLiteral("frmViewTrade"), false, true);
        } else if (key == QLatin1String("T5")) {
            showInFront(loadFor(QStringLiteral("frmWatchList")));
        } else if (key == QLatin1String("C1")) {
            // This key and C2 ask for a new window on each click, so several calculations can
            // stand side by side; the other windows are reused when already open.
            showInFront(Forms::NewFormFor(QStringLiteral("frmCalculator"), QStringLiteral("frmMenu"), kMenuRoutine));
        } else if (key == QLatin1String("C2")) {
            showInFront(Forms::NewFormFor(QStringLiteral("frmCoveredcall"), QStringLiteral("frmMenu"), kMenuRoutine));
        } else if (key == QLatin1String("C5")) {
            if (IsFormLoaded(QStringLiteral("frmOptionPrice")))
                showInFront(LoadedForm);
            else
                modWindows::ShowWindow(loadFor(QStringLiteral("frmOptionPrice")));
        } else if (key == QLatin1String("D1")) {
            frontOrOpen(QStringLiteral("frmFindNotes"), false, true);
        } else if (key == QLatin1String("D2")) {
            if (IsFormLoaded(frmSystemsFace::Name)) {
                QCoreApplication::processEvents();
                showInFront(LoadedForm);
            } else {
                openFresh(frmSystemsFace::Name, false, false);
            }
        } else if (key == QLatin1String("A1")) {
            frontOrOpen(QStringLiteral("frmCharts"), false, true);
        } else if (key == QLatin1String("A3")) {
            frontOrOpen(QStringLiteral("frmBanking"), false, true);
        } else if (key == QLatin1String("A4")) {
            frontOrOpen(QStringLiteral("frmReports"), false, false);
        } else if (key == QLatin1String("A5")) {
            zv::ui::TellWhenNotOpened(zv::ui::OpenUrl(ProductPages::WebSite()), ProductPages::WebSite());
        } else if (key == QLatin1String("INFO1") || key == QLatin1String("INFO2")) {
            const QString name =
                key == QLatin1String("INFO1") ? QStringLiteral("Link1URL") : QStringLiteral("Link2URL");
            // The address comes from outside the program: only a web or mail address is opened.
            const QString address = Settings().GetSetting(QStringLiteral("InfoBar"), name);
            // An address that fails the test is ignored without a message. It is trimmed and
            // parsed here exactly as in IsOpenableLink, so what was checked is what gets opened.
            if (IsOpenableLink(address))
                zv::ui::TellWhenNotOpened(zv::ui::OpenUrl(QUrl(address.trimmed(), QUrl::StrictMode)),
                                          address.trimmed());
        }
    } catch (const zv::Error &e) {
        // Errors 364 and 400 end the click silently; others are logged.
        if (e.Number() == 364 || e.Number() == 400)
            return;
        LogToAppLog(capplog::Form, QStringLiteral("frmMenu"), QStringLiteral("menuBar_ButtonClick"), e, true);
    }
}

void frmMenu::saveState()
{
    // Closing and then destroying the window both lead here; the flag keeps the second call from
    // writing again.
    if (saved_)
        return;
    saved_ = true;
    StartupWindowpos(this, true, true, true, true, true, DockWidth, 8760);
    // Goes through the groups actually present: the state of "5I" is written only if the links
    // group was made, and after a load that stopped early the settings of the groups not reached
    // stay as they were. The number written is what Form_Load reads back.
    for (int i = 0; i < ctlExplorerBar->GroupCount(); ++i) {
        zv::controls::ExplorerGroup *group = ctlExplorerBar->Group(i);
        Settings().SaveSetting(settings(), group->Key(), QString::number(group->State()));
    }
}

void frmMenu::closeEvent(QCloseEvent *event)
{
    saveState();
    QWidget::closeEvent(event);
}
