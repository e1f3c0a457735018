/*
 * Answers the requests of the seam with Qt dialogs, each run on the application's thread while a
 * calling worker waits. Static initialisation registers one back-end object and the printer
 * applier, and a startup function installs an event filter that hands the keyboard back between
 * windows. Messages go to the installed message window, held under a mutex, or to the plain box.
 * Printer requests start at the bottom, in ShowPrintDialog, which checks the printer and passes
 * them to whichever back-end is current, so they reach Print here only when that is the widget
 * one.
 */
#include "ui/WidgetBackend.h"

#include "runtime/Error.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QThread>
#include <mutex>

namespace zv::ui {

namespace {

std::mutex g_windowMutex;
MessageWindow g_window;

// Widgets live on the user-interface thread only; a request from a worker waits for it there.
template <typename F>
auto OnUiThread(F f) -> decltype(f())
{
    // On the application's own thread the call must be direct: a blocking queued call to the same
    // thread would deadlock. From another thread, the blocking wait is what keeps `f`, `out` and
    // everything the caller's lambda captured by reference alive until the dialog is done. The
    // result type must be default-constructible, since `out` exists before the call.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return f();
    decltype(f()) out{};
    QMetaObject::invokeMethod(
        app, [&] { out = f(); }, Qt::BlockingQueuedConnection);
    return out;
}

QWidget *OwnerOf(QWidget *owner)
{
    // Must run on the user-interface thread, so the callers use it inside their OnUiThread lambda.
    // It may still give null, and the dialog then has no parent.
    return owner ? owner : QApplication::activeWindow();
}

QMessageBox::Icon BoxIcon(int kind)
{
    switch (kind) {
    case icon::Information: return QMessageBox::Information;
    case icon::Warning:
    case icon::Deletion: return QMessageBox::Warning;
    case icon::Error: return QMessageBox::Critical;
    case icon::Question: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
    }
}

QMessageBox::StandardButton BoxButton(int code)
{
    switch (code) {
    case result::OK: return QMessageBox::Ok;
    case result::Cancel: return QMessageBox::Cancel;
    case result::Retry: return QMessageBox::Retry;
    case result::Yes: return QMessageBox::Yes;
    case result::No: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

// The windows as they last took the keyboard, latest last. The latest going while it still has the keyboard
// (the window system may or may not have told of the loss yet) hands it to the latest one still on show, and
// so does news that a window already gone has it (news that came after its going); a window going after
// the user moved on to another hands nothing. A window taking the keyboard shows its focus as the one before
// it did.
class KeyboardKeeper : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Installed on the application, this sees the events of all objects on its thread, so the
        // cheap type test comes first. The result is false on every path: the filter only watches
        // and swallows nothing.
        const QEvent::Type type = event->type();
        if ((type != QEvent::WindowActivate && type != QEvent::Hide) || !watched->isWidgetType())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        const Qt::WindowType kind = window->windowType();
        if (!window->isWindow() || kind == Qt::Popup || kind == Qt::ToolTip || kind == Qt::SplashScreen)
            return false;
        // Deleted windows have turned null; dropping them here lets the code below use the entries
        // without a null test.
        order_.removeIf([](const QPointer<QWidget> &w) { return w.isNull(); });
        // Must be read before the next line takes the window out of the list.
        const bool latest = !order_.isEmpty() && order_.last() == window;
        order_.removeIf([window](const QPointer<QWidget> &w) { return w == window; });
        if (type == QEvent::WindowActivate) {
            if (!window->isVisible()) {
                handBack();
                return false;
            }
            // Must come before the append, because it takes the last entry as the window that had
            // the keyboard before.
            showFocusAsBefore(window);
            order_.append(window);
            return false;
        }
        QWidget *active = QApplication::activeWindow();
        // With A and then dialog B activated, the list is A, B. Hiding B leaves A, and if no
        // window or still B is active, A gets the keyboard. Had the user gone back to A first, the
        // list would be B, A, so B is not the latest and its going changes nothing.
        if (latest && (!active || active == window))
            handBack();
        return false;
    }

private:
    // A window taking the keyboard from one that shows where its focus is (the user has moved it by keys)
    // shows its own from the start, not only once Tab has been pressed in it.
    void showFocusAsBefore(QWidget *window)
    {
        const QWidget *before = order_.isEmpty() ? nullptr : order_.last().data();
        if (!before || !before->testAttribute(Qt::WA_KeyboardFocusChange) ||
            window->testAttribute(Qt::WA_KeyboardFocusChange))
            return;
        // The attribute makes the window's widgets draw their focus; the update repaints the one
        // that has it already.
        window->setAttribute(Qt::WA_KeyboardFocusChange);
        if (QWidget *focus = window->focusWidget())
            focus->update();
    }

    void handBack()
    {
        // Newest first, passing over hidden and minimised windows; with none left, nothing
        // happens. The return right after activateWindow matters: the activation can come back
        // into eventFilter and change the list under the iterator.
        for (auto it = order_.crbegin(); it != order_.crend(); ++it) {
            QWidget *back = *it;
            if (back->isVisible() && !back->isMinimized()) {
                back->activateWindow();
                return;
            }
        }
    }

    // Oldest first, each window at most once. QPointer turns null when a window is deleted, so the
    // list never keeps one alive or dangling.
    QList<QPointer<QWidget>> order_;
};

void KeepTheKeyboard()
{
    // The cast is null for an application without widgets, and no keeper is made then. The
    // application owns the keeper as its parent.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        auto *keeper = new KeyboardKeeper;
        keeper->setParent(app);
        app->installEventFilter(keeper);
    }
}
Q_COREAPP_STARTUP_FUNCTION(KeepTheKeyboard)

} // namespace

MessageWindow SetMessageWindow(MessageWindow window)
{
    std::lock_guard lock(g_windowMutex);
    std::swap(g_window, window);
    return window;
}

int ShowPlainMessage(const MessageRequest &request)
{
    return OnUiThread([&]() -> int {
        QString text = request.text;
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        QMessageBox box(BoxIcon(request.icon), TitleOf(request), text, QMessageBox::NoButton, OwnerOf(request.owner));
        if (!request.footer.isEmpty())
            box.setInformativeText(request.footer);
        const QList<int> codes = ButtonsOf(request.buttons);
        // Keeps each button with its result code, because the box reports the pressed button only
        // as a pointer.
        QList<QPair<QAbstractButton *, int>> shown;
        for (int code : codes)
            shown.append({box.addButton(BoxButton(code)), code});
        // A requested button that is not in the set is ignored: YesNo with Cancel requested
        // focuses Yes. RetryCancel with None also arrives at Yes, which it does not show, so the
        // loop below matches nothing and the choice is left to QMessageBox.
        int focus = codes.contains(request.defaultButton) ? request.defaultButton
                    : codes.contains(result::OK)          ? result::OK
                                                          : result::Yes;
        for (const auto &[button, code] : shown) {
            if (code == focus)
                box.setDefaultButton(qobject_cast<QPushButton *>(button));
        }
        box.exec();
        for (const auto &[button, code] : shown) {
            if (box.clickedButton() == button)
                return code;
        }
        return result::None;
    });
}

int WidgetBackend::Message(const MessageRequest &request)
{
    MessageWindow window;
    {
        // Copied under the lock and called after it is released. The window may stay open for
        // long, and a nested message or a SetMessageWindow call from it would otherwise block on
        // this mutex.
        std::lock_guard lock(g_windowMutex);
        window = g_window;
    }
    if (request.style == BoxStyle::Program && window)
        return OnUiThread([&] { return window(request); });
    return ShowPlainMessage(request);
}

FileResult WidgetBackend::File(const FileRequest &request)
{
    return OnUiThread([&] {
        QFileDialog dialog(OwnerOf(request.owner));
        if (!request.title.isEmpty())
            dialog.setWindowTitle(request.title);
        // For Save the selection flags do not count. For Open, AllowMultiselect wins over
        // FileMustExist and already limits the choice to existing files.
        const bool save = request.mode == FileRequest::Mode::Save;
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        if (save)
            dialog.setFileMode(QFileDialog::AnyFile);
        else if (request.flags & fileflag::AllowMultiselect)
            dialog.setFileMode(QFileDialog::ExistingFiles);
        else if (request.flags & fileflag::FileMustExist)
            dialog.setFileMode(QFileDialog::ExistingFile);
        else
            dialog.setFileMode(QFileDialog::AnyFile);
        // The callers ask their own question before replacing a file unless they want the dialog's.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !(request.flags & fileflag::OverwritePrompt));
        QString ext = request.defaultExt;
        if (ext.startsWith(QLatin1Char('.')))
            ext.remove(0, 1);
        // Lets the dialog complete a typed name itself, so that its overwrite question is about
        // the name with the extension.
        dialog.setDefaultSuffix(ext);
        const QStringList filters = ToQtFilter(request.filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            // From 1-based to 0-based: 2 selects filters[1]. An index outside the list, such as 3
            // with two filters, selects the first.
            const int index =
                request.filterIndex >= 1 && request.filterIndex <= filters.size() ? request.filterIndex - 1 : 0;
            dialog.selectNameFilter(filters[index]);
        }
        if (!request.initialDir.isEmpty())
            dialog.setDirectory(request.initialDir);
        if (!request.fileName.isEmpty())
            dialog.selectFile(request.fileName);
        FileResult r;
        r.filterIndex = request.filterIndex;
        if (dialog.exec() != QDialog::Accepted)
            return r;
        r.fileNames = dialog.selectedFiles();
        r.accepted = !r.fileNames.isEmpty();
        if (r.accepted)
            r.fileName = r.fileNames.first();
        // Back to 1-based, so the second filter gives 2. Without filters the requested index stays
        // in the result.
        if (!filters.isEmpty())
            r.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
        return r;
    });
}

QString WidgetBackend::Folder(const FolderRequest &request)
{
    return OnUiThread([&] {
        QFileDialog dialog(OwnerOf(request.owner), request.title);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        // `root` is only a starting place used when there is no initialDir; it does not confine
        // the user to that folder.
        const QString start = !request.initialDir.isEmpty() ? request.initialDir
                              : !request.root.isEmpty()     ? request.root
                                                            : QDir::homePath();
        dialog.setDirectory(start);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    });
}

bool WidgetBackend::Print(const PrintRequest &request)
{
    return OnUiThread([&] {
        if (request.mode == PrintRequest::Mode::Setup) {
            QPageSetupDialog dialog(request.printer, OwnerOf(request.owner));
            if (!request.title.isEmpty())
                dialog.setWindowTitle(request.title);
            return dialog.exec() == QDialog::Accepted;
        }
        // The dialog offers the document's name as the PDF's file name; the printer keeps its own name for
        // the print job.
        QPrinter &printer = *request.printer;
        // Saved before the dialog and put back after it, on Cancel as well, so the changed name
        // never reaches the print job. A printer that already has an output file keeps its name
        // throughout.
        const QString docName = printer.docName();
        if (printer.outputFileName().isEmpty())
            printer.setDocName(PrintFileName(docName));
        QPrintDialog dialog(&printer, OwnerOf(request.owner));
        if (!request.title.isEmpty())
            dialog.setWindowTitle(request.title);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, request.allowPageRange);
        const bool accepted = dialog.exec() == QDialog::Accepted;
        printer.setDocName(docName);
        return accepted;
    });
}

ColorResult WidgetBackend::Color(const ColorRequest &request)
{
    return OnUiThread([&] {
        ColorResult r;
        // getColor returns an invalid colour on Cancel; ShowColor then puts the initial one in its
        // place.
        r.color = QColorDialog::getColor(request.initial, OwnerOf(request.owner), request.title);
        r.accepted = r.color.isValid();
        return r;
    });
}

QString WidgetBackend::Input(const InputRequest &request)
{
    return OnUiThread([&] {
        QInputDialog box(OwnerOf(request.owner));
        box.setWindowTitle(request.title.isEmpty() ? ProgramTitle() : request.title);
        box.setLabelText(request.prompt);
        box.setTextValue(request.defaultText);
        // Without this move, Qt chooses the position when the box is shown.
        if (request.placed)
            box.move(request.position);
        // A cancelled box and an accepted empty text both come back empty, so callers cannot tell
        // them apart.
        return box.exec() == QDialog::Accepted ? box.textValue() : QString();
    });
}

namespace {

void ApplyPrinter(const PrinterSettings &s, QPrinter *printer)
{
    if (!printer)
        return;
    if (!s.printerName.isEmpty())
        printer->setPrinterName(s.printerName);
    if (s.copies > 0)
        printer->setCopyCount(s.copies);
    // The unset value -1 matches neither orientation and leaves the printer's own.
    if (s.orientation == QPageLayout::Portrait || s.orientation == QPageLayout::Landscape)
        printer->setPageOrientation(static_cast<QPageLayout::Orientation>(s.orientation));
    if (s.fromPage > 0 || s.toPage > 0) {
        printer->setPrintRange(QPrinter::PageRange);
        printer->setFromTo(s.fromPage, s.toPage);
    }
    if (!s.outputFile.isEmpty()) {
        // Set explicitly, so the output is a PDF even when the file name does not end in ".pdf".
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(s.outputFile);
    }
}

// Loading this library is what gives a widget application its real dialogs.
bool Registered()
{
    // A function-local static, so the registration runs once however often and from whichever
    // thread this is called.
    static const bool registered = [] {
        static WidgetBackend widgets;
        SetWidgetBackend(&widgets);
        SetPrinterApplier(&ApplyPrinter);
        return true;
    }();
    return registered;
}
[[maybe_unused]] const bool g_registered = Registered();

} // namespace

// Printer dialogs live here, beside the printers they fill in: whoever shows one has loaded this
// library, and with it the real dialogs.
bool ShowPrintDialog(const PrintRequest &request)
{
    if (!request.printer)
        Raise(err::InvalidCall, QStringLiteral("A printer dialog needs a printer."));
    // Covers a call made before g_registered has been initialised, for example from another static
    // initialiser. It must precede CurrentBackend, which would otherwise fall back to the console.
    Registered();
    return CurrentBackend().Print(request);
}

bool ShowPrinter(PrintRequest request)
{
    // The request is a by-value copy, so setting the mode does not touch the caller's own.
    request.mode = PrintRequest::Mode::Print;
    return ShowPrintDialog(request);
}

bool ShowPrintSetup(PrintRequest request)
{
    request.mode = PrintRequest::Mode::Setup;
    return ShowPrintDialog(request);
}

} // namespace zv::ui
