#include "setup/frmCodes.h"

#include "cash/HelpTopic.h"
#include "common/CodeEditor.h"
#include "common/FitText.h"
#include "common/Globals.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmAddCodeFace.h"
#include "common/faces/frmCodesFace.h"
#include "common/modForms.h"
#include "common/modLists.h"
#include "common/modWindows.h"
#include "controls/grid/Grid.h"
#include "runtime/Error.h"
#include "setup/EditorSupport.h"
#include "setup/SecurityCodes.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

ZV_FACE_CHECK(frmCodes, frmCodesFace, LoadCodes);

namespace {

// The list's log entries bear this name.
const QString kModule = QStringLiteral("frmCode");
constexpr long kWidth = 8400;
constexpr long kHeight = 6195;
// The rows whose texts give the columns their widths.
constexpr int kFittedRows = 30;
// The company and exchange columns give room to the others down to this width, in twips.
constexpr int kLeastName = 1500;

} // namespace

frmCodes::frmCodes(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, frmCodesFace::Name);
    TopBar = setup::TitleStrip(this, QStringLiteral("Security Codes"));
    grdCodes = setup::ListGrid(this, "grdCodes");
    FitText::OwnColumns(grdCodes);
    fraHolder = new QFrame(this);
    fraHolder->setObjectName(QStringLiteral("fraHolder"));
    cmbExchange = setup::DropDownList(fraHolder, "cmbExchange", {});
    cmbExchange->setMinimumWidth(Twips::ToPixels(3000));
    cmdAdd = setup::Button(fraHolder, "cmdAdd", QStringLiteral("&Add"));
    btnClose = setup::Button(fraHolder, "btnClose", QStringLiteral("&Close"));
    auto *holder = new QHBoxLayout(fraHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addWidget(new QLabel(QStringLiteral("View Codes From"), fraHolder));
    holder->addWidget(cmbExchange);
    holder->addStretch(1);
    holder->addWidget(cmdAdd);
    holder->addWidget(btnClose);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(6, 6, 6, 8);
    body->addWidget(grdCodes, 1);
    body->addWidget(fraHolder);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(TopBar);
    main->addLayout(body, 1);

    connect(cmbExchange, &QComboBox::activated, this, [this] { LoadCodes(ChosenId(cmbExchange)); });
    connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { Forms::Unload(this); });
    connect(grdCodes, &zv::controls::Grid::DblClick, this, [this] { grdCodes_DblClick(); });
    connect(grdCodes, &zv::controls::Grid::Click, this, [this] { grdCodes_Click(); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [] { cash::ShowHelpTopic(36); });

    resize(Twips::ToPixels(kWidth), Twips::ToPixels(kHeight));
    modWindows::Dock(this);
    try {
        cmbExchange->addItem(QStringLiteral("All Exchanges"), 0);
        setup::AddExchanges(cmbExchange);
        SetComboIndex(cmbExchange, 0);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Form_Load"), e);
    }
    // Placed, and shown where it was left shown, once its list is filled: its frame takes the size it needs.
    StartupWindowpos(this, false, true, true, true, true, kWidth, kHeight);
}

frmCodes::~frmCodes()
{
    Form_Unload();
}

void frmCodes::LoadCodes(qint32 lngID)
{
    try {
        setup::LayoutGrid(grdCodes, {{"Code_ID", 0, false},
                                     {"Code", 1000, true},
                                     {"Company", 3000, false},
                                     {"Exchange", 3000, false},
                                     {"Edit", 800, true}});
        // The code column holds the longest code the editor takes, in the widest letter; the exchange
        // column gives up what that takes beyond the design, so the Edit column stays in view.
        const int code =
            (QFontMetrics(grdCodes->View()->font()).horizontalAdvance(QString(CodeLength, QLatin1Char('W'))) + 12) *
            modWindows::TwipsPerPixel;
        if (const int extra = code - grdCodes->ColWidth(1); extra > 0) {
            grdCodes->SetColWidth(1, code);
            grdCodes->SetColWidth(3, std::max(1500, grdCodes->ColWidth(3) - extra));
        }
        grdCodes->SetCell(zv::controls::cpFontSize, 0, 0, 0, 4, QVariant(8.0));
        grdCodes->SetCell(zv::controls::cpAlignment, 0, 0, 0, 4, QVariant(int(zv::controls::alignCenterCenter)));
        setup::FillGrid(grdCodes, setup::CodeRows(Globals::Portfolio(), lngID));
        FitColumns();
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("LoadCodes"), e);
    }
}

void frmCodes::FitColumns()
{
    // Every name whole and, as far as the names allow, the Edit column in view: the company and
    // exchange columns give up the room they have beyond their names.
    grdCodes->WidenColumnsToText(kFittedRows);
    if (layout())
        layout()->activate(); // the grid placed for the window's size, shown or not
    const QTableView *view = grdCodes->View();
    const int roomPx = grdCodes->width() - 2 * view->frameWidth() -
                       view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    int over = -static_cast<int>(Twips::FromPixels(roomPx));
    for (int c = 0; c < grdCodes->Cols(); ++c)
        over += grdCodes->ColHidden(c) ? 0 : grdCodes->ColWidth(c);
    const int rows = std::min(grdCodes->Rows(), 1 + kFittedRows);
    for (const int c : {2, 3}) {
        int needs = 0;
        for (int r = 0; r < rows; ++r)
            needs =
                std::max(needs, QFontMetrics(grdCodes->CellFont(r, c)).horizontalAdvance(grdCodes->TextMatrix(r, c)));
        // Three pixels either side of the text and the grid line, as the grid fits a column.
        const int least = std::max(kLeastName, static_cast<int>(Twips::FromPixels(needs + 8)));
        const int width = grdCodes->ColWidth(c);
        const int given = std::clamp(over, 0, std::max(0, width - least));
        if (given > 0)
            grdCodes->SetColWidth(c, width - given);
        over -= given;
    }
}

void frmCodes::cmdAdd_Click()
{
    if (QWidget *editor = Forms::LoadFormFor(frmAddCodeFace::Name, kModule, QStringLiteral("cmdAdd_Click")))
        modWindows::ShowInFront(editor);
}

void frmCodes::grdCodes_Click()
{
    // The pencil is a button: one click on it opens its row's code.
    if (grdCodes->MouseCol() == grdCodes->Cols() - 1)
        OpenRow(setup::DataRowUnderMouse(grdCodes), QStringLiteral("grdCodes_Click"));
}

void frmCodes::grdCodes_DblClick()
{
    OpenRow(setup::DataRowUnderMouse(grdCodes), QStringLiteral("grdCodes_DblClick"));
}

void frmCodes::OpenRow(int row, const QString &routine)
{
    if (row == 0)
        return;
    QWidget *editor = Forms::LoadFormFor(frmAddCodeFace::Name, kModule, routine);
    if (!editor)
        return;
    frmAddCodeFace::EditCode(editor, static_cast<std::int32_t>(zv::Val(grdCodes->TextMatrix(row, 0))));
    modWindows::ShowInFront(editor);
}

void frmCodes::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        Forms::Unload(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmCodes::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    StartupWindowpos(this, true, true, true, true, true, kWidth, kHeight);
}

void frmCodes::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    QWidget::closeEvent(event);
    setup::UnloadOnClose(this, event);
}
