/*
 * Lets the trader pick an old and a new security code and hands the pair to setup::ChangeSymbol.
 * The constructor fills both lists from one query and leaves them, and the two scope buttons,
 * without a choice, so each has to be set on purpose. cmdSave_Click refuses an incomplete or
 * pointless choice, makes the change, refreshes the windows that show its results and unloads this
 * one. If the change fails, the window stays open for another try.
 */
#include "setup/frmCodeChange.h"

#include "cash/HelpTopic.h"
#include "common/Globals.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmBankingFace.h"
#include "common/faces/frmCodeChangeFace.h"
#include "common/faces/frmViewTradeFace.h"
#include "common/modForms.h"
#include "common/modFunctions.h"
#include "common/modLists.h"
#include "common/modWindows.h"
#include "runtime/Clock.h"
#include "runtime/Error.h"
#include "setup/EditorSupport.h"
#include "setup/SecurityCodes.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

ZV_FACE_CHECK(frmCodeChange, frmCodeChangeFace, cmbOldCode);

namespace {

const QString kModule = frmCodeChangeFace::Name;

} // namespace

frmCodeChange::frmCodeChange(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, frmCodeChangeFace::Name);
    TopBar = setup::TitleStrip(this, QStringLiteral("Code Change"));

    auto *info = new QLabel(
        QStringLiteral("This screen enables you to change one symbol to another. This will affect all accounts"), this);
    info->setWordWrap(true);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    // Its object name comes from the face header, unlike that of the other list, so a rename has
    // to be made there.
    cmbOldCode = setup::DropDownList(this, frmCodeChangeFace::names::cmbOldCode, {});
    cmbNewCode = setup::DropDownList(this, "cmbNewCode", {});
    optCode[0] = new QRadioButton(QStringLiteral("Update Open Positions"), this);
    optCode[1] = new QRadioButton(QStringLiteral("Update Open and Closed Positions"), this);
    auto *group = new QButtonGroup(this);
    // The position in the array is also the group id and the suffix of the object name (optCode_0,
    // optCode_1). The group makes the buttons exclusive, and neither starts checked.
    for (int i = 0; i < 2; ++i) {
        optCode[i]->setObjectName(QStringLiteral("optCode_%1").arg(i));
        group->addButton(optCode[i], i);
    }
    cmdSave = setup::Button(this, "cmdSave", QStringLiteral("&Save"));
    cmbClose = setup::Button(this, "cmbClose", QStringLiteral("&Close"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Old Security Code"), this), 0, 0);
    grid->addWidget(cmbOldCode, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("New Security Code"), this), 1, 0);
    grid->addWidget(cmbNewCode, 1, 1);
    grid->addWidget(optCode[0], 2, 1);
    grid->addWidget(optCode[1], 3, 1);
    grid->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmbClose);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 6, 10, 8);
    body->addWidget(info);
    body->addWidget(line);
    body->addLayout(grid);
    body->addStretch(1);
    body->addLayout(buttons);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(TopBar);
    main->addLayout(body, 1);

    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmbClose, &QPushButton::clicked, this, [this] { Forms::Unload(this); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [] { cash::ShowHelpTopic(37); });

    // The size is fixed, so there is no size to remember and no unload step like that of the
    // resizable editors.
    setFixedSize(Twips::ToPixels(6400), Twips::ToPixels(3900));
    // With CustomizeWindowHint the title bar gets just what is listed: a title and a close button,
    // without minimise or maximise.
    modWindows::Dock(this, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    try {
        const QString sql = QStringLiteral("SELECT Code_ID, Code, Company FROM tblCodes ORDER BY Code, Company");
        // Both lists run the same ordered query, so the same index means the same code in each;
        // the save's "same symbol" test compares indexes and depends on that.
        for (QComboBox *list : {cmbOldCode, cmbNewCode}) {
            auto rs = OpenRS(sql);
            // A list left empty here can't be chosen from, so the save refuses at its first
            // checks.
            if (!rs)
                break;
            AddRSToCombo(list, QStringLiteral("Code_ID"), QStringLiteral("Code"), *rs, QStringLiteral("Company"));
            CloseRS(rs);
            // A QComboBox selects its first entry when it is filled from empty. Without this reset
            // the first code would count as the trader's choice and pass the save's checks.
            list->setCurrentIndex(-1);
        }
    } catch (const zv::Error &e) {
        // Caught inside the constructor, so the window still opens, with its lists filled as far
        // as they got.
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Form_Load"), e);
    }
}

// The checks come first and each returns before the portfolio is touched. The refreshes come after
// the try block and run only when the change went through.
void frmCodeChange::cmdSave_Click()
{
    if (cmbOldCode->currentIndex() < 0)
        return setup::Refuse(QStringLiteral("Please select the old security code to change."), cmbOldCode);
    if (cmbNewCode->currentIndex() < 0)
        return setup::Refuse(QStringLiteral("Please select the new security code to change to."), cmbNewCode);
    if (cmbOldCode->currentIndex() == cmbNewCode->currentIndex())
        return setup::Refuse(QStringLiteral("There is no need to change the symbol to the same symbol. Either change "
                                            "the new symbol or the old to a different symbol."));
    if (!optCode[0]->isChecked() && !optCode[1]->isChecked())
        return setup::Refuse(
            QStringLiteral("Please select if you would like all positions or only open positiosn updated."));
    try {
        // Lives until the end of the try block, so it is already destroyed when the catch block
        // logs an error or the refreshes start.
        modWindows::WaitCursor hourglass;
        // The lists' Code_ID values are passed, not their indexes. The flag is true for open and
        // closed positions, false for open ones alone; the checks above made sure one button is
        // set.
        setup::ChangeSymbol(Globals::Portfolio(), ChosenId(cmbOldCode), ChosenId(cmbNewCode), optCode[1]->isChecked(),
                            zv::Clock::Today());
    } catch (const zv::Error &e) {
        // Nothing of the change stays; the window keeps the choices.
        LogToAppLog(capplog::Form, kModule, QStringLiteral("cmdSave_Click"), e);
        // Leaves before the refreshes and the unload, so another attempt can start from the same
        // choices.
        return;
    }
    // The trades now carry the new code, and the ledger holds the change's line.
    if (IsFormLoaded(frmViewTradeFace::Name))
        RefreshTradeView(LoadedForm);
    frmBankingFace::Refresh();
    Forms::Unload(this);
}

void frmCodeChange::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Called after the base class has dealt with the event, so it sees the event as QWidget left
    // it.
    setup::UnloadOnClose(this, event);
}
