/*
 * Edits one note, spread over six tabs, and stores it, prints it, or hands it to the trade and
 * picture windows. Four hidden labels hold what the entry is: its note, trade and code numbers and
 * its code, with an empty number read as 0. NewBox makes the text boxes and files them in boxes_
 * by column, and ResetEntry, Update and Entry go by column to clear, fill and collect them.
 * RememberStored keeps in opened_ the stored row and what the window showed for it, which Entry
 * passes on to SaveNote. btnSave_Click closes the window after a save unless blnLoading is set, as
 * SaveEntry does to keep the note number readable.
 */
#include "journal/frmNotes.h"

#include "common/DateBoxes.h"
#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/Look.h"
#include "common/PrintReport.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmFindNotesFace.h"
#include "common/faces/frmNotesFace.h"
#include "common/modForms.h"
#include "common/modLists.h"
#include "common/modWindows.h"
#include "journal/NotesStore.h"
#include "journal/frmViewGraphsFace.h"
#include "trade_entry/frmTradeFace.h"

#include "controls/datepicker/DatePicker.h"
#include "controls/grid/Grid.h"
#include "controls/tabstrip/TabStrip.h"
#include "runtime/Clock.h"
#include "runtime/Error.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace zv::controls;

ZV_FACE_CHECK(frmNotes, frmNotesFace, ResetEntry);
ZV_FACE_CHECK(frmNotes, frmNotesFace, Shows);
ZV_FACE_CHECK(frmNotes, frmNotesFace, Update);
ZV_FACE_CHECK(frmNotes, frmNotesFace, LoadScreenShots);
ZV_FACE_CHECK(frmNotes, frmNotesFace, SaveEntry);
ZV_FACE_CHECK(frmNotes, frmNotesFace, lblRec_ID);
ZV_FACE_CHECK(frmNotes, frmNotesFace, lblTrade_ID);
ZV_FACE_CHECK(frmNotes, frmNotesFace, lblcode_ID);
ZV_FACE_CHECK(frmNotes, frmNotesFace, lblCode);

namespace {

const QString kModule = QStringLiteral("frmNotes");
const QString kCaption = QStringLiteral("Trade Notes");
constexpr int Tw = modWindows::TwipsPerPixel;
// The order matches the headers and widths arrays in GridSetup; colPictureCount is the number of
// columns, so a new one goes before it, with an entry in both arrays.
enum PictureColumn { colPicId = 0, colShot = 1, colPath = 2, colEdit = 3, colPictureCount };

// The leading number of a label's text; 0 for an empty text or one that starts with no number.
int Number(const QLabel *label)
{
    return int(zv::Val(label->text().trimmed()));
}

QLabel *Caption(QWidget *parent, const QString &text)
{
    return new QLabel(text, parent);
}

const journal::NoteField *FieldOf(const char *control)
{
    for (const journal::NoteField &f : journal::NoteBoxes()) {
        if (qstrcmp(f.control, control) == 0)
            return &f;
    }
    return nullptr;
}

} // namespace

frmNotes::frmNotes(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, frmNotesFace::Name);
    setWindowTitle(kCaption);
    setFont(Look::ProgramFont(8.25));
    blnLoading = true;

    TopBar = new ctlTopBar(this);
    TopBar->setObjectName(QStringLiteral("ctlTopBar"));
    TopBar->setCaption(kCaption);
    TopBar->setEnablePrint(true);

    // Hidden, these labels serve as the window's state: Number turns the text of the id labels
    // into ids, and a cleared lblRec_ID, read as 0, means no stored note.
    for (QLabel **label : {&lblRec_ID, &lblTrade_ID, &lblcode_ID, &lblCode}) {
        *label = new QLabel(this);
        (*label)->setVisible(false);
    }
    lblRec_ID->setObjectName(QStringLiteral("lblRec_ID"));
    lblTrade_ID->setObjectName(QStringLiteral("lblTrade_ID"));
    lblcode_ID->setObjectName(QStringLiteral("lblcode_ID"));
    lblCode->setObjectName(QStringLiteral("lblCode"));

    tabStrip = new TabStrip(this);
    tabStrip->setObjectName(QStringLiteral("tabStrip"));
    // The tabs go in before the window is docked, so the strip shows them there.
    tabStrip->Add(QStringLiteral("1I"), QStringLiteral("General"), BuildGeneral(tabStrip));
    tabStrip->Add(QStringLiteral("2I"), QStringLiteral("Averages / Bands / Volatility"), BuildAverages(tabStrip));
    tabStrip->Add(QStringLiteral("3I"), QStringLiteral("Indicators"), BuildIndicators(tabStrip));
    tabStrip->Add(QStringLiteral("4I"), QStringLiteral("Greeks / Trends"), BuildGreeks(tabStrip));
    // The key, not the position, names a tab: Results is 6I yet stands fifth, and Screen Shots is
    // 5I yet stands sixth. The TabClick handler and SetSelected go by these keys.
    tabStrip->Add(QStringLiteral("6I"), QStringLiteral("Results"), BuildResults(tabStrip));
    tabStrip->Add(QStringLiteral("5I"), QStringLiteral("Screen Shots"), BuildScreenShots(tabStrip));
    tabStrip->SetSelected(QStringLiteral("1I"));

    auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    cmdTrade = button(QStringLiteral("Place Trade"), "cmdTrade");
    btnSave = button(QStringLiteral("&Save"), "btnSave");
    btnCancel = button(QStringLiteral("&Close"), "btnCancel");

    // The pictures are read when their tab is clicked, not with the entry: Update does not fill
    // the grid and ResetEntry empties it.
    connect(tabStrip, &TabStrip::TabClick, this, [this](const TabStrip::Tab &tab, int, int, double, double) {
        if (tab.key == QLatin1String("5I"))
            LoadScreenShots();
    });
    connect(cmdTrade, &QPushButton::clicked, this, [this] { cmdTrade_Click(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSave_Click(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Forms::Unload(this); });
    connect(cmdAddNewScreenShot, &QPushButton::clicked, this, [this] { cmdAddNewScreenShot_Click(); });
    connect(grdPicture, &Grid::Click, this, [this] { grdPicture_Click(); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [this] { ctlTopBar_HelpClick(); });
    connect(TopBar, &ctlTopBar::DisplayReport, this, [this] { Report(printreport::View, "ctlTopBar_DisplayReport"); });
    connect(TopBar, &ctlTopBar::Printreport, this, [this] { Report(printreport::Print, "ctlTopBar_Printreport"); });
    connect(TopBar, &ctlTopBar::Exportreport, this, [this] { Report(printreport::Export, "ctlTopBar_Exportreport"); });

    imgButton_ = Look::Picture(QStringLiteral("menu-diary.svg"), QSize(16, 16));
    // Both need the pages built above: GridSetup uses grdPicture, and ResetEntry goes through
    // boxes_, both sets of lists, the date box and the tab strip.
    GridSetup();
    ResetEntry();
    resize(10665 / Tw, 5460 / Tw);
    modWindows::Dock(this);
    blnLoading = false;
}

frmNotes::~frmNotes()
{
    Form_Unload();
}

// ---- building the tabs

QWidget *frmNotes::NewBox(QWidget *parent, const char *control)
{
    // The control has to be one that journal::NoteBoxes() lists, since its line kind, greatest
    // length and column come from there.
    const journal::NoteField *f = FieldOf(control);
    QWidget *box = nullptr;
    if (f->multiLine) {
        auto *text = new QPlainTextEdit(parent);
        text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Tab goes on to the next box, as from the one-line boxes, rather than typing into this one.
        text->setTabChangesFocus(true);
        if (f->maxLength > 0) {
            const int max = f->maxLength;
            // A multi-line box has no length of its own: text beyond the column is cut as it is typed.
            connect(text, &QPlainTextEdit::textChanged, text, [text, max] {
                // setPlainText emits textChanged again; the nested call finds the text at the
                // limit and stops. With max 255, 300 characters are cut to 255, and the second
                // pass sees 255 > 255 fail. The cursor is then put at the end because setPlainText
                // sends it to the start.
                const QString t = text->toPlainText();
                if (t.size() > max) {
                    text->setPlainText(t.left(max));
                    text->moveCursor(QTextCursor::End);
                }
            });
        }
        box = text;
    } else {
        auto *line = new Keybox(parent);
        // A maxLength of 0 stands for no limit, but QLineEdit would take 0 as room for nothing, so
        // it gets 32767, that class's own default.
        line->setMaxLength(f->maxLength > 0 ? f->maxLength : 32767);
        box = line;
    }
    box->setObjectName(QString::fromLatin1(control));
    // Keyed by database column rather than control name, because Entry and Update exchange texts
    // by column. Two boxes on one column would leave only the later in the map.
    boxes_.insert(QString::fromLatin1(f->column), box);
    return box;
}

QWidget *frmNotes::BuildGeneral(QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("fraGeneral"));
    auto *g = new QGridLayout(page);
    const std::pair<const char *, const char *> left[] = {{"Share Price", "txtSharePrice"},
                                                          {"Open for Day", "txtOpen"},
                                                          {"Close for Day", "txtClose"},
                                                          {"Open Interest", "txtOpenInterest"},
                                                          {"Share Volume", "txtVolume"}};
    const std::pair<const char *, const char *> right[] = {
        {"Bullish", "txtBullishup"}, {"Bearish", "txtBearishDown"}, {"Days To Expiry", "txtDaysToExpiry"}};
    int r = 0;
    for (const auto &[text, control] : left) {
        g->addWidget(Caption(page, QString::fromLatin1(text)), r, 0);
        g->addWidget(NewBox(page, control), r++, 1);
    }
    r = 0;
    for (const auto &[text, control] : right) {
        g->addWidget(Caption(page, QString::fromLatin1(text)), r, 2);
        g->addWidget(NewBox(page, control), r++, 3);
    }
    // r is 3 here, after the three boxes on the right, so the date takes row 3. The wide boxes
    // below sit on the fixed rows 5 and 6, right under the five on the left; a sixth there would
    // meet Fundamentals.
    dtDate = new DatePicker(page);
    dtDate->setObjectName(QStringLiteral("dtDate"));
    DateBoxes::RefuseNonDates(dtDate, QStringLiteral("Date"));
    dtDate->SetFormat(DatePicker::dtpCustom);
    g->addWidget(Caption(page, QStringLiteral("Date")), r, 2);
    g->addWidget(dtDate, r++, 3);
    g->addWidget(Caption(page, QStringLiteral("Fundamentals")), 5, 0);
    g->addWidget(NewBox(page, "txtFundamentals"), 5, 1, 1, 3);
    g->addWidget(Caption(page, QStringLiteral("Extra Notes")), 6, 0, Qt::AlignTop);
    g->addWidget(NewBox(page, "txtGeneral"), 6, 1, 1, 3);
    g->setRowStretch(6, 1);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setVerticalSpacing(3);
    return page;
}

QWidget *frmNotes::BuildAverages(QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("fraAverages"));
    auto *g = new QGridLayout(page);
    g->addWidget(
        Caption(page, QStringLiteral("Select the EMA you use for your trading or type your own custom settings")), 0, 0,
        1, 2);
    for (int i = 0; i < 4; ++i) {
        auto *list = new QComboBox(page);
        list->setObjectName(QStringLiteral("cmbEMA%1").arg(i + 1));
        list->setEditable(true);
        list->addItems(journal::EmaItems());
        list->lineEdit()->setMaxLength(255);
        cmbEMA[i] = list;
        g->addWidget(list, i + 1, 0);
        // The temporary byte array lives to the end of this statement, long enough for NewBox,
        // which copies the name into QStrings.
        g->addWidget(NewBox(page, QStringLiteral("txtEMA%1").arg(i + 1).toLatin1().constData()), i + 1, 1);
    }
    // The fifth indicator list, cmbIndicator[4], is made on this page and the other four in
    // BuildIndicators. ResetEntry and Entry index into the whole array, so both pages must exist
    // before either is called.
    cmbIndicator[4] = new QComboBox(page);
    cmbIndicator[4]->setObjectName(QStringLiteral("cmbIndicator5"));
    cmbIndicator[4]->addItems(journal::BandItems());
    g->addWidget(Caption(page, QStringLiteral("Select Indicator")), 5, 0);
    g->addWidget(cmbIndicator[4], 6, 0);
    g->addWidget(NewBox(page, "txtBollingerBands"), 6, 1);
    g->addWidget(Caption(page, QStringLiteral("Volatility")), 7, 0);
    g->addWidget(NewBox(page, "txtVolatility"), 8, 0);
    g->setRowStretch(9, 1);
    g->setColumnStretch(1, 1);
    g->setVerticalSpacing(3);
    return page;
}

QWidget *frmNotes::BuildIndicators(QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("fraIndicators"));
    auto *g = new QGridLayout(page);
    const char *values[] = {"txtRSI", "txtCStat", "txtMACD", "txtmfi"};
    for (int i = 0; i < 4; ++i) {
        auto *list = new QComboBox(page);
        list->setObjectName(QStringLiteral("cmbIndicator%1").arg(i + 1));
        list->addItems(journal::IndicatorItems());
        cmbIndicator[i] = list;
        // Two lists side by side, three grid rows to each: for i = 3, col is 1 and row 3, so the
        // caption is on row 3, the list on 4 and the value box on 5.
        const int col = i % 2, row = (i / 2) * 3;
        g->addWidget(Caption(page, QStringLiteral("Select Indicator")), row, col);
        g->addWidget(list, row + 1, col);
        g->addWidget(NewBox(page, values[i]), row + 2, col);
    }
    g->setRowStretch(6, 1);
    g->setVerticalSpacing(3);
    return page;
}

QWidget *frmNotes::BuildGreeks(QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("fraGreeks"));
    auto *g = new QGridLayout(page);
    g->addWidget(Caption(page, QStringLiteral("Support \\ Resistance")), 0, 0);
    g->addWidget(NewBox(page, "txtSupport"), 1, 0);
    g->addWidget(Caption(page, QStringLiteral("Trend")), 2, 0);
    g->addWidget(NewBox(page, "txtTrend"), 3, 0);
    g->addWidget(Caption(page, QStringLiteral("Weekly and Daily in Sync?")), 4, 0);
    g->addWidget(NewBox(page, "txtSync"), 5, 0);
    auto *greeks = new QGroupBox(QStringLiteral("Greeks"), page);
    greeks->setObjectName(QStringLiteral("fraGreekValues"));
    auto *gg = new QGridLayout(greeks);
    const std::pair<const char *, const char *> rows[] = {
        {"Delta", "txtDelta"}, {"Vega", "txtVega"}, {"Gamma", "txtGamma"}, {"Theta", "txtTheta"}, {"Rho", "txtRho"}};
    int r = 0;
    for (const auto &[text, control] : rows) {
        gg->addWidget(Caption(greeks, QString::fromLatin1(text)), r, 0);
        gg->addWidget(NewBox(greeks, control), r++, 1);
    }
    // r is 5 after the five rows, so the empty row beneath them takes the spare height and the
    // boxes stay together at the top.
    gg->setRowStretch(r, 1);
    g->addWidget(greeks, 0, 1, 6, 1);
    g->setColumnStretch(0, 2);
    g->setColumnStretch(1, 1);
    g->setVerticalSpacing(3);
    return page;
}

QWidget *frmNotes::BuildResults(QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("fraResults"));
    auto *g = new QGridLayout(page);
    const std::pair<const char *, const char *> boxes[] = {{"Results", "txtResults"},
                                                           {"In hindsight what would I do different?", "txtDoDiffrent"},
                                                           {"Emotional State?", "txtEmotional"},
                                                           {"Concerns about Trade?", "txtConcerns"}};
    int i = 0;
    for (const auto &[text, control] : boxes) {
        const int col = i % 2, row = (i / 2) * 2;
        g->addWidget(Caption(page, QString::fromLatin1(text)), row, col);
        g->addWidget(NewBox(page, control), row + 1, col);
        ++i;
    }
    g->setVerticalSpacing(3);
    return page;
}

QWidget *frmNotes::BuildScreenShots(QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("fraScreenShots"));
    auto *g = new QGridLayout(page);
    grdPicture = new Grid(page);
    grdPicture->setObjectName(QStringLiteral("grdPicture"));
    cmdAddNewScreenShot = new QPushButton(QStringLiteral("&Add"), page);
    cmdAddNewScreenShot->setObjectName(QStringLiteral("cmdAddNewScreenShot"));
    cmdAddNewScreenShot->setAutoDefault(false);
    g->addWidget(grdPicture, 0, 0, 1, 2);
    g->addWidget(cmdAddNewScreenShot, 1, 1);
    g->setColumnStretch(0, 1);
    return page;
}

void frmNotes::GridSetup()
{
    Grid &g = *grdPicture;
    g.SetCols(colPictureCount);
    // Row 0 is the header and the one fixed row. ResetEntry and LoadScreenShots go back to
    // SetRows(1) to drop the pictures and keep it.
    g.SetRows(1);
    g.SetFixedRows(1);
    g.SetFixedCols(0);
    const char *headers[] = {"Pic ID", "Screen Shot #", "File Path & Name", "Edit & View"};
    const int widths[] = {1080, 1560, 8295, 1080};
    for (int c = 0; c < colPictureCount; ++c) {
        g.SetTextMatrix(0, c, QString::fromLatin1(headers[c]));
        g.SetColWidth(c, widths[c]);
    }
    // Hidden but still filled: grdPicture_Click reads the picture's number from this column.
    g.SetColHidden(colPicId, true);
    g.SetColHidden(colShot, true);
    g.SetColAlignment(colPath, alignLeftCenter);
    g.SetCell(cpAlignment, 0, colEdit, int(alignCenterCenter));
}

// ---- the entry

QString frmNotes::BoxText(const QString &column) const
{
    QWidget *box = boxes_.value(column);
    if (auto *text = qobject_cast<QPlainTextEdit *>(box))
        return text->toPlainText();
    if (auto *line = qobject_cast<QLineEdit *>(box))
        return line->text();
    return QString();
}

void frmNotes::SetBoxText(const QString &column, const QString &text)
{
    QWidget *box = boxes_.value(column);
    if (auto *multi = qobject_cast<QPlainTextEdit *>(box))
        multi->setPlainText(text);
    else if (auto *line = qobject_cast<QLineEdit *>(box))
        line->setText(text);
}

// Turns the window into a blank new entry dated today; with lblRec_ID cleared, Entry gives a
// notesId of 0.
void frmNotes::ResetEntry()
{
    for (auto it = boxes_.cbegin(); it != boxes_.cend(); ++it)
        SetBoxText(it.key(), QString());
    for (QComboBox *list : cmbEMA) {
        list->setCurrentIndex(-1);
        list->setEditText(QString());
    }
    for (QComboBox *list : cmbIndicator)
        list->setCurrentIndex(-1);
    dtDate->SetCustomFormat(DateFormat);
    dtDate->SetValue(zv::Clock::Today());
    for (QLabel *label : {lblRec_ID, lblTrade_ID, lblcode_ID, lblCode})
        label->clear();
    TopBar->setCaption(kCaption);
    grdPicture->SetRows(1);
    tabStrip->SetSelected(QStringLiteral("1I"));
    // What was remembered of the earlier entry must not be compared with a new one.
    opened_ = lot_state::Opened();
}

// An ID of 0 or less matches nothing: an empty label also reads as 0, so without the guard a new
// entry would answer true for ID 0. blnIsNotes chooses the trade number when true and the note
// number when false.
bool frmNotes::Shows(int ID, bool blnIsNotes) const
{
    if (ID <= 0)
        return false;
    return blnIsNotes ? Number(lblTrade_ID) == ID : Number(lblRec_ID) == ID;
}

journal::NoteSave frmNotes::Entry() const
{
    journal::NoteSave n;
    n.notesId = Number(lblRec_ID);
    n.tradeId = lblTrade_ID->text();
    n.codeId = Number(lblcode_ID);
    n.code = lblCode->text();
    // An empty date box is saved as today.
    n.date = dtDate->IsEmpty() ? zv::Clock::Today() : dtDate->DateValue();
    for (auto it = boxes_.cbegin(); it != boxes_.cend(); ++it)
        n.texts.insert(it.key(), BoxText(it.key()));
    // EmaColumns and cmbEMA go by the same index, as do IndicatorColumns and cmbIndicator below,
    // so the column lists must keep the order of the controls.
    for (std::size_t i = 0; i < journal::EmaColumns.size(); ++i)
        n.texts.insert(QString::fromLatin1(journal::EmaColumns[i]), cmbEMA[i]->currentText());
    for (std::size_t i = 0; i < journal::IndicatorColumns.size(); ++i) {
        // With nothing selected, n.indicators[i] is left as NoteSave made it rather than given an
        // empty text.
        if (cmbIndicator[i]->currentIndex() >= 0)
            n.indicators[i] = cmbIndicator[i]->currentText();
    }
    n.opened = opened_;
    return n;
}

// Reads the stored row by lblRec_ID, then records the columns this window would write if nothing
// were changed. A difference caused merely by showing, such as a missing date shown as another
// one, can then be told from the trader's change. Needs the labels and boxes filled already, so
// Update calls it last.
void frmNotes::RememberStored()
{
    opened_ = lot_state::Opened::Read(Globals::Portfolio(), lot_state::Row::Note, Number(lblRec_ID));
    const journal::NoteSave shown = Entry();
    opened_.SetUntouched(journal::NoteColumns(shown, shown.codeId));
}

// Loads an entry by trade number when blnIsNotes is true, by note number otherwise. lblCode is not
// filled here, and a list without a stored indicator keeps its selection, so ResetEntry belongs
// before a change of entry.
void frmNotes::Update(int ID, bool blnIsNotes)
{
    try {
        const std::optional<journal::NoteEntry> e = journal::ReadNote(Globals::Portfolio(), ID, blnIsNotes);
        if (!e) {
            // Only a trade can stand for an entry not stored yet; an unknown Notes_ID ties it to nothing.
            if (blnIsNotes)
                lblTrade_ID->setText(QString::number(ID));
            return;
        }
        dtDate->SetCustomFormat(DateFormat);
        if (e->lastUpdate.IsDate())
            dtDate->SetValue(zv::CDate(e->lastUpdate));
        // A Null trade becomes an empty text, which Number reads as 0, so Shows matches it with no
        // trade.
        lblTrade_ID->setText(e->tradeId.IsNull() ? QString() : zv::CStr(e->tradeId));
        lblRec_ID->setText(QString::number(e->notesId));
        lblcode_ID->setText(QString::number(e->codeId));
        for (const journal::NoteField &f : journal::NoteBoxes())
            SetBoxText(QString::fromLatin1(f.column), e->texts.value(QString::fromLatin1(f.column)));
        // Set as text, not by index, so that settings typed by the trader and not in the list come
        // back too.
        for (std::size_t i = 0; i < journal::EmaColumns.size(); ++i)
            cmbEMA[i]->setEditText(e->texts.value(QString::fromLatin1(journal::EmaColumns[i])));
        for (std::size_t i = 0; i < journal::IndicatorColumns.size(); ++i) {
            if (e->indicators[i])
                SelectComboByText(*e->indicators[i], cmbIndicator[i]);
        }
        RememberStored();
    } catch (const zv::Error &err) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Update"), err);
    }
}

// Stores the entry and gives true once that is done. A date that cannot be read or a failed save
// gives false and leaves the window open with its contents.
bool frmNotes::btnSave_Click()
{
    if (DateBoxes::RefuseUnreadDates({dtDate}))
        return false;
    const journal::NoteSave n = Entry();
    const journal::NoteSaved saved = journal::SaveNote(n, kModule);
    if (!saved.saved)
        return false;
    // Written back so that another save from the same window passes this note's number instead of
    // 0; a codeId of 0 leaves its label as it was.
    lblRec_ID->setText(QString::number(saved.notesId));
    if (saved.codeId > 0)
        lblcode_ID->setText(QString::number(saved.codeId));
    if (!blnLoading) {
        // Nothing of the window is used after Forms::Unload; only the result is returned.
        Forms::Unload(this);
        return true;
    }
    // Still open on what it has stored: a later save tells the trader's changes from that.
    try {
        // A failed read is logged and the result stays true, since the note itself is stored.
        RememberStored();
    } catch (const zv::Error &err) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("btnSave_Click"), err);
    }
    return true;
}

// Saves with the window kept open: blnLoading stops btnSave_Click from unloading it, so lblRec_ID
// can be read after the save. The former value is put back, so a later click on Save closes as
// usual. Gives the note's number, or 0 when the save fails.
int frmNotes::SaveEntry()
{
    const bool was = blnLoading;
    blnLoading = true;
    const bool saved = btnSave_Click();
    blnLoading = was;
    return saved ? Number(lblRec_ID) : 0;
}

// Saves first because the trade window is given the note's number, which a new entry gets only
// from the save. The number and code are copied over before Forms::Unload, and this window closes
// even when no trade window could be loaded.
void frmNotes::cmdTrade_Click()
{
    try {
        // A failed save has been told; the trade window would get no entry to link.
        if (SaveEntry() == 0)
            return;
        QCoreApplication::processEvents();
        if (QWidget *trade = Forms::LoadFormFor(frmTradeFace::Name, kModule, QStringLiteral("cmdTrade_Click"))) {
            modWindows::ShowInFront(trade);
            trade->setFocus();
            Forms::SetChildText(trade, frmTradeFace::names::lblNotes_ID, lblRec_ID->text());
            Forms::SetChildText(trade, frmTradeFace::names::txtSecurityCode, lblCode->text());
        }
        Forms::Unload(this);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("cmdTrade_Click"), e);
    }
}

// ---- screen shots

void frmNotes::LoadScreenShots()
{
    try {
        Grid &g = *grdPicture;
        g.SetRows(1);
        const QString folder = journal::ScreenShotsFolder();
        for (const journal::PictureRow &p : journal::ReadPictures(Globals::Portfolio(), Number(lblRec_ID))) {
            // Rows() before the growth is the index of the new row: with the header alone it is 1,
            // and the count becomes 2.
            const int row = g.Rows();
            g.SetRows(row + 1);
            g.SetTextMatrix(row, colPicId, QString::number(p.picId));
            g.SetTextMatrix(row, colPath, journal::ShortPicturePath(folder + p.filePath));
            g.SetCell(cpPicture, row, colEdit, imgButton_);
            g.SetCell(cpPictureAlignment, row, colEdit, int(alignCenterCenter));
        }
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("LoadScreenShots"), e);
    }
}

void frmNotes::cmdAddNewScreenShot_Click()
{
    try {
        QWidget *viewer =
            Forms::LoadFormFor(frmViewGraphsFace::Name, kModule, QStringLiteral("cmdAddNewScreenShot_Click"));
        if (!viewer)
            return;
        modWindows::ShowInFront(viewer);
        frmViewGraphsFace::SetEntry(viewer, Number(lblRec_ID), lblCode->text());
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("cmdAddNewScreenShot_Click"), e);
    }
}

void frmNotes::grdPicture_Click()
{
    try {
        Grid &g = *grdPicture;
        const int row = g.MouseRow();
        // Only the edit column of a picture row counts: row < 1 leaves out the header, and the
        // upper bound a place past the last row.
        if (g.MouseCol() != colEdit || row < 1 || row >= g.Rows())
            return;
        modWindows::WaitCursor hourglass;
        QWidget *viewer = Forms::LoadFormFor(frmViewGraphsFace::Name, kModule, QStringLiteral("grdPicture_Click"));
        if (!viewer)
            return;
        frmViewGraphsFace::Load_Pic(viewer, int(zv::Val(g.TextMatrix(row, colPicId))));
        modWindows::ShowInFront(viewer);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("grdPicture_Click"), e);
    }
}

// ---- the top bar

void frmNotes::Report(short mode, const char *routine)
{
    try {
        // The report is queried by note number, so what has been typed but not saved is not in it.
        PrintReport(journal::NotesReportFile, journal::NotesReportSql(), mode, {Number(lblRec_ID)});
    } catch (const zv::Error &e) {
        printreport::LogFailure(capplog::Form, kModule, QString::fromLatin1(routine), e);
    }
}

void frmNotes::ctlTopBar_HelpClick()
{
    try {
        if (!AppHelp)
            return;
        AppHelp->SetHHTopicID(68);
        AppHelp->SetHHWindow(QStringLiteral("Main"));
        AppHelp->HHDisplayTopicID(nullptr);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("ctlTopBar_HelpClick"), e);
    }
}

// ---- showing and closing

void frmNotes::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (placed_)
        return;
    placed_ = true;
    try {
        StartupWindowpos(this, false, true, true, true, true, 10665, 5460);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Form_Load"), e);
    }
}

void frmNotes::resizeEvent(QResizeEvent *event)
{
    // The layout can be run without a Qt event: a null event skips the base class and does the
    // rest.
    if (event)
        QWidget::resizeEvent(event);
    const int bar = ctlTopBar::HeightTwips / Tw;
    const int buttonH = 375 / Tw, buttonW = 1215 / Tw, gap = 6;
    // The least size that lays nothing over anything: the three buttons side by side, and the tabs with a
    // few lines of their page.
    const QSize least(3 * buttonW + 4 * gap, bar + buttonH + 5 * gap + 2400 / Tw);
    // setMinimumSize can lead back into this method, so it is called only when the value differs.
    if (minimumSize() != least)
        setMinimumSize(least);
    // With a gap of 6, the strip's bottom is at h - buttonH - 18 and the buttons start at h -
    // buttonH - 6, 12 pixels below. Measuring from least keeps the layout from overlapping while
    // the window is still smaller.
    const int w = std::max(width(), least.width()), h = std::max(height(), least.height());
    TopBar->setGeometry(0, 0, w, bar);
    tabStrip->setGeometry(gap, bar + gap, std::max(0, w - 2 * gap), std::max(0, h - bar - buttonH - 4 * gap));
    const int y = h - buttonH - gap;
    btnCancel->setGeometry(w - gap - buttonW, y, buttonW, buttonH);
    btnSave->setGeometry(w - 2 * (gap + buttonW), y, buttonW, buttonH);
    cmdTrade->setGeometry(gap, y, buttonW, buttonH);
}

// Runs once, from closeEvent or the destructor. The tree reload and the StartupWindowpos call have
// a try block each, so an error in the first does not prevent the second.
void frmNotes::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    try {
        // The search tree lists this entry as last stored.
        frmFindNotesFace::LoadTreeView();
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Form_Unload"), e);
    }
    try {
        if (placed_)
            StartupWindowpos(this, true, true, true, true, true, 0, 0);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Form_Unload"), e);
    }
}

// Form_Unload comes before Forms::Unload gives up the window, which happens here only for an
// accepted close without the zvUnloaded mark.
void frmNotes::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    QWidget::closeEvent(event);
    if (event->isAccepted() && !property("zvUnloaded").toBool())
        Forms::Unload(this);
}
