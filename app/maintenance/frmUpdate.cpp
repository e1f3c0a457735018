/*
 * Runs one window with two modes: fraUpdate compares the program's version with the one the web
 * site names, and fraError sends an error report. CheckForUpdate leaves its verdict in btnUpdate's
 * enabled state and the installer's name in exeName_, which btnUpdate_Click turns into an address
 * for the desktop browser. In the error mode btnCheck_Click runs the same check and moves to the
 * update mode if something newer is found, while btnSend_Click gathers the fields and sends them.
 * Both network calls go through maintenance::Fetch with the same timeoutMs_.
 */
#include "maintenance/frmUpdate.h"

#include "common/Globals.h"
#include "common/InternetState.h"
#include "common/Keybox.h"
#include "common/Look.h"
#include "common/Twips.h"
#include "common/WaitCursor.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmUpdateFace.h"
#include "common/modForms.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "maintenance/OnlineServices.h"
#include "runtime/Error.h"
#include "shell/ProductPages.h"
#include "ui/Desktop.h"
#include "ui/Ui.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// These members are checked by name against frmUpdateFace, so renaming one of them means changing
// its line here as well.
ZV_FACE_CHECK(frmUpdate, frmUpdateFace, CheckForUpdate);
ZV_FACE_CHECK(frmUpdate, frmUpdateFace, fraError);
ZV_FACE_CHECK(frmUpdate, frmUpdateFace, fraUpdate);
ZV_FACE_CHECK(frmUpdate, frmUpdateFace, txtError);
ZV_FACE_CHECK(frmUpdate, frmUpdateFace, lblVersion);
ZV_FACE_CHECK(frmUpdate, frmUpdateFace, lblSubject);

namespace {

const QString kModule = frmUpdateFace::Name;
// Both sizes are in twips. The constructor converts them to pixels for setFixedSize, but
// StartupWindowpos is given them unconverted.
constexpr long kWidth = 10245;
constexpr long kHeight = 5580;

// Captions that no code needs to find again pass a null name and get no object name.
QLabel *Label(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    return label;
}

QPushButton *Button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

void Tell(const QString &text, const QString &footer = QString())
{
    ShowMessage(text, zv::ui::buttons::OK, zv::ui::icon::Information, QString(), QString(), footer);
}

// The text sends the user to the buttons by their captions, so a new caption on btnCheck or
// btnSend needs a matching change here. The doubled line ends leave a blank line between
// paragraphs.
QString Explanation()
{
    // The two sentence breaks of the first item are a no-break space and a space.
    const QString gap = QStringLiteral("\u00a0 ");
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("An internal software error has occurred in Zorvane.") + crlf + crlf +
           QStringLiteral("You should take one of the following two actions:") + crlf + crlf +
           QStringLiteral("1. Check Software: Zorvane allows you to update your software via the Internet to ensure "
                          "you have the most recent version.") +
           gap +
           QStringLiteral("To make sure you have our most recent version, click on the Check for update button.") +
           gap +
           QStringLiteral("If you receive a message stating that your software is current, then press the Send "
                          "report button to send us the error information.") +
           crlf + crlf +
           QStringLiteral("2. Send Report: As a means of ensuring quality software, we would like you to send this "
                          "information to Zorvane technical support. No personal information is sent other than your "
                          "Name and Email address. Your Email address will allow us to contact you either for more "
                          "information or to send you information regarding the software error. Please fill out the "
                          "form below and press the Send report button.");
}

} // namespace

frmUpdate::frmUpdate(QWidget *parent) : QWidget(parent), timeoutMs_(maintenance::OnlineTimeoutMs)
{
    Forms::Enter(this, kModule);
    setWindowTitle(QStringLiteral("Check For Updates"));
    TopBar = new ctlTopBar(this);
    TopBar->setObjectName(QStringLiteral("ctlTopBar"));
    TopBar->setCaption(QStringLiteral("Check For Updates"));
    TopBar->setEnablePrint(false);
    TopBar->setEnableMenu(false);
    TopBar->setEnableDisplay(false);

    // The update mode.
    fraUpdate = new QWidget(this);
    fraUpdate->setObjectName(QStringLiteral("fraUpdate"));
    auto *news = new QGroupBox(QStringLiteral("Lastest News"), fraUpdate);
    news->setObjectName(QStringLiteral("fraNews"));
    auto *newsLayout = new QVBoxLayout(news);
    lblNews = Label(news, "lblNews");
    lblNews->setWordWrap(true);
    lblNews->setTextFormat(Qt::RichText);
    // With this off, QLabel emits linkActivated instead of opening the link itself, so the click
    // goes through OpenUrl and the user is told when the link could not be opened.
    lblNews->setOpenExternalLinks(false);
    connect(lblNews, &QLabel::linkActivated, this,
            [](const QString &link) { zv::ui::TellWhenNotOpened(zv::ui::OpenUrl(link), link); });
    newsLayout->addWidget(lblNews);
    newsLayout->addStretch(1);
    auto *updates = new QGroupBox(QStringLiteral("Updates"), fraUpdate);
    updates->setObjectName(QStringLiteral("fraUpdatetext"));
    auto *grid = new QGridLayout(updates);
    lblUpdate = Label(updates, "lblUpdate");
    lblYourVersion = Label(updates, "lblYourVersion");
    lblYesNo = Label(updates, "lblYesNo", QStringLiteral("Checking..."));
    lblYesNo->setFont(Look::ProgramFont(8, true));
    lblYesNo->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0)"));
    lblYesNo->setWordWrap(true);
    StatusLabel = Label(updates, "StatusLabel");
    SourceLabel = Label(updates, "SourceLabel");
    SourceLabel->setWordWrap(true);
    lblBytesRead = Label(updates, "lblBytesRead");
    lblError = Label(updates, "lblError");
    lblError->setFont(Look::ProgramFont(8, true));
    lblError->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0)"));
    grid->addWidget(Label(updates, nullptr, QStringLiteral("Latest version")), 0, 0);
    grid->addWidget(Label(updates, nullptr, QStringLiteral("Current version")), 0, 1);
    grid->addWidget(lblUpdate, 1, 0);
    grid->addWidget(lblYourVersion, 1, 1);
    grid->addWidget(lblYesNo, 2, 0, 1, 2);
    grid->addWidget(Label(updates, nullptr, QStringLiteral("Status :")), 3, 0);
    grid->addWidget(StatusLabel, 3, 1);
    grid->addWidget(Label(updates, nullptr, QStringLiteral("Location :")), 4, 0);
    grid->addWidget(SourceLabel, 4, 1);
    grid->addWidget(Label(updates, nullptr, QStringLiteral("Bytes read :")), 5, 0);
    grid->addWidget(lblBytesRead, 5, 1);
    grid->addWidget(lblError, 6, 0, 1, 2);
    // Row 7 holds nothing and takes up the spare height, which keeps rows 0 to 6 together at the
    // top of the group.
    grid->setRowStretch(7, 1);
    progressbar = new QProgressBar(fraUpdate);
    progressbar->setObjectName(QStringLiteral("progressbar"));
    progressbar->setValue(0);
    btnUpdate = Button(fraUpdate, "btnUpdate", QStringLiteral("Get &Update"));
    // CheckForUpdate alone enables this button, after it has found a newer version and the
    // installer name that goes with it.
    btnUpdate->setEnabled(false);
    btnCancel[0] = Button(fraUpdate, "btnCancel_0", QStringLiteral("&Cancel"));
    auto *top = new QHBoxLayout;
    // The stretch factors 2 and 1 give the news about two thirds of the width and the version
    // details one third.
    top->addWidget(news, 2);
    top->addWidget(updates, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(progressbar, 1);
    bottom->addWidget(btnUpdate);
    bottom->addWidget(btnCancel[0]);
    auto *updateLayout = new QVBoxLayout(fraUpdate);
    updateLayout->setContentsMargins(0, 0, 0, 0);
    updateLayout->addLayout(top, 1);
    updateLayout->addLayout(bottom);

    // The error mode.
    fraError = new QWidget(this);
    fraError->setObjectName(QStringLiteral("fraError"));
    txtErrorMSG = new QPlainTextEdit(fraError);
    txtErrorMSG->setObjectName(QStringLiteral("txtErrorMSG"));
    txtErrorMSG->setReadOnly(true);
    // Makes the three entry fields alike, each owned by fraError.
    auto box = [this](const char *name) {
        auto *k = new Keybox(fraError);
        k->setObjectName(QString::fromLatin1(name));
        return k;
    };
    txtFirstname = box("txtFirstname");
    txtLastName = box("txtLastName");
    txtEmail = box("txtEmail");
    btnCheck = Button(fraError, "btnCheck", QStringLiteral("Check for Update"));
    btnSend = Button(fraError, "btnSend", QStringLiteral("Send Report"));
    btnCancel[1] = Button(fraError, "btnCancel_1", QStringLiteral("&Cancel"));
    txtError = new QPlainTextEdit(fraError);
    txtError->setObjectName(QStringLiteral("txtError"));
    // Tab moves on to the next control here instead of being typed into the report, as
    // QPlainTextEdit would otherwise do.
    txtError->setTabChangesFocus(true);
    // These two labels are never seen and stand in no layout. They carry the version and subject
    // that btnSend_Click copies into the report.
    lblVersion = Label(this, "lblVersion");
    lblSubject = Label(this, "lblSubject");
    lblVersion->hide();
    lblSubject->hide();
    auto *form = new QGridLayout(fraError);
    form->setContentsMargins(0, 0, 0, 0);
    form->addWidget(Label(fraError, nullptr, QStringLiteral("Please follow the steps below")), 0, 0, 1, 4);
    form->addWidget(txtErrorMSG, 1, 0, 1, 4);
    form->addWidget(Label(fraError, nullptr, QStringLiteral("First Name")), 2, 0);
    form->addWidget(txtFirstname, 2, 1);
    form->addWidget(Label(fraError, nullptr, QStringLiteral("Last Name")), 2, 2);
    form->addWidget(txtLastName, 2, 3);
    form->addWidget(Label(fraError, nullptr, QStringLiteral("Email")), 3, 0);
    form->addWidget(txtEmail, 3, 1, 1, 3);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(btnCheck);
    actions->addWidget(btnSend);
    actions->addWidget(btnCancel[1]);
    form->addLayout(actions, 4, 0, 1, 4);
    form->addWidget(
        Label(fraError, nullptr,
              QStringLiteral("Error Message: This is the information that will be sent to our technical staff")),
        5, 0, 1, 4);
    form->addWidget(txtError, 6, 0, 1, 4);
    // Only rows 1 and 6, the explanation and the error text, grow with the window, sharing the
    // spare height 2 to 3.
    form->setRowStretch(1, 2);
    form->setRowStretch(6, 3);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    // The window starts in the update mode. Both modes sit in the same body layout, where a hidden
    // widget takes no room, so showing one and hiding the other is enough to switch.
    fraError->hide();

    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 6, 8, 8);
    body->addWidget(fraUpdate);
    body->addWidget(fraError);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(TopBar);
    outer->addLayout(body, 1);

    connect(btnUpdate, &QPushButton::clicked, this, [this] { btnUpdate_Click(); });
    connect(btnCheck, &QPushButton::clicked, this, [this] { btnCheck_Click(); });
    connect(btnSend, &QPushButton::clicked, this, [this] { btnSend_Click(); });
    // Each mode has its own Cancel button. The index is captured by value because i is gone by the
    // time of a click.
    for (int i = 0; i < 2; ++i)
        connect(btnCancel[i], &QPushButton::clicked, this, [this, i] { btnCancel_Click(i); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [] {
        if (!AppHelp)
            return;
        AppHelp->SetHHTopicID(69);
        AppHelp->SetHHWindow(QStringLiteral("Main"));
        AppHelp->HHDisplayTopicID(nullptr);
    });

    setFixedSize(Twips::ToPixels(kWidth), Twips::ToPixels(kHeight));
    modWindows::Dock(this, Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Comes last because Form_Load uses progressbar and txtErrorMSG, which must exist by then. No
    // update check is started here; that waits for a call to CheckForUpdate.
    Form_Load();
}

frmUpdate::~frmUpdate()
{
    Form_Unload();
}

// The wait cursor lasts until the method returns. If StartupWindowpos throws, the error is logged
// and the explanation is not filled in, since that step follows it in the same try.
void frmUpdate::Form_Load()
{
    modWindows::WaitCursor hourglass;
    try {
        StartupWindowpos(this, false, false, false, true, true, kWidth, kHeight);
        progressbar->setValue(0);
        txtErrorMSG->setPlainText(Explanation());
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Form_Load"), e);
    }
}

void frmUpdate::CheckForUpdate()
{
    // Cleared before anything can fail, so that no early return or error leaves the button enabled
    // by a previous check.
    btnUpdate->setEnabled(false);
    try {
        if (!GetInternetConnectedState()) {
            lblYesNo->setText(QStringLiteral("No Connection."));
            return;
        }
        const QString base = ProductPages::WebSite();
        const QString newsPage = maintenance::NewsPageAddress(base);
        SourceLabel->setText(base);
        // The address is escaped because the label shows rich text, where a character such as &
        // has a meaning of its own. One arg call fills both %1 marks, the link target and the text
        // shown.
        lblNews->setText(
            QStringLiteral("The latest news about Zorvane is on <a href=\"%1\">%1</a>.").arg(newsPage.toHtmlEscaped()));
        // The program hosts no web page here: the news opens in the desktop browser when the user looks.
        if (fraUpdate->isVisibleTo(this))
            zv::ui::OpenUrl(newsPage);
        // Lets the labels set above be painted before Fetch makes the user wait.
        QCoreApplication::processEvents();
        const maintenance::Fetched page = maintenance::Fetch(maintenance::VersionPageAddress(base), timeoutMs_);
        // Only an unreachable server ends the check here. After any other result the body is still
        // read, and a page without a usable row simply sets neither the version nor the installer
        // name.
        if (page.error == maintenance::ServerUnreachable) {
            lblYesNo->setText(QStringLiteral("No connection to update server."));
            const QString support = App::SupportEmail();
            Tell(QStringLiteral("There was a problem connecting to the update server.\r\nPlease check your internet "
                                "connection or try again later.If the problem persists contact ") +
                     support + QStringLiteral(" for assistance."),
                 support);
            return;
        }
        if (const auto row = maintenance::ReadVersionPage(page.body)) {
            lblUpdate->setText(row->version);
            exeName_ = row->exeName;
        }
        lblYourVersion->setText(App::Version());
        // Tested before the comparison, so IsNewerVersion is never given an empty latest version.
        // The server's version goes first in that call and the program's own second; swapping them
        // would turn the answer round.
        if (lblUpdate->text().isEmpty()) {
            lblYesNo->setText(QStringLiteral("No Connection."));
        } else if (maintenance::IsNewerVersion(lblUpdate->text(), lblYourVersion->text())) {
            lblYesNo->setText(QStringLiteral("Update Available for download."));
            btnUpdate->setEnabled(true);
        } else {
            lblYesNo->setText(QStringLiteral("No updates are currently available to download."));
        }
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("CheckForUpdate"), e);
    }
}

// Relies on exeName_ from an earlier CheckForUpdate, which is why the button is disabled until
// then.
void frmUpdate::btnUpdate_Click()
{
    // Nothing downloaded is run: the installer's page opens in the desktop browser, the program goes on.
    const std::optional<QString> address = maintenance::InstallerAddress(ProductPages::WebSite(), exeName_);
    if (!address) {
        StatusLabel->setText(QString());
        // The name comes from the server's page and may be of any length, so the message shows at
        // most its first 80 characters: a name of 200 loses the last 120.
        Tell(QStringLiteral("The update server named an installer that cannot be used: \"") + exeName_.left(80) +
             QStringLiteral("\". Please go to the Zorvane website to do a manual update."));
        return;
    }
    StatusLabel->setText(QStringLiteral("Opening the download in your web browser"));
    zv::ui::TellWhenNotOpened(zv::ui::OpenUrl(*address), *address);
}

// CheckForUpdate returns nothing, so the outcome is read from btnUpdate. Hiding fraUpdate does not
// affect isEnabled, which makes this work in the error mode too.
void frmUpdate::btnCheck_Click()
{
    {
        modWindows::WaitCursor hourglass;
        CheckForUpdate();
    }
    if (btnUpdate->isEnabled()) {
        Tell(QStringLiteral("There are updates available for Zorvane.\r\n\r\nPlease download and install the updates "
                            "before sending this error report. If the problem is still present after you complete "
                            "the updates press the send report button to inform our technical staff of the "
                            "problem."));
        // The update mode is shown before btnUpdate_Click runs, so that the status it writes to
        // StatusLabel can be seen.
        fraError->hide();
        fraUpdate->show();
        setWindowTitle(QStringLiteral("Check for update"));
        btnUpdate_Click();
        return;
    }
    Tell(QStringLiteral("There are no updates available. Please send this error report to our technical staff for "
                        "further assistance."));
}

void frmUpdate::btnSend_Click()
{
    maintenance::ErrorReport report;
    // toPlainText separates lines with a single \n, and the report uses \r\n: "a\nb", three
    // characters, becomes "a\r\nb", four.
    report.text = txtError->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // An empty email only raises a question. Yes goes back to the form with nothing sent, No goes
    // on with the email left empty, and a filled field skips the question altogether.
    if (txtEmail->text().isEmpty() &&
        ShowMessage(QStringLiteral("If you would like further assistance with this error is it recommend that you "
                                   "supply your email address so we can contact you. Select yes to enter your email "
                                   "address or no to submit the report anonymously."),
                    zv::ui::buttons::YesNo, zv::ui::icon::Information) == zv::ui::result::Yes)
        return;
    // Gives the closed question box a chance to disappear from the screen before the request holds
    // up the window.
    QCoreApplication::processEvents();
    report.firstName = txtFirstname->text();
    report.lastName = txtLastName->text();
    report.version = lblVersion->text();
    report.email = txtEmail->text();
    report.subject = lblSubject->text();
    // Declared outside the block so that the result outlives the wait cursor, which must be gone
    // before the messages below.
    maintenance::Fetched sent;
    {
        modWindows::WaitCursor hourglass;
        sent = maintenance::Fetch(maintenance::ErrorReportAddress(ProductPages::WebSite(), report), timeoutMs_);
    }
    // Fetch uses the same error number for a refusal and for a missing connection, so the opening
    // words of why tell them apart. This test has to stand before the general one, and it depends
    // on that wording: if the phrase changed, a refusal would be told as a connection problem.
    if (sent.error == maintenance::ServerUnreachable && sent.why.startsWith(QLatin1String("the site answered"))) {
        // The page was reached but refused the report.
        LogToAppLog(capplog::Form, kModule, QStringLiteral("btnSend_Click"), zv::Error(sent.error, sent.why));
        return;
    }
    if (sent.error != 0) {
        Tell(QStringLiteral("There was an error connecting to the server. Please check your interent connection and "
                            "try agian."));
        return;
    }
    Tell(QStringLiteral("Your support issue has been sent to our technical staff. We will contact you shortly to "
                        "assist further with this problem.\r\n\r\nZorvane Software Support"));
    // Only a report that was sent closes the window. After a failure it stays open with all fields
    // filled in, ready for another try.
    Forms::Unload(this);
}

// Both Cancel buttons do the same, so the index makes no difference. Form_Unload is not called
// here but is left to closeEvent or the destructor.
void frmUpdate::btnCancel_Click(int Index)
{
    Q_UNUSED(Index);
    Forms::Unload(this);
}

// Reached from closeEvent and again from the destructor, so the flag lets only the first call
// through to StartupWindowpos.
void frmUpdate::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    StartupWindowpos(this, true, false, false, true, true, kWidth, kHeight);
}

void frmUpdate::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    QWidget::closeEvent(event);
    // A refused close must not unload the window, and one already marked zvUnloaded must not be
    // unloaded a second time.
    if (event->isAccepted() && !property("zvUnloaded").toBool())
        Forms::Unload(this);
}
