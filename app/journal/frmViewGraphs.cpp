/*
 * Pastes a picture from the clipboard, writes it to disk as BMP or JPEG, stores a row linking it
 * to a trade note, and shows, opens, prints or deletes it later. The state between calls sits in
 * the widgets: hidden labels hold the picture id, the entry id and the code, and lblCurrent
 * carries the file path as a property. The notes window must fill in the entry id and code before
 * a paste, because SavePic reads both. Work on the database, files and printer catches zv::Error
 * and logs it, so a failure leaves the window open. Saved window settings are read on opening and
 * written once on unload.
 */
#include "journal/frmViewGraphs.h"

#include "addon/dib/DibInterface.h"
#include "common/Globals.h"
#include "common/Look.h"
#include "common/SettingsStore.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmNotesFace.h"
#include "common/modForms.h"
#include "common/modFunctions.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "journal/NotesStore.h"
#include "journal/frmViewGraphsFace.h"
#include "shell/ImgScroller.h"

#include "runtime/Clock.h"
#include "runtime/Error.h"
#include "ui/Desktop.h"
#include "ui/Ui.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

// These three names are also spelled in frmViewGraphsFace.h, where callers reach the window by
// name. Renaming one of the members means changing it there as well.
ZV_FACE_CHECK(frmViewGraphs, frmViewGraphsFace, Load_Pic);
ZV_FACE_CHECK(frmViewGraphs, frmViewGraphsFace, lblNotes_ID);
ZV_FACE_CHECK(frmViewGraphs, frmViewGraphsFace, lblCode);

namespace {

const QString kModule = QStringLiteral("frmViewGraphs");
constexpr int Tw = modWindows::TwipsPerPixel;
const QString kEdit = QStringLiteral("Click here to edit this picture.");
const char *const kPathProperty = "Tag";

// Takes twips and sets pixels. The division truncates, and a negative width or height becomes 0,
// which can happen when a size is computed by subtracting margins.
void Place(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(left / Tw, top / Tw, std::max(0, width / Tw), std::max(0, height / Tw));
}

void PlaceAt(QWidget *w, int left, int top)
{
    w->move(left / Tw, top / Tw);
}

} // namespace

frmViewGraphs::frmViewGraphs(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, frmViewGraphsFace::Name);
    setWindowTitle(QStringLiteral("Screen Shots"));
    setFont(Look::ProgramFont(8.25));

    TopBar = new ctlTopBar(this);
    TopBar->setObjectName(QStringLiteral("ctlTopBar"));
    TopBar->setCaption(QStringLiteral("Screen Shots"));
    TopBar->setEnablePrint(true);
    TopBar->setEnableMenu(false);

    imgChart = new ImgScroller(this);
    imgChart->setObjectName(QStringLiteral("imgChart"));

    frmLabel = new QFrame(this);
    frmLabel->setObjectName(QStringLiteral("frmLabel"));
    frmLabel->setFrameShape(QFrame::NoFrame);
    Place(frmLabel, 0, ctlTopBar::HeightTwips, 9000, 0);
    frmLabel->resize(9000 / Tw, 300 / Tw);
    lblCurrent = new QLabel(QStringLiteral("Current File"), frmLabel);
    lblCurrent->setObjectName(QStringLiteral("lblCurrent"));
    lblCurrent->setFont(Look::ProgramFont(8.25, true));
    lblCurrent->setCursor(Qt::PointingHandCursor);
    lblCurrent->setToolTip(QStringLiteral("Click to open the file for editing."));
    lblCurrent->setGeometry(6, 2, 9000 / Tw - 12, 300 / Tw - 4);
    lblCurrent->installEventFilter(this);

    // Never visible: these labels are the window's storage for ids and the code, kept as text. The
    // notes window writes lblNotes_ID and lblCode through SetEntry, where an entry id of 0 means
    // the entry is not stored yet.
    for (QLabel **label : {&lblPic_ID, &lblNotes_ID, &lblCode}) {
        *label = new QLabel(this);
        (*label)->setVisible(false);
    }
    lblPic_ID->setObjectName(QStringLiteral("lblPic_ID"));
    lblNotes_ID->setObjectName(QStringLiteral("lblNotes_ID"));
    lblCode->setObjectName(QStringLiteral("lblCode"));

    chkStrech = new QCheckBox(QStringLiteral("Fit Image to window"), this);
    chkStrech->setObjectName(QStringLiteral("chkStrech"));
    chkStrech->adjustSize();
    auto button = [this](const QString &text, const char *name, int width) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->resize(width / Tw, 375 / Tw);
        return b;
    };
    // The doubled && shows one ampersand, while the single & before Save makes S the shortcut key.
    btnClip = button(QStringLiteral("Load && &Save Image from Clipboard"), "btnClip", 3000);
    btnDelete = button(QStringLiteral("Delete Image..."), "btnDelete", 1800);
    btnCancel = button(QStringLiteral("&Close"), "btnCancel", 1800);

    connect(btnClip, &QPushButton::clicked, this, [this] { btnClip_Click(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDelete_Click(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Click(); });
    // clicked fires for the user's click but not for setChecked, so restoring the saved setting
    // below does not run chkStrech_Click.
    connect(chkStrech, &QCheckBox::clicked, this, [this] { chkStrech_Click(); });
    connect(TopBar, &ctlTopBar::PrintClick, this, [this] { ctlTopBar_PrintClick(); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [this] { ctlTopBar_HelpClick(); });

    // A setting that cannot be read is only logged, and the window still opens. The default "1"
    // means fit to window when nothing has been saved.
    try {
        const QString stretch =
            Settings().GetSetting(QStringLiteral("Settings"), QStringLiteral("StretchImage"), QStringLiteral("1"));
        chkStrech->setChecked(zv::Val(stretch) != 0);
        // Passed on by hand because setChecked alone does not reach the viewer.
        imgChart->SetStretchIt(chkStrech->isChecked());
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Form_Load"), e);
    }

    resize(11250 / Tw, 8055 / Tw);
    modWindows::Dock(this);
}

frmViewGraphs::~frmViewGraphs()
{
    // Covers a window destroyed without a close event. The child widgets still exist here, since
    // the base class deletes them later, so chkStrech can be read.
    Form_Unload();
}

QString frmViewGraphs::CurrentFile() const
{
    // A label without the property gives an empty string, which callers take as no file known.
    return lblCurrent->property(kPathProperty).toString();
}

void frmViewGraphs::SetCurrentFile(const QString &path)
{
    lblCurrent->setProperty(kPathProperty, path);
}

// ---- paste and save

void frmViewGraphs::btnClip_Click()
{
    try {
        const QClipboard *clipboard = QGuiApplication::clipboard();
        const QImage image = clipboard ? clipboard->image() : QImage();
        if (image.isNull()) {
            ShowMessage(QStringLiteral("There is no picture on the clipboard to paste.\r\nTo add a picture to the "
                                       "clipboard press ALT + PrintScreen keys at the same time. This will capture "
                                       "the active window to the clipboard."),
                        zv::ui::buttons::OK, zv::ui::icon::Information);
            return;
        }
        // Asked only when a picture is already shown; an empty viewer takes the paste straight
        // away.
        if (!imgChart->Picture().isNull() &&
            ShowMessage(QStringLiteral("This will overwrite you existing picture.\r\nDo you wish to continue?"),
                        zv::ui::buttons::YesNo, zv::ui::icon::Information) == zv::ui::result::No)
            return;
        modWindows::WaitCursor hourglass;
        // The viewer must hold the new picture before SavePic runs, because SavePic takes the
        // picture from imgChart and not from the clipboard.
        imgChart->SetPicture(QPixmap::fromImage(image));
        LayOut();
        SavePic(int(zv::Val(lblPic_ID->text())));
        frmNotesFace::LoadScreenShots();
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("btnClip_Click"), e);
    }
}

// Writes the file first, then the entry if it has no id yet, then the picture row, since the row
// needs both the file name and the entry id. False means no picture row was confirmed; errors are
// logged here and do not reach the caller.
bool frmViewGraphs::SavePic(int Pic_ID)
{
    QString written; // the file this save wrote, removed again when its entry cannot be stored
    try {
        const QString folder = journal::ScreenShotsFolder();
        // mkpath also succeeds when the folder already exists, so this fails only when the folder
        // cannot be made.
        if (!QDir().mkpath(folder))
            throw zv::Error(76, QStringLiteral("The folder %1 could not be made.").arg(folder));
        const QPixmap picture = imgChart->Picture();
        if (picture.isNull())
            return false;
        int notesId = int(zv::Val(lblNotes_ID->text().trimmed()));
        // The entry is stored through its own window; without it there is nothing to tie the picture to.
        if (notesId == 0 && !IsFormLoaded(frmNotesFace::Name)) {
            ShowMessage(QStringLiteral("The trade note this picture belongs to has been closed and was never saved."
                                       "\r\nPlease open the note again and add the picture from there."),
                        zv::ui::buttons::OK, zv::ui::icon::Information);
            return false;
        }
        modWindows::WaitCursor hourglass;
        const QString name =
            journal::ScreenShotFileName(folder, lblCode->text(), zv::Clock::Now().ToQDateTime(), Save_as_BMP);
        // Joined without a separator, so ScreenShotsFolder must return a path that ends in one.
        // Load_Pic relies on the same rule.
        const QString path = folder + name;
        if (Save_as_BMP) {
            if (!picture.toImage().save(path, "BMP"))
                throw zv::Error(75, QStringLiteral("The picture could not be written to %1.").arg(path));
        } else {
            DibPtr dib = zv::com::CreateObject<_cDIBSection>(zv::com::CLSID_cDIBSection);
            dib->CreateFromPicture(picture.toImage());
            dib->SaveJPG(dib.Get(), path, 300);
        }
        written = path;
        if (notesId == 0) {
            // The first picture of a new entry forces the entry to be stored, as the row needs a
            // real Notes_ID. The notes window stays open.
            notesId = frmNotesFace::SaveEntry();
            if (notesId == 0) {
                // The failed save has been told; a file no row names would only lie in the folder.
                QFile::remove(written);
                return false;
            }
            // Kept so that the next paste finds a nonzero id and does not store the entry again.
            lblNotes_ID->setText(QString::number(notesId));
        }
        // Only the bare file name goes into the row; Load_Pic puts the folder in front again. The
        // returned id is kept in lblPic_ID, so another paste in this window passes that id back to
        // StorePicture.
        const int picId = journal::StorePicture(Globals::Portfolio(), Pic_ID, name, notesId);
        lblPic_ID->setText(QString::number(picId));
        if (FileExists(path)) {
            SetCurrentFile(path);
            lblCurrent->setText(kEdit);
        }
        return true;
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("SavePic"), e);
        return false;
    }
}

// ---- show, delete, open

void frmViewGraphs::Load_Pic(int l_ID)
{
    try {
        const std::optional<journal::PictureRow> row = journal::ReadPicture(Globals::Portfolio(), l_ID);
        // An unknown id leaves the window exactly as it was.
        if (!row)
            return;
        const QString path = journal::ScreenShotsFolder() + row->filePath;
        QPixmap picture;
        // An empty file name would make path the bare folder, so it is ruled out before the file
        // test.
        const bool exists = !row->filePath.isEmpty() && FileExists(path);
        if (exists)
            picture.load(path);
        // Covers both a missing file and one that Qt cannot read. In the second case the path is
        // still kept below, so the file can be opened or deleted from here.
        if (picture.isNull())
            imgChart->Clear();
        else
            imgChart->SetPicture(picture);
        // A missing file leaves no path behind, so a delete cannot reach the picture shown before.
        SetCurrentFile(exists ? path : QString());
        // The text is set even when the file is missing; lblCurrent_Click then does nothing
        // because the path is empty.
        lblCurrent->setText(kEdit);
        lblPic_ID->setText(QString::number(l_ID));
        LayOut();
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Load_Pic"), e);
    }
}

void frmViewGraphs::btnDelete_Click()
{
    try {
        if (!imgChart->Picture().isNull() &&
            ShowMessage(QStringLiteral("This will DELETE your existing picture.\r\nDo you wish to continue?"),
                        zv::ui::buttons::YesNo, zv::ui::icon::Information) == zv::ui::result::No)
            return;
        // The row first: a row that cannot go keeps its file.
        journal::DeletePicture(Globals::Portfolio(), int(zv::Val(lblPic_ID->text())));
        const QString path = CurrentFile();
        if (FileExists(path))
            QFile::remove(path);
        // The empty text also makes lblCurrent_Click ignore clicks after a delete.
        lblCurrent->clear();
        imgChart->Clear();
        imgChart->Refresh();
        frmNotesFace::LoadScreenShots();
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("btnDelete_Click"), e);
    }
}

void frmViewGraphs::lblCurrent_Click()
{
    try {
        const QString path = CurrentFile();
        if (lblCurrent->text().isEmpty() || path.isEmpty())
            return;
        if (zv::ui::OpenFile(path) == zv::ui::OpenResult::NotFound)
            ShowMessage(QStringLiteral("Error opening ") + path, zv::ui::buttons::OK, zv::ui::icon::Warning);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("lblCurrent_Click"), e);
    }
}

bool frmViewGraphs::eventFilter(QObject *watched, QEvent *event)
{
    // QLabel has no clicked signal, so the left button's release is caught here. The event is
    // passed on afterwards and the label still gets it.
    if (watched == lblCurrent && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        lblCurrent_Click();
    return QWidget::eventFilter(watched, event);
}

// ---- print, fit, help, close

void frmViewGraphs::ctlTopBar_PrintClick()
{
    try {
        const QPixmap picture = imgChart->Picture();
        if (picture.isNull())
            return;
        if (QPrinterInfo::defaultPrinterName().isEmpty()) {
            ShowMessage(QStringLiteral("There is no printer to print the picture on. Please install a printer and "
                                       "try again."),
                        zv::ui::buttons::OK, zv::ui::icon::Information);
            return;
        }
        QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
        printer.setPageOrientation(QPageLayout::Landscape);
        // Puts the painter's origin at the paper's corner instead of the printable area's, so the
        // 0.25 cm below is measured from the edge of the sheet.
        printer.setFullPage(true);
        QPainter painter;
        if (!painter.begin(&printer))
            throw zv::Error(75, QStringLiteral("The printer %1 could not be started.").arg(printer.printerName()));
        // 0.25 cm from the page's corner, at the picture's own size.
        const double perCm = printer.resolution() / 2.54;
        // Converts screen pixels to printer dots so the picture keeps its physical size. At 600
        // dpi and a 96 dpi screen the scale is 6.25, so 800 pixels become 5000 dots, and the 0.25
        // cm offset is about 59 dots. The fallback of 96 also avoids dividing by zero.
        const double scale = printer.resolution() / double(logicalDpiX() > 0 ? logicalDpiX() : 96);
        const QSizeF size(picture.width() * scale, picture.height() * scale);
        painter.drawPixmap(QRectF(QPointF(0.25 * perCm, 0.25 * perCm), size), picture, QRectF(picture.rect()));
        painter.end();
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("ctlTopBar_PrintClick"), e);
    }
}

void frmViewGraphs::chkStrech_Click()
{
    try {
        // Changes the viewer only; the choice is saved when the window unloads.
        imgChart->SetStretchIt(chkStrech->isChecked());
        LayOut();
        update();
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("chkStrech_Click"), e);
    }
}

void frmViewGraphs::ctlTopBar_HelpClick()
{
    if (!AppHelp)
        return;
    AppHelp->SetHHTopicID(70);
    AppHelp->SetHHWindow(QStringLiteral("Main"));
    AppHelp->HHDisplayTopicID(nullptr);
}

void frmViewGraphs::btnCancel_Click()
{
    // The Close button empties the whole clipboard, whatever it holds. Closing the window by other
    // means does not pass through here.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->clear();
    Forms::Unload(this);
}

void frmViewGraphs::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (placed_)
        return;
    // Set before the call, so a placement that fails is not tried again on the next show.
    // Form_Unload also reads it, to skip the position call for a window that was never shown.
    placed_ = true;
    try {
        StartupWindowpos(this, false, true, true, true, true, 11250, 8055);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Form_Load"), e);
    }
}

void frmViewGraphs::LayOut()
{
    const int top = ctlTopBar::HeightTwips;
    // The buttons from the right edge, each as wide as its text made it; the least size keeps them clear
    // of the check box and leaves the picture some room.
    const int gap = 200 / Tw;
    // The four gaps lie between check box and Delete, Delete and Clip, Clip and Close, and Close
    // and the right edge. In height, a least size of top + 3100 twips leaves the picture about
    // 2000, as 1100 go to the strips above and below it.
    const QSize least(80 / Tw + chkStrech->width() + 4 * gap + btnDelete->width() + btnClip->width() +
                          btnCancel->width(),
                      (top + 500 + 1500 + 1100) / Tw);
    // Raising the minimum can resize the window and so call LayOut again. The comparison ends that
    // recursion, because the second pass finds the size already set.
    if (minimumSize() != least)
        setMinimumSize(least);
    // Back to twips for the sums below. Taking the larger value keeps the controls from
    // overlapping while the window is still smaller than its minimum.
    const int w = std::max(width(), least.width()) * Tw, h = std::max(height(), least.height()) * Tw;
    TopBar->setGeometry(0, 0, w / Tw, top / Tw);
    PlaceAt(frmLabel, 0, top);
    // The picture ends 600 twips above the bottom edge and the buttons start at 500, which leaves
    // 100 between them.
    Place(imgChart, 50, top + 500, w - 150, h - top - 1100);
    const int y = (h - 500) / Tw;
    btnCancel->move(w / Tw - gap - btnCancel->width(), y);
    btnClip->move(btnCancel->x() - gap - btnClip->width(), y);
    // Placed from right to left, each button using the x of the one before, so this order must
    // stay.
    btnDelete->move(btnClip->x() - gap - btnDelete->width(), y);
    PlaceAt(chkStrech, 80, h - 450);
}

void frmViewGraphs::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

void frmViewGraphs::Form_Unload()
{
    // Reached from both closeEvent and the destructor; only the first call saves.
    if (unloaded_)
        return;
    unloaded_ = true;
    try {
        if (placed_)
            StartupWindowpos(this, true, true, true, true, true, 0, 0);
        // Stored as "1" or "0", which the constructor reads back as a number.
        Settings().SaveSetting(QStringLiteral("Settings"), QStringLiteral("StretchImage"),
                               chkStrech->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Form_Unload"), e);
    }
}

void frmViewGraphs::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    QWidget::closeEvent(event);
    // Closing from the title bar has not gone through Forms::Unload yet, so it is called here. The
    // zvUnloaded property keeps a window already marked as unloaded from being unloaded twice.
    if (event->isAccepted() && !property("zvUnloaded").toBool())
        Forms::Unload(this);
}
