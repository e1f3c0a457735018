/*
 * Builds a modal checklist of the portfolio's trading rules and opens trade entry from it. The
 * constructor makes the fixed parts, then Form_Load reads the rules, adds a box for each and sizes
 * the window. Each toggle runs chkRule_Click, which decides whether btnTrade is enabled, and
 * btnTrade_Click swaps this window for trade entry. Lengths are worked out in twips and turned
 * into pixels by Px as they reach Qt.
 */
#include "setup/frmViewRules.h"

#include "common/Globals.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmRulesFace.h"
#include "common/modForms.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "runtime/Error.h"
#include "setup/EditorSupport.h"
#include "setup/TradingRules.h"
#include "trade_entry/frmTradeFace.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QMdiArea>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

namespace {

const QString kModule = frmViewRulesFace::Name;
int gScreenHeight = 0;

int Px(long twips)
{
    return Twips::ToPixels(twips);
}

} // namespace

// The value is shared by all instances and read while a window is being constructed, so it must be
// set before the window is created; one already open keeps its layout.
void frmViewRules::SetScreenHeight(int twips)
{
    gScreenHeight = twips;
}

frmViewRules::frmViewRules(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, frmViewRulesFace::Name);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    picHolder = new QWidget(this);
    picHolder->setObjectName(QStringLiteral("picHolder"));
    // This box's toggled signal is not connected. It fills element 0, so the rule boxes start at
    // index 1 and are named from chkRule_1.
    auto *templ = new QCheckBox(QStringLiteral("rule"), picHolder);
    templ->setObjectName(QStringLiteral("chkRule_0"));
    templ->setGeometry(Px(30), Px(-15), Px(8745), Px(510));
    templ->hide();
    chkRule.push_back(templ);
    btnTrade = setup::Button(picHolder, "btnTrade", QStringLiteral("&Place Trade"));
    btnTrade->setEnabled(false);
    btnCancel = setup::Button(picHolder, "btnCancel", QStringLiteral("&Cancel"));
    for (QPushButton *b : {btnTrade, btnCancel})
        b->resize(Px(2100), Px(315));
    ctlScroll = new QScrollBar(Qt::Vertical, this);
    ctlScroll->setObjectName(QStringLiteral("ctlScroll"));
    ctlScroll->setSingleStep(Px(200));
    ctlScroll->setPageStep(Px(500));
    ctlScroll->setMaximum(Px(800));
    ctlScroll->hide();
    TopBar = setup::TitleStrip(this, QStringLiteral("Trading Rule Check"));
    TopBar->setEnableHelp(false);

    connect(btnTrade, &QPushButton::clicked, this, [this] { btnTrade_Click(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Forms::Unload(this); });
    // The bar counts in pixels, as its steps and range pass through Px, so its value is the
    // holder's offset without conversion.
    connect(ctlScroll, &QScrollBar::valueChanged, this, [this](int value) { picHolder->move(0, -value); });
    Form_Load();
}

void frmViewRules::Form_Load()
{
    const int screen =
        gScreenHeight > 0
            ? gScreenHeight
            : Twips::FromPixels(QApplication::primaryScreen() ? QApplication::primaryScreen()->size().height() : 768);
    const long limit = screen - 600;
    long width = 0, height = 0;
    try {
        const std::vector<setup::TradingRule> rules = setup::TradingRules(Globals::Portfolio());
        const long templTop = -15;
        if (rules.empty()) {
            MessageText = QStringLiteral("There are no rules setup.\r\n\r\nTo create new rules go to the Edit > "
                                         "Trading Rules and enter your trading rules.");
            ShowMessage(MessageText, zv::ui::buttons::OK, zv::ui::icon::Information);
            // With no boxes there is no toggle to enable the button, so it is enabled here and the
            // trade can go ahead.
            btnTrade->setEnabled(true);
            width = 7000;
            btnTrade->move(Px(width / 2 - (2100 + 200)), Px(templTop + 500));
            btnCancel->move(Px(width / 2), Px(templTop + 500));
            height = templTop + 500 + 1000;
            picHolder->setGeometry(0, 0, Px(width), Px(height));
        } else {
            long top = templTop;
            // Boxes stand 440 twips apart, counted from -15: three rules get tops of 425, 865 and
            // 1305, and the buttons follow at 1805.
            for (const setup::TradingRule &rule : rules) {
                auto *box = new QCheckBox(rule.text, picHolder);
                box->setObjectName(QStringLiteral("chkRule_%1").arg(chkRule.size()));
                top += 440;
                box->setGeometry(Px(30), Px(top), Px(8745), Px(510));
                box->show();
                connect(box, &QCheckBox::toggled, this, [this] { chkRule_Click(); });
                chkRule.push_back(box);
            }
            width = 8745 + 250;
            const long buttonsTop = top + 500;
            btnTrade->move(Px(width / 2 - (2100 + 200)), Px(buttonsTop));
            btnCancel->move(Px(width / 2), Px(buttonsTop));
            const long holder = buttonsTop + 1000;
            height = holder;
            // A long list cuts the window, not the holder. With a screen of 9000 twips the limit
            // is 8400; 20 rules put the buttons at 9285 and make the holder 10285 high, so the
            // window becomes 7800.
            if (height > limit)
                height = limit - 600;
            picHolder->setGeometry(0, 0, Px(width), Px(holder));
            if (holder > limit) {
                const long barWidth = 285;
                ctlScroll->show();
                width += barWidth;
                ctlScroll->setGeometry(Px(width - (barWidth + 100)), Px(450), Px(barWidth), Px(height - 450));
                // The range equals the part of the holder out of view: 10285 - 8400 + 600 = 2485,
                // the same as 10285 - 7800.
                ctlScroll->setMaximum(Px(holder - limit + 600));
            }
        }
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Form_Load"), e);
    }
    TopBar->setGeometry(0, 0, Px(width), Px(450));
    TopBar->raise();
    ctlScroll->raise();
    setFixedSize(Px(width), Px(height));
    // Centred on the main window.
    if (QMdiArea *area = modWindows::DocumentArea()) {
        const QRect r = area->window()->frameGeometry();
        move(r.center() - QPoint(Px(width) / 2, Px(height) / 2));
    }
}

// Runs on ticking and clearing alike, so clearing one box disables the button again. The loop
// starts at 1 because the hidden box stays unticked and would keep the button disabled.
void frmViewRules::chkRule_Click()
{
    bool all = true;
    for (std::size_t i = 1; i < chkRule.size(); ++i)
        all = all && chkRule[i]->isChecked();
    btnTrade->setEnabled(all);
}

void frmViewRules::btnTrade_Click()
{
    try {
        // Hidden first, since a visible application-modal window would block input to the trade
        // window.
        hide();
        if (QWidget *trade = Forms::LoadFormFor(frmTradeFace::Name, kModule, QStringLiteral("btnTrade_Click")))
            modWindows::ShowInFront(trade);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("btnTrade_Click"), e);
    }
    // Outside the try block, so the window is unloaded after a logged error too.
    Forms::Unload(this);
}

void frmViewRules::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    setup::UnloadOnClose(this, event);
}
