// Every window the program registers, opened at its first size in a 1280 x 1024 main window beside
// the docked menu, on a small portfolio with long names, dates and amounts: no visible label, box,
// list, button or grid header may show a text wider than its room.
#include "AllWindows.h"
#include "AppEnvironment.h"
#include "Portfolio.h"
#include "PortfolioGen.h"
#include "QStringPrinter.h"
#include "common/Globals.h"
#include "common/SettingsStore.h"
#include "common/capplog.h"
#include "common/modForms.h"
#include "common/modWindows.h"
#include "controls/grid/Grid.h"
#include "db/Connection.h"
#include "runtime/Clock.h"
#include "runtime/Regional.h"
#include "ui/TestBackend.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// Windows that are not opened here, each with its reason.
const QMap<QString, QString> &NotOpened()
{
    // SetUp looks the test's parameter up here and skips the test with the value as its message,
    // so a key must match the registered window name exactly.
    static const QMap<QString, QString> m{
        {QStringLiteral("frmBrowser"), QStringLiteral("a web page, loaded from a library of its own")},
    };
    return m;
}

// Controls whose fixed room cannot hold their text, by window and control, each with its reason.
const QMap<QString, QString> &FixedRoom()
{
    // A key is the window name, a slash and the control text of the Cut, as in "frmX/txtName". For
    // a grid that text also holds the column and row, so each excused cell needs a key of its own.
    // While the map is empty nothing is excused.
    static const QMap<QString, QString> m{};
    return m;
}

// The names are read when googletest generates the parameters, before any SetUp has run, so the
// windows have to be registered here first.
QStringList WindowNames()
{
    zvtest::RegisterAllWindows();
    return Forms::RegisteredNames();
}

// The doubled ampersand is parked as a control character while the single ones are removed, then
// put back as one. "&Save && Close" comes out as "Save & Close"; removing first would lose both.
QString Plain(QString text)
{
    // A mnemonic's ampersand is not drawn; a doubled one is drawn once.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The widest single line counts, not the sum of the lines. An empty text splits into one empty
// line and gives 0.
int Widest(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    return widest;
}

// Names a control for a failure message by the nearest named widget, starting at the control
// itself and stopping below the window. A control without a usable name of its own gets its class
// added: an unnamed label inside fraTop reads "fraTop (QLabel)". The qt_ names are passed over
// because Qt gives them to the inner parts of its own widgets.
QString NameOf(const QWidget *w, const QWidget *window)
{
    QStringList path;
    for (const QWidget *p = w; p && p != window; p = p->parentWidget())
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_"))) {
            // The search ends at the first name found, so the path holds one name at most.
            path.prepend(p->objectName());
            break;
        }
    // With no name on the way up, the class name stands in. That is also the case for the window
    // itself, as the loop does not run for it.
    QString name = path.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : path.join(u'/');
    if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
        name += QStringLiteral(" (") + QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(')');
    return name;
}

// One finding: the widths are in pixels, and `has` is the room that `needs` exceeds. The text is
// empty for a window that does not fit its frame.
struct Cut {
    QString control, text;
    int needs, has;
};

// The room a control gives its text and the text it shows, checked as the style draws them.
void CheckControl(QWidget *w, const QWidget *window, QList<Cut> &cuts)
{
    // A text that fills its room exactly is whole, so only a greater need is recorded.
    auto cut = [&](const QString &text, int needs, int has) {
        if (needs > has)
            cuts.append({NameOf(w, window), text, needs, has});
    };
    const QFontMetrics metrics(w->font());
    // A control the window's edge cuts off.
    const QRect place(w->mapTo(window, QPoint()), w->size());
    // Only kinds that carry text are tested against the window's edge; a plain container may reach
    // past it without a finding.
    const bool showsText = qobject_cast<QLabel *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) ||
                           qobject_cast<QAbstractButton *>(w) || qobject_cast<QGroupBox *>(w) ||
                           qobject_cast<QListWidget *>(w) || qobject_cast<zv::controls::Grid *>(w);
    if (showsText && w != window && !window->rect().contains(place) && window->rect().intersects(place)) {
        // QRect::right() is x + width - 1, so one is added to get the width the window would need.
        // A control at x 350 and 80 wide ends at 429, needs 430, and is cut in a window 400 wide.
        cut(QStringLiteral("(its place %1,%2 %3x%4)")
                .arg(place.x())
                .arg(place.y())
                .arg(place.width())
                .arg(place.height()),
            place.right() + 1, window->width());
        return;
    }
    if (auto *label = qobject_cast<QLabel *>(w)) {
        const QString text = label->text();
        // A wrapping label has no single line to measure, and a label with a picture shows that in
        // place of text.
        if (text.isEmpty() || label->wordWrap() || !label->pixmap().isNull())
            return;
        // Markup must be laid out before it can be measured, since the tags themselves take no
        // room. The document's own margin is set to 0 because the label's margin is taken off the
        // room instead.
        if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            QTextDocument doc;
            doc.setDefaultFont(label->font());
            doc.setDocumentMargin(0);
            doc.setHtml(text);
            cut(doc.toPlainText(), int(doc.idealWidth()), label->contentsRect().width() - 2 * label->margin());
            return;
        }
        // QLabel treats an ampersand as a mnemonic only when it has a buddy; without one the
        // ampersand is drawn and has to be measured.
        const QString shown = label->buddy() ? Plain(text) : text;
        cut(shown, Widest(metrics, shown), label->contentsRect().width() - 2 * label->margin());
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        // The edit inside a combo box is covered by the combo's own branch, and an edit with
        // another echo mode does not show its text as it is.
        if (qobject_cast<QComboBox *>(edit->parentWidget()) || edit->echoMode() != QLineEdit::Normal)
            return;
        const QString text = edit->text();
        if (text.isEmpty())
            return;
        const QMargins margins = edit->textMargins();
        // The frame comes from the edit's own style and is counted on both sides below; a
        // frameless edit gives that room to its text.
        const int frame =
            edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
        // The edit keeps two pixels either side of its text.
        cut(text, metrics.horizontalAdvance(text), edit->width() - 2 * frame - margins.left() - margins.right() - 4);
    } else if (auto *list = qobject_cast<QComboBox *>(w)) {
        // The option has to describe this very combo, editable or not, framed or not, because the
        // style works out the text field between frame and arrow from it.
        QStyleOptionComboBox option;
        option.initFrom(list);
        option.editable = list->isEditable();
        option.frame = list->hasFrame();
        const QRect field =
            list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
        // Each entry is measured, not just the current one, so a long entry that nobody has picked
        // yet is found too.
        for (int i = 0; i < list->count(); ++i) {
            const QString text = list->itemText(i);
            // An icon takes its width and a gap of 4 pixels from the text: 20 pixels for an icon
            // 16 wide.
            const int icon = list->itemIcon(i).isNull() ? 0 : list->iconSize().width() + 4;
            cut(text, metrics.horizontalAdvance(text) + icon, field.width() - 2);
        }
    } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        const QString text = Plain(button->text());
        if (text.isEmpty())
            return;
        // Check boxes and radio buttons are compared by their size hint, which includes the
        // indicator and its gap. A push button is measured by its text, and its larger hint is not
        // demanded of it. Buttons of other kinds pass without a check.
        if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
            cut(text, button->sizeHint().width(), button->width());
        } else if (qobject_cast<QPushButton *>(w)) {
            const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
            // Six pixels are kept for the button's edges, so a text 60 wide without an icon needs
            // 66.
            cut(text, Widest(metrics, text) + icon + 6, button->width());
        }
    } else if (auto *box = qobject_cast<QGroupBox *>(w)) {
        // The 8 pixels are room for the frame line beside the title. A box without a title has
        // nothing to cut.
        if (!box->title().isEmpty())
            cut(Plain(box->title()), metrics.horizontalAdvance(Plain(box->title())) + 8, box->width());
    } else if (auto *items = qobject_cast<QListWidget *>(w)) {
        for (int i = 0; i < items->count(); ++i) {
            const QListWidgetItem *item = items->item(i);
            const int icon = item->icon().isNull() ? 0 : items->iconSize().width() + 4;
            // The viewport is used rather than the list, as frame and scroll bar take their width
            // from the items.
            cut(item->text(), metrics.horizontalAdvance(item->text()) + icon + 6, items->viewport()->width());
        }
    } else if (auto *grid = qobject_cast<zv::controls::Grid *>(w)) {
        // The header rows and the first rows in sight, column by column.
        const int rows = qMin(grid->Rows(), grid->FixedRows() + 30);
        // At most 30 rows past the fixed ones are read: a grid with 2 header rows and 500 in all
        // is checked down to its 32nd row, which keeps long grids quick.
        for (int c = 0; c < grid->Cols(); ++c) {
            // A column that is hidden or has no width shows nothing, so its texts are not cut but
            // left out on purpose.
            if (grid->ColHidden(c) || grid->ColWidth(c) <= 0)
                continue;
            // Grid widths and heights are in twips and font metrics in pixels, so the sizes are
            // converted before they are compared.
            const int width = zv::controls::TwipsToPixels(grid->ColWidth(c));
            for (int r = 0; r < rows; ++r) {
                // The displayed text is taken, not the stored value, since a date or an amount
                // changes its length with its format.
                const QString text = grid->TextDisplay(r, c);
                if (text.isEmpty() || grid->RowHidden(r) || !grid->CellPicture(r, c).isNull())
                    continue;
                // A text spread over merged cells has their room.
                if (grid->MergeCells() != 0 && grid->MergeRow(r) &&
                    ((c > 0 && grid->TextDisplay(r, c - 1) == text) ||
                     (c + 1 < grid->Cols() && grid->TextDisplay(r, c + 1) == text)))
                    continue;
                // A cell can have a font of its own, a bold header for instance, so the grid's
                // general metrics would measure it too narrow.
                const QFontMetrics cell(grid->CellFont(r, c));
                // The style keeps three pixels either side of the text; the grid line takes one.
                int needs = Widest(cell, text) + 7;
                // A wrapping grid has the lines its row holds for a text, broken between words.
                const int height = zv::controls::TwipsToPixels(grid->RowHeight(r)) - 2;
                // Wrapping counts only when the row is high enough for two lines; in a lower row
                // the text is judged as one line.
                if (grid->WordWrap() && height >= 2 * cell.lineSpacing()) {
                    // The rectangle is given far more height than a row has, so the result tells
                    // the height the wrapped text really wants. Its width is still checked,
                    // because a single word longer than the column cannot be broken.
                    const QRect wrapped = cell.boundingRect(QRect(0, 0, width - 7, 1 << 16), Qt::TextWordWrap, text);
                    // The wrapped result is turned into a width again so that the test below
                    // serves both cases: width + 1 means it does not fit, width means it does. The
                    // `needs` reported for a wrapped cell is therefore no measure of the text.
                    needs = wrapped.height() > height || wrapped.width() > width - 7 ? width + 1 : width;
                }
                if (needs > width) {
                    cuts.append(
                        {NameOf(w, window) + QStringLiteral(" column %1 row %2").arg(c).arg(r), text, needs, width});
                    // The first cut cell speaks for its column; otherwise one narrow column could
                    // give up to a line for each row.
                    break;
                }
            }
        }
    }
}

// isVisible() is also true for a control that its parents clip away completely, hence the test of
// the visible region.
bool Seen(const QWidget *w)
{
    return w->isVisible() && w->width() > 0 && w->height() > 0 && !w->visibleRegion().isEmpty();
}

// Runs each test once for each registered window, with the window's name as parameter. Each run
// has a newly made portfolio, a fixed date and a main window of its own, so what one window stores
// or leaves open does not reach the next.
class EveryWindow : public zvtest::PortfolioTest, public testing::WithParamInterface<QString> {
protected:
    void SetUp() override
    {
        PortfolioTest::SetUp();
        // The date is held still so that texts depending on today have the same width in each run.
        zv::Clock::SetFixed(zv::Date::FromYMD(2026, 12, 15));
        ProgramState::ResetPortfolioSettings();
        // The file is closed before it is removed and made again under the same path; the
        // connection then opens the new one.
        PortfolioConnection->Close();
        QFile::remove(path);
        portfoliogen::Options options;
        // Enough rows to fill the lists and grids, few enough to build again for each test.
        options.lots = 40;
        options.ledgerLines = 120;
        options.accounts = 2;
        options.codes = 6;
        const portfoliogen::Summary made = portfoliogen::Make(path, options);
        PortfolioConnection->Open(path);
        // Long names and amounts, as a trader's own portfolio has them.
        exec(QStringLiteral("UPDATE tblAccount SET Accountname = ?, CompanyName = ? WHERE Account_ID = ?"),
             {zv::Variant(QStringLiteral("Cheap Broker Online Trading")), zv::Variant(QStringLiteral("Cheap Broker")),
              zv::Variant(made.accounts.front())});
        // All lots get one and the same instrument, the first in the table, whatever the generator
        // chose.
        exec(QStringLiteral("UPDATE tblBuy SET Instrument_ID = ?"),
             {scalar(QStringLiteral("SELECT First(Instrument_ID) FROM tblInstruments"))});
        exec(QStringLiteral("UPDATE tblCodes SET Company = ? WHERE Code_ID = 1"),
             {zv::Variant(QStringLiteral("Australian Broad Commodities Holdings Limited"))});
        // These globals are set before the first window loads, so the windows are built with the
        // long forms: this format writes the fixed day as "15 Dec 2026".
        DateFormat = QStringLiteral("dd MMM yyyy");
        CurrencySymbol = QStringLiteral("$");
        Yourname = QStringLiteral("Alexandra Montgomery-Smith");

        main = std::make_unique<QMainWindow>();
        area = new QMdiArea(main.get());
        main->setCentralWidget(area);
        // The area has to be known before the first ShowWindow below, which places the menu in it.
        modWindows::SetDocumentArea(area);
        main->resize(1280, 1024);
        main->show();
        // As in the program, the main window has the keyboard: the modal windows centre on it each time.
        main->activateWindow();
        // A failed assertion in SetUp keeps the test body from running, so no test goes on with a
        // main window that lacks the keyboard.
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        // The menu is opened first because it takes room from the others. When it is the window
        // under test, the test opens it itself.
        if (GetParam() != QLatin1String("frmMenu"))
            modWindows::ShowWindow(Forms::LoadForm(QStringLiteral("frmMenu")));
        if (NotOpened().contains(GetParam()))
            GTEST_SKIP() << NotOpened().value(GetParam()).toStdString();
    }
    // Answers the hints some windows give at their first opening.
    void AnswerHints(int count)
    {
        for (int i = 0; i < count; ++i)
            ui->Reply(zv::ui::result::OK);
    }
    void TearDown() override
    {
        // The order matters: the forms go first and their deferred deletes are carried out while
        // the area still exists, then the area is withdrawn, and only then is the main window
        // destroyed with it.
        Forms::UnloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        modWindows::SetDocumentArea(nullptr);
        main.reset();
        PortfolioTest::TearDown();
    }
    std::unique_ptr<QMainWindow> main;
    // Belongs to `main` as its child, so it is gone once `main` is reset and is not deleted
    // separately.
    QMdiArea *area = nullptr;
};

TEST_P(EveryWindow, ShowsEveryTextWhole)
{
    const QString name = GetParam();
    AnswerHints(4);
    // A guarded pointer, since a window may close and delete itself while it is shown; it then
    // turns null, which the second assertion reports.
    QPointer<QWidget> window = Forms::NewForm(name);
    ASSERT_TRUE(window) << name.toStdString();
    modWindows::ShowWindow(window);
    // Several rounds, as a layout pass can post further events and sizes are to be read only when
    // they have settled.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(window) << "closed itself";
    // The frame is the sub-window around a document window, or the window itself when it stands
    // alone; the checks below allow for both.
    QWidget *frame = modWindows::PlacementFrame(window);

    // Pictures are saved only when the variable names a folder. It happens before the checks, so a
    // window that fails them has its picture as well.
    if (const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        frame->grab().save(folder + QStringLiteral("/every-") + name + QStringLiteral(".png"));
    }

    // Every window with a title bar names itself there.
    if (!frame->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        EXPECT_FALSE(frame->windowTitle().isEmpty()) << name.toStdString() << " has no caption";
    }

    QList<Cut> cuts;
    // The window inside its frame.
    if (frame != window && !frame->contentsRect().contains(QRect(window->mapTo(frame, QPoint()), window->size())))
        cuts.append({QStringLiteral("its frame"), QString(), window->width(), frame->contentsRect().width()});
    QList<QWidget *> controls = window->findChildren<QWidget *>();
    // findChildren() leaves out the window itself, which may be a text control in its own right.
    controls.prepend(window);
    for (QWidget *w : controls)
        if (Seen(w))
            CheckControl(w, window, cuts);
    QStringList out;
    for (const Cut &c : cuts) {
        // Filtered here and not in CheckControl, because only the test knows the window name that
        // the key begins with.
        if (FixedRoom().contains(name + QLatin1Char('/') + c.control))
            continue;
        out << QStringLiteral("%1: \"%2\" needs %3 px, has %4").arg(c.control, c.text).arg(c.needs).arg(c.has);
    }
    // All findings of a window go into one message, so a single run shows everything that has to
    // be widened.
    EXPECT_TRUE(out.isEmpty()) << name.toStdString() << " at " << frame->width() << "x" << frame->height() << "\n  "
                               << out.join(QStringLiteral("\n  ")).toStdString();
}

// The routes by which a user closes a window; a route a window does not offer is passed over.
enum class Route { CloseBox, FrameMenu, CloseButton, Escape, CtrlF4, WindowMenu };

// The text goes into the trace and the failure messages, so a failure tells which of the routes
// led to it.
const char *RouteName(Route route)
{
    switch (route) {
    case Route::CloseBox: return "its close box";
    case Route::FrameMenu: return "its frame's menu";
    case Route::CloseButton: return "its Close button";
    case Route::Escape: return "Escape";
    case Route::CtrlF4: return "Ctrl+F4";
    case Route::WindowMenu: return "Close all windows";
    }
    return "";
}

// Finds the first push button a user could press now whose text, without its mnemonic, is Close or
// Cancel. Hidden or disabled ones do not count; null means this route is not offered.
QAbstractButton *CloseButtonOf(QWidget *window)
{
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        const QString text = Plain(b->text());
        if (b->isVisible() && b->isEnabled() && qobject_cast<QPushButton *>(b) &&
            (text == QLatin1String("Close") || text == QLatin1String("Cancel")))
            return b;
    }
    return nullptr;
}

// Closes `window` by `route`; false when the window offers no such route.
bool CloseBy(QWidget *window, Route route)
{
    QWidget *frame = modWindows::PlacementFrame(window);
    auto *sub = qobject_cast<QMdiSubWindow *>(frame);
    switch (route) {
    case Route::CloseBox:
        // Only with CustomizeWindowHint do the flags spell out each title bar button; without it a
        // missing close hint does not mean a missing box.
        if (frame->windowFlags().testFlag(Qt::CustomizeWindowHint) &&
            !frame->windowFlags().testFlag(Qt::WindowCloseButtonHint))
            return false;
        frame->close();
        return true;
    case Route::FrameMenu:
        // A window that stands alone is no sub-window and has no such menu, so the route is passed
        // over.
        if (!sub || !sub->systemMenu())
            return false;
        for (QAction *a : sub->systemMenu()->actions())
            if (Plain(a->text()) == QLatin1String("Close") && a->isVisible()) {
                a->trigger();
                return true;
            }
        return false;
    case Route::CloseButton:
        if (QAbstractButton *b = CloseButtonOf(window)) {
            b->click();
            return true;
        }
        return false;
    case Route::Escape:
    case Route::CtrlF4: {
        // Keys are sent to the control with the focus, as a real keyboard would, so that it can
        // use the key before the window sees it.
        QWidget *target = window->focusWidget() ? window->focusWidget() : window;
        if (route == Route::Escape)
            QTest::keyClick(target, Qt::Key_Escape);
        else
            QTest::keyClick(target, Qt::Key_F4, Qt::ControlModifier);
        // True says only that the key was sent. Whether the window took it is found out by the
        // caller, from its visibility.
        return true;
    }
    // Unloads the form directly; this route involves no menu, so it is open to each window.
    case Route::WindowMenu: Forms::Unload(window); return true;
    }
    return false;
}

// processEvents() does not carry out deferred deletes, so they are sent explicitly; without that a
// closed window would still exist when a test looks at it. The rounds repeat because a deletion
// may post new events.
void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Opens the window as its menu item does: the open one, else a new one.
QPointer<QWidget> OpenFromMenu(const QString &name)
{
    // The guarded pointer is returned after settling, so the caller gets null if the window closed
    // itself meanwhile.
    QPointer<QWidget> window = Forms::LoadForm(name);
    modWindows::ShowInFront(window);
    Settle();
    return window;
}

// For each route in turn the window is opened, closed and opened again. Each turn ends with the
// window unloaded, so that the next route starts from a window newly loaded and not from the
// remains of the last.
TEST_P(EveryWindow, ClosedByAnyRouteOpensAgain)
{
    const QString name = GetParam();
    if (name == QLatin1String("frmMenu"))
        GTEST_SKIP() << "the docked menu is closed only with the main window";
    AnswerHints(40);
    for (Route route :
         {Route::CloseBox, Route::FrameMenu, Route::CloseButton, Route::Escape, Route::CtrlF4, Route::WindowMenu}) {
        SCOPED_TRACE(RouteName(route));
        QPointer<QWidget> window = OpenFromMenu(name);
        ASSERT_TRUE(window && window->isVisible()) << "does not open";
        if (!CloseBy(window, route)) {
            Forms::Unload(window);
            Settle();
            continue;
        }
        Settle();
        // The route was tried and the window is still there. That is allowed for the keys, menu
        // and button, but not for the close box.
        if (window && window->isVisible()) {
            // A route the window does not take (a key it uses itself).
            EXPECT_NE(route, Route::CloseBox) << name.toStdString() << " stays open";
            Forms::Unload(window);
            Settle();
            continue;
        }
        // A window that is closed must also be unloaded; one merely hidden would be found again by
        // the next LoadForm with its old state.
        EXPECT_FALSE(IsFormLoaded(name)) << name.toStdString() << " closed by " << RouteName(route)
                                         << " is still loaded, hidden";
        QPointer<QWidget> again = OpenFromMenu(name);
        ASSERT_TRUE(again) << "does not open again";
        EXPECT_TRUE(again->isVisible() && modWindows::PlacementFrame(again)->isVisible())
            << name.toStdString() << " opened again after " << RouteName(route) << " is not shown";
        Forms::Unload(again);
        Settle();
    }
}

// Placement values of one window as stored.
QList<QPair<QString, QString>> StoredPlacement(const QString &name)
{
    // Returns key and value pairs from the window's own section, so two passes can be compared as
    // a whole.
    return Settings().GetAllSettings(QStringLiteral("Window Startup\\") + name);
}

// A small error on reading or storing, say a frame's width added each time, would make the window
// creep with each opening. Three passes give two comparisons of what was stored.
TEST_P(EveryWindow, StoredPlacementReadBackIsStoredUnchanged)
{
    const QString name = GetParam();
    AnswerHints(40);
    QList<QPair<QString, QString>> stored;
    for (int pass = 0; pass < 3; ++pass) {
        QPointer<QWidget> window = name == QLatin1String("frmMenu") ? Forms::LoadForm(name) : Forms::NewForm(name);
        ASSERT_TRUE(window);
        modWindows::ShowWindow(window);
        Settle();
        if (!window)
            GTEST_SKIP() << "closes itself";
        Forms::Unload(window);
        Settle();
        // Read only after the unload has settled, so that whatever closing the window stores is
        // included.
        const auto now = StoredPlacement(name);
        // The first pass starts without a placement stored by this test and only supplies the
        // values the second is compared with.
        if (pass > 0) {
            EXPECT_EQ(now, stored) << name.toStdString() << " pass " << pass;
        }
        stored = now;
    }
}

// Every window opened on a small screen's main window: its frame, close box and buttons lie inside the
// document area, beside the docked menu where there is room.
TEST_P(EveryWindow, OpensInsideASmallDocumentArea)
{
    const QString name = GetParam();
    main->resize(957, 701);
    Settle();
    // The menu is placed after the resize has settled, because it takes the new height of the
    // viewport. It is 3900 / 15 = 260 pixels wide, which leaves at most 697 of the 957 beside it.
    if (name != QLatin1String("frmMenu"))
        if (QWidget *menu = Forms::LoadForm(QStringLiteral("frmMenu")))
            modWindows::PlacementFrame(menu)->setGeometry(0, 0, 3900 / 15, area->viewport()->height());
    AnswerHints(4);
    QPointer<QWidget> window = Forms::NewForm(name);
    ASSERT_TRUE(window);
    modWindows::ShowWindow(window);
    Settle();
    if (!window)
        GTEST_SKIP() << "closes itself";
    QWidget *frame = modWindows::PlacementFrame(window);
    // A window that is its own frame is not placed in the document area, so the rules below do not
    // apply to it.
    if (frame == window.data())
        GTEST_SKIP() << "not a document window";
    // The viewport's rectangle and the frame's geometry share one origin, the viewport's corner,
    // and can be compared directly.
    const QRect whole = area->viewport()->rect();
    const QRect free = modWindows::FreeDocumentArea(area, window);
    const QRect placed = frame->geometry();
    EXPECT_TRUE(whole.contains(placed)) << name.toStdString() << " at " << placed.x() << "," << placed.y() << " "
                                        << placed.width() << "x" << placed.height() << " in " << whole.width() << "x"
                                        << whole.height();
    // A window is held to the free part only if it is narrow enough for it. With 697 pixels free,
    // one 650 wide must stand beside the menu, while one 800 wide may lie over it.
    if (placed.width() <= free.width()) {
        EXPECT_TRUE(free.contains(placed)) << name.toStdString() << " over the docked menu at " << placed.x() << ","
                                           << placed.y() << " " << placed.width() << "x" << placed.height();
    }
    // A window that must lie over the docked menu lies above it.
    QWidget *menu = modWindows::PlacementFrame(Forms::LoadForm(QStringLiteral("frmMenu")));
    if (menu != frame && menu->geometry().intersects(placed)) {
        // Qt draws sibling widgets in the order of the parent's child list, so a higher index
        // means lying above.
        const QObjectList stack = frame->parentWidget()->children();
        EXPECT_GT(stack.indexOf(frame), stack.indexOf(menu)) << name.toStdString() << " under the docked menu";
    }
    // The window's own buttons are within its frame.
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (Seen(b)) {
            EXPECT_TRUE(frame->rect().contains(QRect(b->mapTo(frame, QPoint()), b->size())))
                << name.toStdString() << ": " << NameOf(b, window).toStdString() << " cut off";
        }
    }
}

// The part of a control a user sees: its text's own room for a label, clipped by the boxes it is in.
QRect SeenPart(QWidget *w, QWidget *window)
{
    // All rectangles are in the window's coordinates, so controls from different containers can be
    // compared.
    QRect r(w->mapTo(window, QPoint()), w->size());
    if (auto *label = qobject_cast<QLabel *>(w)) {
        // A label is often larger than its text, and its empty part hides nothing. Only the text's
        // room counts, set where the alignment puts it: for 60 pixels of text at the right of a
        // label at x 10 and 200 wide, it starts at 150.
        const QSize text = label->sizeHint().boundedTo(label->size());
        r = QStyle::alignedRect(label->layoutDirection(),
                                QStyle::visualAlignment(label->layoutDirection(), label->alignment()), text, r);
    }
    // Each container on the way up clips the rectangle. A control scrolled or pushed out of its
    // box ends up empty, and the caller drops it.
    for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        r &= QRect(p->mapTo(window, QPoint()), p->size());
    return r & window->rect();
}

// Tells the inner parts of a composite control, such as a spin box's edit or a list's viewport,
// from controls of their own. The composite is compared as one piece.
bool IsPartOfControl(const QWidget *w, const QWidget *window)
{
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p) ||
            qobject_cast<const QAbstractScrollArea *>(p) || qobject_cast<const zv::controls::Grid *>(p) ||
            p->inherits("zv::controls::DatePicker"))
            return true;
    return w->objectName().startsWith(QLatin1String("qt_"));
}

// The shown controls of a window that lie on each other, as "a over b" lines.
QStringList ControlsOnEachOther(QWidget *window)
{
    QList<QPair<QWidget *, QRect>> seen;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!Seen(w) || IsPartOfControl(w, window))
            continue;
        auto *label = qobject_cast<QLabel *>(w);
        // An empty label or one with a picture may lie behind other controls, so it does not
        // count. Group boxes and plain frames are left out too, since holding controls is their
        // purpose.
        const bool control = (label && !label->text().isEmpty() && label->pixmap().isNull()) ||
                             qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) ||
                             qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractScrollArea *>(w) ||
                             qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<zv::controls::Grid *>(w) ||
                             w->inherits("zv::controls::DatePicker");
        if (!control)
            continue;
        const QRect part = SeenPart(w, window);
        if (part.width() > 0 && part.height() > 0)
            seen.append({w, part});
    }
    QStringList out;
    // Starting j after i compares each pair once and no control with itself.
    for (int i = 0; i < seen.size(); ++i)
        for (int j = i + 1; j < seen.size(); ++j) {
            QWidget *a = seen[i].first, *b = seen[j].first;
            // A control inside another lies on it by design.
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            // An overlap must exceed 2 pixels both ways: one 3 wide and 20 high is reported, one 2
            // wide and 20 high is not.
            const QRect both = seen[i].second & seen[j].second;
            // A shared edge pixel or two is not lying on each other.
            if (both.width() > 2 && both.height() > 2)
                out << NameOf(a, window) + QStringLiteral(" and ") + NameOf(b, window);
        }
    return out;
}

// Windows not yet held to a least size when arranged or reopened, each with its reason.
const QMap<QString, QString> &NotYetHeld()
{
    // Keyed by the window name alone; the value becomes the skip message.
    static const QMap<QString, QString> m{};
    return m;
}

// Tiled among four other windows in a small document area, then closed and opened again: the window's
// controls never lie on each other, and the tiled size is not the one it opens at again.
TEST_P(EveryWindow, TiledAndReopenedLaysNoControlOverAnother)
{
    const QString name = GetParam();
    if (name == QLatin1String("frmMenu"))
        GTEST_SKIP() << "the docked menu is not tiled";
    if (NotYetHeld().contains(name))
        GTEST_SKIP() << NotYetHeld().value(name).toStdString();
    main->resize(957, 701);
    Settle();
    if (QWidget *menu = Forms::LoadForm(QStringLiteral("frmMenu")))
        modWindows::PlacementFrame(menu)->setGeometry(0, 0, 3900 / 15, area->viewport()->height());
    QList<QMdiSubWindow *> others;
    for (int i = 0; i < 4; ++i) {
        // The area wraps each plain widget in a sub-window and owns it, so a test that ends early
        // leaves these to be deleted with the main window.
        others << area->addSubWindow(new QWidget);
        others.back()->show();
    }
    AnswerHints(40);
    QPointer<QWidget> window = Forms::NewForm(name);
    ASSERT_TRUE(window);
    modWindows::ShowWindow(window);
    Settle();
    if (!window)
        GTEST_SKIP() << "closes itself";
    QWidget *frame = modWindows::PlacementFrame(window);
    if (frame == window.data())
        GTEST_SKIP() << "not a document window";
    using modWindows::Arrangement;
    // The arrangements follow one another on the same window, so each starts from the sizes the
    // one before has left.
    for (Arrangement how : {Arrangement::TileVertical, Arrangement::TileHorizontal, Arrangement::Cascade}) {
        modWindows::Arrange(how, area);
        Settle();
        const QStringList over = ControlsOnEachOther(window);
        EXPECT_TRUE(over.isEmpty()) << name.toStdString() << " arranged " << int(how) << " at " << frame->width() << "x"
                                    << frame->height() << ":\n  " << over.join(QStringLiteral("\n  ")).toStdString();
        EXPECT_TRUE(area->viewport()->rect().contains(frame->geometry()))
            << name.toStdString() << " arranged " << int(how) << " reaches out of the document area";
    }
    Forms::Unload(window);
    Settle();
    // Where the arrangements left it is not the user's placement: none is stored.
    for (const auto &[key, value] : StoredPlacement(name)) {
        // Only these two keys may be present after the arranged window is unloaded; any other,
        // such as a position or size, would bring the tiled place back at the next opening.
        EXPECT_TRUE(key == QLatin1String("State") || key == QLatin1String("Visible"))
            << name.toStdString() << " stored its arranged " << key.toStdString() << " " << value.toStdString();
    }
    QPointer<QWidget> again = Forms::NewForm(name);
    ASSERT_TRUE(again);
    modWindows::ShowWindow(again);
    Settle();
    if (!again)
        return;
    // Opened again at a size that shows its form.
    QWidget *reopened = modWindows::PlacementFrame(again);
    // Compared with the least size of the frame, not of the form, so that title bar and borders
    // are included.
    EXPECT_GE(reopened->width(), modWindows::LeastFrameSize(reopened).width()) << name.toStdString();
    EXPECT_GE(reopened->height(), modWindows::LeastFrameSize(reopened).height()) << name.toStdString();
    const QStringList over = ControlsOnEachOther(again);
    EXPECT_TRUE(over.isEmpty()) << name.toStdString() << " reopened:\n  "
                                << over.join(QStringLiteral("\n  ")).toStdString();
    // Deleted while the area still exists, before TearDown destroys it with the main window.
    qDeleteAll(others);
}

// The window name becomes the end of the test's name, so one window can be picked with a filter.
// Googletest accepts only letters, digits and underscores there, and each name once, which binds
// the names under which windows are registered.
INSTANTIATE_TEST_SUITE_P(Registered, EveryWindow, testing::ValuesIn(WindowNames()),
                         [](const testing::TestParamInfo<QString> &info) { return info.param.toStdString(); });

} // namespace
