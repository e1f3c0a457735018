/*
 * Shows one month's notes as a tree of exchanges, codes, entries and new-entry nodes, and opens,
 * deletes or offers a popup for the node picked. LoadTreeView reads the nodes for the month held
 * in cmbMonth and stores the key and code of each in its item, so a click needs no further lookup.
 * Clicks from the mouse, the keyboard and callers of tvNotes_NodeClick end in NodeClick, where
 * blnNoClick reduces a click to recording the key and blnDelete turns it into a delete. ShowPopup
 * picks the menu items from the recorded key, so NodeClick has to run first. Closing and
 * destruction share Form_Unload, which does its work once.
 */
#include "journal/frmFindNotes.h"

#include "common/Globals.h"
#include "common/Look.h"
#include "common/WaitCursor.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmFindNotesFace.h"
#include "common/faces/frmNotesFace.h"
#include "common/modForms.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "journal/NotesTree.h"
#include "shell/mdiMainFace.h"

#include "controls/imagelist/ImageList.h"
#include "runtime/Clock.h"
#include "runtime/Error.h"
#include "runtime/Format.h"
#include "ui/Ui.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

ZV_FACE_CHECK(frmFindNotes, frmFindNotesFace, blnNoClick);
ZV_FACE_CHECK(frmFindNotes, frmFindNotesFace, blnDelete);
ZV_FACE_CHECK(frmFindNotes, frmFindNotesFace, tvNotes_NodeClick);
ZV_FACE_CHECK(frmFindNotes, frmFindNotesFace, LoadTreeView);

namespace {

const QString kModule = QStringLiteral("frmFindNotes");
const QString kMenu = QStringLiteral("mnuTreeView");
constexpr int Tw = modWindows::TwipsPerPixel;

void Log(const char *routine, const zv::Error &e, bool display = true)
{
    LogToAppLog(capplog::Form, kModule, QString::fromLatin1(routine), e, display);
}

} // namespace

frmFindNotes::frmFindNotes(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, frmFindNotesFace::Name);
    setWindowTitle(QStringLiteral("Notes Search"));
    setFont(Look::ProgramFont(8.25));

    TopBar = new ctlTopBar(this);
    TopBar->setObjectName(QStringLiteral("ctlTopBar"));
    TopBar->setCaption(QStringLiteral("Notes Search"));
    TopBar->setEnablePrint(false);

    // Pictures 2, 5 and 6 of the list: folders, entries and the new-entry node.
    imList = new zv::controls::ImageList(this);
    // The position in this array is the number NotesNode::image picks by, so the places in between
    // must stay filled: counted from 1, menu-portfolio.svg is 2, menu-diary.svg is 5 and
    // grid-add.svg is 6.
    const char *pictures[] = {"menu-item.svg", "menu-portfolio.svg", "menu-item.svg",
                              "menu-item.svg", "menu-diary.svg",     "grid-add.svg"};
    for (const char *p : pictures)
        imList->Add(Look::Picture(QString::fromLatin1(p), QSize(16, 16)));

    tvNotes = new QTreeWidget(this);
    tvNotes->setObjectName(QStringLiteral("tvNotes"));
    tvNotes->setHeaderHidden(true);
    tvNotes->setColumnCount(1);
    tvNotes->setRootIsDecorated(true);
    // Mouse events reach the viewport and key events the tree itself, so eventFilter has to be
    // installed on both.
    tvNotes->viewport()->installEventFilter(this);
    tvNotes->installEventFilter(this);

    fraMonth = new QFrame(this);
    fraMonth->setObjectName(QStringLiteral("fraMonth"));
    fraMonth->setFrameShape(QFrame::NoFrame);
    auto *row = new QHBoxLayout(fraMonth);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("View notes for"), fraMonth));
    cmbMonth = new QComboBox(fraMonth);
    cmbMonth->setObjectName(QStringLiteral("cmbMonth"));
    row->addWidget(cmbMonth, 1);
    fraMonth->resize(3000 / Tw, 330 / Tw);

    btnCCancel = new QPushButton(QStringLiteral("&Close"), this);
    btnCCancel->setObjectName(QStringLiteral("btnCCancel"));
    btnCCancel->setAutoDefault(false);
    btnCCancel->resize(2100 / Tw, 330 / Tw);

    connect(tvNotes, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { NodeClick(item); });
    connect(cmbMonth, &QComboBox::activated, this, [this] {
        if (!blnNoClick)
            LoadTreeView();
    });
    connect(btnCCancel, &QPushButton::clicked, this, [this] { Forms::Unload(this); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [this] { ctlTopBar_HelpClick(); });

    try {
        blnNoClick = true;
        // The serial stored with each month is what LoadTreeView reads back; the text is for
        // display alone.
        for (const zv::Date &d : journal::MonthList(zv::Clock::Today()))
            cmbMonth->addItem(zv::Format(zv::Variant(d), QStringLiteral("mmmm yyyy")), QVariant(d.Serial()));
        cmbMonth->setCurrentIndex(0);
        blnNoClick = false;
        // setCurrentIndex does not emit activated, so the first tree is loaded by hand.
        LoadTreeView();
    } catch (const zv::Error &e) {
        Log("Form_Load", e);
    }

    resize(5700 / Tw, 5800 / Tw);
    modWindows::Dock(this);
}

frmFindNotes::~frmFindNotes()
{
    Form_Unload();
}

// Walks the whole tree, nested items included, and gives the first item whose key matches exactly,
// or nullptr.
QTreeWidgetItem *frmFindNotes::Node(const QString &key) const
{
    for (QTreeWidgetItemIterator it(tvNotes); *it; ++it) {
        if ((*it)->data(0, KeyRole).toString() == key)
            return *it;
    }
    return nullptr;
}

// ---- the tree

void frmFindNotes::LoadTreeView()
{
    modWindows::WaitCursor hourglass;
    try {
        const zv::Date month(cmbMonth->currentIndex() >= 0 ? cmbMonth->currentData().toDouble()
                                                           : zv::Clock::Today().Serial());
        // Read before the tree is cleared: if the read throws, the old tree stays on screen.
        const journal::NotesTreeData data = journal::ReadNotesTree(Globals::Portfolio(), month, DateFormat);
        tvNotes->clear();
        QHash<QString, QTreeWidgetItem *> byKey;
        for (const journal::NotesNode &n : data.nodes) {
            // A node must come after its parent in data.nodes: a parent key not yet in byKey gives
            // nullptr, and the node would land at the top level.
            QTreeWidgetItem *parent = n.parentKey.isEmpty() ? nullptr : byKey.value(n.parentKey);
            auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvNotes);
            item->setText(0, n.text);
            item->setIcon(0, imList->Picture(n.image));
            item->setData(0, KeyRole, n.key);
            item->setData(0, CodeRole, n.code);
            item->setData(0, CodeTextRole, n.codeText);
            byKey.insert(n.key, item);
        }
        // The rest of the tree stands; the codes left out are in the log, once for the whole build.
        if (!data.skippedCodes.empty()) {
            QStringList ids;
            for (std::int32_t id : data.skippedCodes)
                ids << QString::number(id);
            Log("LoadTreeView",
                zv::Error(3021, QStringLiteral("Codes under an exchange that is not on file were left out: %1")
                                    .arg(ids.join(QStringLiteral(", ")))),
                false);
        }
    } catch (const zv::Error &e) {
        Log("LoadTreeView", e);
    }
}

// Acts on the current item under the flags as they stand: with blnNoClick still set by a right
// click it only records the key; with blnNoClick false and blnDelete true an entry goes to the
// delete question.
void frmFindNotes::tvNotes_NodeClick()
{
    // Without a selected node there is nothing to act on.
    if (QTreeWidgetItem *node = tvNotes->currentItem())
        NodeClick(node);
}

void frmFindNotes::NodeClick(QTreeWidgetItem *node)
{
    try {
        if (!node)
            return;
        // Recorded ahead of the returns below, because ShowPopup reads it even when the click
        // itself is to do nothing.
        strNodeKey = node->data(0, KeyRole).toString();
        const journal::NodeKey key = journal::ParseNodeKey(strNodeKey);
        if (key.kind == journal::NodeKind::Exchange || key.kind == journal::NodeKind::Code) {
            // A delete chosen on a node that is no entry must not wait for the next entry clicked.
            blnDelete = false;
            return;
        }
        // Tested before blnDelete, so a right click on an entry leaves a chosen delete waiting
        // rather than using it up.
        if (blnNoClick)
            return;
        if (blnDelete) {
            // Cleared before the question, so a No or a failed delete does not carry over to the
            // next entry clicked.
            blnDelete = false;
            if (key.kind != journal::NodeKind::Entry)
                return;
            MessageText = QStringLiteral("Do you wish to DELETE this record?\r\nThis operation can not be undone.");
            if (ShowMessage(MessageText, zv::ui::buttons::YesNo, zv::ui::icon::Deletion) == zv::ui::result::Yes &&
                journal::DeleteNote(Globals::Portfolio(), key.id, kModule)) {
                QCoreApplication::processEvents();
                // The rebuild deletes the items, node among them, so node must not be used after
                // this call.
                LoadTreeView();
            }
            return;
        }
        const QString code = node->data(0, CodeRole).toString();
        const QString caption = QStringLiteral("Trade notes for ") + node->data(0, CodeTextRole).toString();
        const QString routine = QStringLiteral("tvNotes_NodeClick");
        QWidget *notes = key.kind == journal::NodeKind::NewEntry
                             ? frmNotesFace::OpenNew(key.id, 0, code, caption, kModule, routine)
                             : frmNotesFace::OpenForNote(key.id, code, caption, kModule, routine);
        if (!notes)
            return;
        QCoreApplication::processEvents();
        modWindows::ShowInFront(notes);
    } catch (const zv::Error &e) {
        Log("tvNotes_NodeClick", e);
    }
}

// Chooses by the prefix of strNodeKey: ID gives no menu, New shows item 0 and hides items 1 and 2,
// and other keys do the reverse.
void frmFindNotes::ShowPopup(const QPoint &at)
{
    try {
        if (strNodeKey.startsWith(QLatin1String("ID")))
            return;
        const bool isNew = strNodeKey.startsWith(QLatin1String("New"));
        mdiMainFace::SetMenuItemVisible(kMenu, 0, isNew);
        mdiMainFace::SetMenuItemVisible(kMenu, 1, !isNew);
        mdiMainFace::SetMenuItemVisible(kMenu, 2, !isNew);
        mdiMainFace::PopupMenuAt(kMenu, at);
    } catch (const zv::Error &e) {
        Log("tvNotes_MouseUp", e);
    }
}

bool frmFindNotes::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tvNotes->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::RightButton) {
                blnNoClick = true;
                // A right click picks its node too, and the click rule records its key.
                if (QTreeWidgetItem *item = tvNotes->itemAt(mouse->position().toPoint())) {
                    // Made current so that tvNotes_NodeClick, which goes by currentItem, later
                    // acts on the node the popup was opened for.
                    tvNotes->setCurrentItem(item);
                    NodeClick(item);
                }
            } else if (mouse->button() == Qt::LeftButton) {
                // The press comes before the itemClicked of the same click, so NodeClick already
                // finds the flag cleared.
                blnNoClick = false;
            }
        } else if (event->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            ShowPopup(QCursor::pos());
            return true;
        }
    } else if (watched == tvNotes && event->type() == QEvent::KeyPress) {
        // The Menu key and Shift+F10 are a right click on the current node, the menu just below it.
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool menuKey =
            key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && (key->modifiers() & Qt::ShiftModifier));
        if (menuKey) {
            if (QTreeWidgetItem *item = tvNotes->currentItem()) {
                blnNoClick = true;
                NodeClick(item);
                // Scrolled into view first, since visualItemRect gives the item's present place
                // and the menu is put at its lower left corner.
                tvNotes->scrollToItem(item);
                const QRect rect = tvNotes->visualItemRect(item);
                ShowPopup(tvNotes->viewport()->mapToGlobal(rect.bottomLeft()));
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- showing, help and closing

void frmFindNotes::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (placed_)
        return;
    // Set before the calls below, which can run events, so that another show event does not place
    // the window or show the message again.
    placed_ = true;
    try {
        StartupWindowpos(this, false, true, true, true, true, 5700, 5800);
        QCoreApplication::processEvents();
        MessageText = QStringLiteral(
            "Did you know you can also edit and delete trading notes by right clicking on a trading entry.");
        ShowMessage(MessageText, zv::ui::buttons::OK, zv::ui::icon::Information, QString(),
                    QStringLiteral("DeleteNotes"));
    } catch (const zv::Error &e) {
        Log("Form_Load", e);
    }
}

void frmFindNotes::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The least size that lays nothing over anything: the month strip beside Close, and a few rows of notes.
    const QSize least(120 / Tw + fraMonth->width() + 8 + btnCCancel->width() + 200 / Tw, 2500 / Tw);
    // Setting the minimum can resize the window and bring another resizeEvent; the comparison
    // keeps that from repeating.
    if (minimumSize() != least)
        setMinimumSize(least);
    // Worked in twips and divided at the end. At h = 5800 the tree has 4800 from 480, ending at
    // 5280, and the strip starts at 5360, 80 twips below it.
    const int w = std::max(width(), least.width()) * Tw, h = std::max(height(), least.height()) * Tw;
    TopBar->setGeometry(0, 0, w / Tw, ctlTopBar::HeightTwips / Tw);
    tvNotes->setGeometry(120 / Tw, 480 / Tw, std::max(0, (w - 250) / Tw), std::max(0, (h - 1000) / Tw));
    fraMonth->move(120 / Tw, (h - 440) / Tw);
    btnCCancel->move(w / Tw - 200 / Tw - btnCCancel->width(), (h - 440) / Tw);
}

void frmFindNotes::ctlTopBar_HelpClick()
{
    if (!AppHelp)
        return;
    AppHelp->SetHHTopicID(8);
    AppHelp->SetHHWindow(QStringLiteral("Main"));
    AppHelp->HHDisplayTopicID(nullptr);
}

// Called by closeEvent and again by the destructor; unloaded_ lets the first call alone do the
// work, and a window that was never shown has no position to hand on.
void frmFindNotes::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    try {
        if (placed_)
            StartupWindowpos(this, true, true, true, true, true, 0, 0);
    } catch (const zv::Error &e) {
        Log("Form_Unload", e);
    }
}

void frmFindNotes::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    QWidget::closeEvent(event);
    // Forms::Unload is called only for an accepted close without the zvUnloaded mark, so a refused
    // close unloads nothing here.
    if (event->isAccepted() && !property("zvUnloaded").toBool())
        Forms::Unload(this);
}
