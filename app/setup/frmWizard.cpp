/*
 * Shows four step buttons beside an explanation and opens the window that belongs to the clicked
 * step. The constructor builds the layout, docks the window, places it at the right of the
 * document area and shows it, so its creator need not show it. The text follows the mouse by two
 * paths: eventFilter sees the buttons' events and shows the step's text, and mouseMoveEvent brings
 * back the introduction when the mouse moves over the wizard's own surface. No progress is kept,
 * so the steps can be taken in any order.
 */
#include "setup/frmWizard.h"

#include "common/Globals.h"
#include "common/Look.h"
#include "common/capplog.h"
#include "common/faces/frmBankingFace.h"
#include "common/faces/frmSetupFace.h"
#include "common/faces/frmWizardFace.h"
#include "common/modForms.h"
#include "common/modWindows.h"
#include "runtime/Error.h"
#include "setup/EditorSupport.h"
#include "trade_entry/frmTradeFace.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kModule = frmWizardFace::Name;
constexpr long kWidth = 6735;
constexpr long kHeight = 4965;
constexpr long kTop = 85;

// Loads the named window and brings it to the front, passing on the caller's routine name with the
// module name. The result is null when no window was loaded, so a caller must test it before use.
QWidget *LoadAndFront(const QString &name, const char *routine)
{
    QWidget *w = Forms::LoadFormFor(name, kModule, QString::fromLatin1(routine));
    if (w)
        modWindows::ShowInFront(w);
    return w;
}

} // namespace

QString frmWizard::IntroText()
{
    return QStringLiteral("If this is the first time you have run Zorvane you can use this setup wizard to setup the "
                          "most common functions of Zorvane.\r\n\r\nSelect a step to begin Zorvane setup");
}

// Steps count from 1 while btnStep counts from 0, so eventFilter adds one. A number outside 1 to 4
// gives an empty text.
QString frmWizard::StepText(int step)
{
    switch (step) {
    case 1:
        return QStringLiteral(
            "Step 1 will allow you to:\r\n\r\nSetup your personal details,\r\nProgram Setup,\r\nMoney "
            "management rules,\r\nDDE Program settings,\r\nDefault Program Setup.\r\n\r\n\r\nYou can "
            "access these details at a later stage by going to Edit > Preferences & Setup");
    case 2:
        return QStringLiteral(
            "Step 2 will allow you to enter your broker details.\r\n\r\nIn here you will setup the "
            "minimum fee your broker charges for equity and option trades.\r\n\r\nYour will also need "
            "to enter your current tax rate for your broker.\r\n\r\nYou can access these details at a "
            "later stage by going to Edit > Brokers");
    case 3:
        // This is the one step text with a currency sign in it, "Deposit $", and it alone goes
        // through InCurrency.
        return InCurrency(QStringLiteral(
            "Step 3 is to enter your first banking deposit.\r\n\r\nOnce the banking screen is "
            "open:\r\n\r\n1. Press the Add button.\r\n\r\n2. Enter the amount you will start trading with. This "
            "amount will be used to calculate your position size.\r\n\r\n3. Select Deposit $ from the Transaction "
            "Type list.\r\n\r\n4. Select the date of your banking transaction.\r\n\r\n5. Press Save to enter "
            "the transaction.\r\n\r\nYou can access these details at a later stage by going to Portfolio > "
            "Banking."));
    case 4:
        return QStringLiteral("Step 4 is to enter your trades.\r\n\r\nTo enter a single trade select Trading > Enter "
                              "Trade\r\n\r\nTo enter multiple leg option trades such as spreads and strangles select "
                              "Trading > Multiple Leg Trade.\r\n\r\nYou have now successfully setup Zorvane.");
    default: return QString();
    }
}

frmWizard::frmWizard(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, frmWizardFace::Name);
    setWindowTitle(QStringLiteral("Setup Wizard"));
    setFont(Look::ProgramFont(9));
    // Qt fills a child widget's background from its palette only when this is set, so a wizard
    // docked inside another widget would not show the white without it.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // Without tracking, Qt sends moves only while a mouse button is held, and the introduction
    // would not come back on a plain hover.
    setMouseTracking(true);

    auto *steps = new QVBoxLayout;
    const QPixmap arrow = Look::Picture(QStringLiteral("wizard-arrow.svg"), QSize(20, 20));
    for (int i = 0; i < 4; ++i) {
        btnStep[i] = new QPushButton(QStringLiteral("Step %1").arg(i + 1), this);
        btnStep[i]->setObjectName(QStringLiteral("btnStep%1").arg(i + 1));
        btnStep[i]->setMinimumHeight(Twips::ToPixels(500));
        btnStep[i]->installEventFilter(this);
        steps->addWidget(btnStep[i]);
        // Arrows stand between the buttons, so four buttons get three.
        if (i < 3) {
            auto *img = new QLabel(this);
            img->setObjectName(QStringLiteral("imgArrow_%1").arg(i));
            img->setPixmap(arrow);
            img->setAlignment(Qt::AlignCenter);
            steps->addWidget(img);
        }
    }
    steps->addStretch(1);
    lblInfo = new QLabel(IntroText(), this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblInfo->setFont(Look::ProgramFont(9, true));
    auto *imgInfo = new QLabel(this);
    imgInfo->setObjectName(QStringLiteral("imgInfo"));
    imgInfo->setPixmap(Look::Picture(QStringLiteral("msg-information.svg"), QSize(32, 32)));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(16);
    // The buttons span both rows of the left column; the text takes the stretching row at the
    // right and the picture sits below it.
    grid->addLayout(steps, 0, 0, 2, 1);
    grid->addWidget(lblInfo, 0, 1);
    grid->addWidget(imgInfo, 1, 1, Qt::AlignRight | Qt::AlignBottom);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);

    connect(btnStep[0], &QPushButton::clicked, this, [this] { btnStep1_Click(); });
    connect(btnStep[1], &QPushButton::clicked, this, [this] { btnStep2_Click(); });
    connect(btnStep[2], &QPushButton::clicked, this, [this] { btnStep3_Click(); });
    connect(btnStep[3], &QPushButton::clicked, this, [this] { btnStep4_Click(); });

    resize(Twips::ToPixels(kWidth), Twips::ToPixels(kHeight));
    modWindows::Dock(this, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The right edges of the wizard and of the document area meet.
    const QSize area = modWindows::DocumentAreaSize();
    // Taken after Dock so that it belongs to the docked window; the move goes to this frame, not
    // straight to the wizard.
    QWidget *frame = modWindows::PlacementFrame(this);
    // With an area 1200 pixels wide and a frame of 460, x is 740. When the area is narrower than
    // the frame the difference is negative, and 0 keeps the left edge in view. An empty area skips
    // the move.
    if (!area.isEmpty())
        frame->move(std::max(0, area.width() - frame->width()), Twips::ToPixels(kTop));
    modWindows::ShowInFront(this);
}

void frmWizard::btnStep1_Click()
{
    try {
        // No page is chosen when Load returns null; a zv::Error from either call is logged and the
        // wizard stays open.
        if (QWidget *setup = frmSetupFace::Load(kModule, QStringLiteral("btnStep1_Click")))
            frmSetupFace::ShowPersonalDetails(setup);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("btnStep1_Click"), e);
    }
}

void frmWizard::btnStep2_Click()
{
    try {
        if (QWidget *setup = frmSetupFace::Load(kModule, QStringLiteral("btnStep2_Click")))
            frmSetupFace::ShowBrokers(setup);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("btnStep2_Click"), e);
    }
}

void frmWizard::btnStep3_Click()
{
    // An open register only comes forward, with its account and period as they are.
    if (IsFormLoaded(frmBankingFace::Name)) {
        modWindows::ShowInFront(LoadedForm);
        return;
    }
    if (QWidget *banking = LoadAndFront(frmBankingFace::Name, "btnStep3_Click"))
        banking->setFocus();
}

void frmWizard::btnStep4_Click()
{
    LoadAndFront(frmTradeFace::Name, "btnStep4_Click");
}

// Enter covers a plain hover, since the buttons do not track the mouse; MouseMove arrives while a
// mouse button is held. The event is not swallowed here: the base class's result is returned, so
// the button still handles it as usual.
bool frmWizard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) {
        for (int i = 0; i < 4; ++i)
            if (watched == btnStep[i])
                lblInfo->setText(StepText(i + 1));
    }
    return QWidget::eventFilter(watched, event);
}

void frmWizard::mouseMoveEvent(QMouseEvent *event)
{
    lblInfo->setText(IntroText());
    QWidget::mouseMoveEvent(event);
}

void frmWizard::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    setup::UnloadOnClose(this, event);
}
