/*
 * Shows web pages in a document window under a title strip, a toolbar and an address box. The
 * constructor builds only this surround; the first show event runs Form_Load, which makes the
 * browser view through a replaceable factory, lays it out and loads StartingAddress or the home
 * page. Toolbar, address box and favourites then act on that one view, and do nothing while it is
 * null. If the factory gives no view, the same address is opened on the desktop instead. The
 * window position is saved once, on closing or on destruction, whichever comes first.
 */
#include "shell/frmBrowser.h"

#include "common/Globals.h"
#include "common/Look.h"
#include "common/SettingsStore.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/modForms.h"
#include "common/modWindows.h"
#include "shell/ProductPages.h"
#include "ui/Desktop.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWebEngineHistory>
#include <QWebEngineView>

namespace {

constexpr int TwipsPerPixel = modWindows::TwipsPerPixel;
// Raised and caught inside Form_Load: this number selects the desktop fallback, while other errors
// go to the log.
constexpr long ComponentMissing = 372;

// The engine shares its GL contexts with the application; this must be set before the application
// object exists, which a static initialiser of the library does.
const bool kContextsShared = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// Kept in a function-local static, so it exists on first use whatever the order of static
// initialisation; the reference lets SetViewFactory replace it in place.
frmBrowser::ViewFactory &factory()
{
    static frmBrowser::ViewFactory f = [](QWidget *parent) { return new QWebEngineView(parent); };
    return f;
}

// fromUserInput adds a scheme to a bare host name, so typed text need not be a full URL. Text it
// cannot read gives an invalid URL.
QUrl toUrl(const QString &address)
{
    return QUrl::fromUserInput(address.trimmed());
}

} // namespace

// Hands back the factory in force until now, so that a caller can restore it afterwards. An empty
// function brings back the default engine.
frmBrowser::ViewFactory frmBrowser::SetViewFactory(ViewFactory f)
{
    ViewFactory previous = factory();
    factory() = f ? std::move(f) : [](QWidget *parent) { return new QWebEngineView(parent); };
    return previous;
}

QString frmBrowser::HomePage()
{
    return ProductPages::WebSite();
}

QString frmBrowser::SearchPage()
{
    return Settings().GetSetting(QStringLiteral("Config"), QStringLiteral("SearchURL"), HomePage());
}

frmBrowser::frmBrowser(QWidget *parent) : QWidget(parent)
{
    Q_UNUSED(kContextsShared);
    Forms::Enter(this, QStringLiteral("frmBrowser"));
    setWindowTitle(QStringLiteral("Web Browser"));
    setFont(Look::ProgramFont(8.25));

    TopBar = new ctlTopBar(this);
    TopBar->setObjectName(QStringLiteral("ctlTopBar"));
    TopBar->setCaption(QStringLiteral("Web Browser"));

    tbToolBar = new QToolBar(this);
    tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
    tbToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbToolBar->setIconSize(QSize(16, 16));
    struct Button {
        const char *key;
        QStyle::StandardPixmap icon;
    };
    // A null key stands for a separator. Each other key is caption, object name and the value
    // tbToolBar_ButtonClick compares, so a renamed key must be changed there too.
    const Button buttons[] = {{"Back", QStyle::SP_ArrowBack},   {"Forward", QStyle::SP_ArrowForward},
                              {nullptr, QStyle::SP_CustomBase}, {"Refresh", QStyle::SP_BrowserReload},
                              {"Home", QStyle::SP_DirHomeIcon}, {"Search", QStyle::SP_FileDialogContentsView},
                              {nullptr, QStyle::SP_CustomBase}, {"Stop", QStyle::SP_BrowserStop}};
    for (const Button &b : buttons) {
        if (!b.key) {
            tbToolBar->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(b.key);
        QAction *a = tbToolBar->addAction(style()->standardIcon(b.icon), key);
        a->setObjectName(key);
        // The key is captured by value because the loop variable is gone by the time the button is
        // clicked.
        connect(a, &QAction::triggered, this, [this, key] { tbToolBar_ButtonClick(key); });
    }
    mnuFavorites = new QMenu(this);
    mnuFavorites->setObjectName(QStringLiteral("mnuFavorites"));
    auto *favourites = new QToolButton(tbToolBar);
    favourites->setObjectName(QStringLiteral("Favorites"));
    favourites->setText(QStringLiteral("Favorites"));
    favourites->setToolButtonStyle(Qt::ToolButtonTextOnly);
    favourites->setMenu(mnuFavorites);
    favourites->setPopupMode(QToolButton::MenuButtonPopup);
    tbToolBar->addWidget(favourites);
    // An entry carries its address in its data.
    connect(mnuFavorites, &QMenu::triggered, this, [this](QAction *entry) {
        const QString address = entry->data().toString();
        Navigate(address);
        txtAddress->setText(address);
    });

    picAddress = new QWidget(this);
    picAddress->setObjectName(QStringLiteral("picAddress"));
    auto *lblAddress = new QLabel(QStringLiteral("&Address:"), picAddress);
    lblAddress->setObjectName(QStringLiteral("lblAddress"));
    lblAddress->move(45 / TwipsPerPixel, 60 / TwipsPerPixel);
    txtAddress = new QLineEdit(picAddress);
    txtAddress->setObjectName(QStringLiteral("txtAddress"));
    lblAddress->setBuddy(txtAddress);
    connect(txtAddress, &QLineEdit::returnPressed, this, [this] { Navigate(txtAddress->text()); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [] {
        if (!AppHelp)
            return;
        AppHelp->SetHHTopicID(48);
        AppHelp->SetHHWindow(QStringLiteral("Main"));
        AppHelp->HHDisplayTopicID(nullptr);
    });
    resize(12000 / TwipsPerPixel, 8350 / TwipsPerPixel);
    modWindows::Dock(this);
}

frmBrowser::~frmBrowser()
{
    // Covers a window destroyed without a close event; after a close, saved_ makes this a no-op.
    saveState();
}

void frmBrowser::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events repeat whenever the window is hidden and shown again. The flag is set before the
    // call, so a show event arriving during the load cannot start a second one.
    if (!loaded_) {
        loaded_ = true;
        Form_Load();
    }
}

void frmBrowser::Form_Load()
{
    // Counts the steps as they begin and goes into the log entry: a failure in StartupWindowpos is
    // logged with 1, one while laying out the window with 3.
    long line = 1;
    try {
        StartupWindowpos(this, false, true, true, true, true, 12000, 8350);
        line = 2;
        m_WebControl = factory()(this);
        if (!m_WebControl)
            zv::Raise(ComponentMissing, QStringLiteral("The web browser component could not be loaded."));
        m_WebControl->setObjectName(QStringLiteral("webctl"));
        // Runs after failed loads as well, and keeps the address box in step when a link or
        // redirect led elsewhere. Errors are caught here because an exception must not pass
        // through Qt's signal delivery.
        connect(m_WebControl, &QWebEngineView::loadFinished, this, [this](bool) {
            try {
                txtAddress->setText(m_WebControl->url().toString());
            } catch (const zv::Error &e) {
                LogToAppLog(capplog::Form, QStringLiteral("frmBrowser"), QStringLiteral("m_WebControl_ObjectEvent"), e);
            }
        });
        line = 3;
        // Earlier resize events placed only the other parts, as the view did not exist yet.
        Form_Resize();
        line = 4;
        // A child made after its parent's children were shown stays hidden until it is shown
        // itself.
        m_WebControl->show();
        line = 5;
        if (StartingAddress.isEmpty()) {
            m_WebControl->load(toUrl(HomePage()));
        } else {
            Navigate(StartingAddress);
            txtAddress->setText(StartingAddress);
        }
    } catch (const zv::Error &e) {
        if (e.Number() == ComponentMissing) {
            // The window stays open without a view, and this case is not logged.
            const QString address = StartingAddress.isEmpty() ? HomePage() : StartingAddress;
            zv::ui::TellWhenNotOpened(zv::ui::OpenUrl(address), address);
            return;
        }
        if (AppLog) {
            long number = e.Number();
            QString description = e.Description();
            bool show = true, send = true;
            AppLog->Log(capplog::Form, QStringLiteral("frmBrowser"), QStringLiteral("Form_Load"), number, description,
                        show, send, line);
        }
    }
}

void frmBrowser::Navigate(const QString &address)
{
    // Calls made before the first show are dropped; StartingAddress is the way to choose a page
    // that early.
    if (m_WebControl)
        m_WebControl->load(toUrl(address));
}

// Stacks title strip, toolbar and address strip from the top and gives the view what is left. It
// runs before the view exists too, hence the null test below.
void frmBrowser::Form_Resize()
{
    const int top = ctlTopBar::HeightTwips / TwipsPerPixel;
    const int bar = 570 / TwipsPerPixel, strip = 375 / TwipsPerPixel;
    TopBar->setGeometry(0, 0, width(), top);
    tbToolBar->setGeometry(0, top, width(), bar);
    picAddress->setGeometry(0, top + bar, width(), strip);
    // The first 750 twips belong to the label; in a window no wider than that the box keeps its
    // old size.
    const int boxWidth = width() - 750 / TwipsPerPixel;
    if (boxWidth > 0)
        txtAddress->setGeometry(750 / TwipsPerPixel, 30 / TwipsPerPixel, boxWidth, 315 / TwipsPerPixel);
    // A window too small for the browser leaves it where it was.
    const int height = this->height() - top - bar - strip;
    if (m_WebControl && height > 0)
        m_WebControl->setGeometry(0, top + bar + strip, width(), height);
}

void frmBrowser::tbToolBar_ButtonClick(const QString &key)
{
    if (!m_WebControl)
        return;
    if (key == QLatin1String("Back"))
        m_WebControl->back();
    else if (key == QLatin1String("Forward"))
        m_WebControl->forward();
    else if (key == QLatin1String("Refresh"))
        m_WebControl->reload();
    else if (key == QLatin1String("Home"))
        m_WebControl->load(toUrl(HomePage()));
    else if (key == QLatin1String("Search"))
        m_WebControl->load(toUrl(SearchPage()));
    else if (key == QLatin1String("Stop"))
        m_WebControl->stop();
}

void frmBrowser::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmBrowser::saveState()
{
    // A window that was never shown has not had its position restored, so saving it would
    // overwrite the stored one with the constructor's default size.
    if (saved_ || !loaded_)
        return;
    saved_ = true;
    StartupWindowpos(this, true, true, true, true, true, 12000, 8350);
}

void frmBrowser::closeEvent(QCloseEvent *event)
{
    saveState();
    QWidget::closeEvent(event);
}

// The entry point the program resolves when the browser window is first opened.
extern "C" Q_DECL_EXPORT QWidget *zvNewBrowserWindow()
{
    // C linkage keeps the function's name unmangled, which the lookup by name relies on; renaming
    // it would fail only at run time.
    return new frmBrowser();
}
