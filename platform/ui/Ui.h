#pragma once
// The one seam for every message box and common dialog of the process. Callers fill a request and
// call Show / ShowOpen / ShowSave / BrowseForFolder / ShowPrinter / ShowPrintSetup / ShowColor; the
// active back-end answers it: widgets in the program, a queue of answers in tests (TestBackend.h),
// stderr in command-line tools (ConsoleBackend.h).
#include <QColor>
#include <QPoint>
#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

namespace zv::ui {

// Message results, as the message box reports them.
namespace result {
constexpr int None = 0; // closed by its close box, or not shown at all
constexpr int OK = 1;
constexpr int Cancel = 2;
constexpr int Retry = 4;
constexpr int Yes = 6;
constexpr int No = 7;
} // namespace result

// Button sets. 2 shows OK and Cancel like 1; any other number shows no button.
namespace buttons {
constexpr int OK = 0;
constexpr int OKCancel = 1;
constexpr int OKCancel2 = 2;
constexpr int YesNoCancel = 3;
constexpr int YesNo = 4;
constexpr int RetryCancel = 5;
} // namespace buttons

// Pictures.
namespace icon {
constexpr int None = 1;
constexpr int Information = 2;
constexpr int Warning = 3;
constexpr int Error = 4;
constexpr int Question = 5;
constexpr int Deletion = 6;
} // namespace icon

// The result codes of the buttons a set shows, left to right; empty for an unknown set.
QList<int> ButtonsOf(int buttonSet);

enum class BoxStyle {
    Program, // the program's own message window (installed by the program, see WidgetBackend.h)
    System // a plain system box: the libraries' error boxes, the error log's last-resort box
};

struct MessageRequest {
    QString text; // may hold line breaks ("\r\n" or "\n")
    int buttons = buttons::OK;
    int icon = icon::None;
    QString caption; // empty: the program title
    QString footer; // empty, or one extra line under the text (a support e-mail address)
    QString dontShowKey; // carried for the message window's check box; the seam does not read it
    int defaultButton = result::None; // result code of the button with the first focus; None: OK, else Yes
    BoxStyle style = BoxStyle::Program;
    QWidget *owner = nullptr; // null: the active window
};

// The title the box shows: the caption, or the program title when the caption is empty.
QString TitleOf(const MessageRequest &request);

// Shows the message and returns the pressed button (result::...).
int Show(const MessageRequest &request);
int Show(const QString &text, int buttonSet = buttons::OK, int iconKind = icon::None,
         const QString &caption = QString(), BoxStyle style = BoxStyle::Program);

// The program title used for messages without a caption. Until set: the application's display name.
QString ProgramTitle();
void SetProgramTitle(const QString &title);

// ---- common dialogs

// Flags of the file dialogs, with the values the original dialogs used.
namespace fileflag {
constexpr int OverwritePrompt = 0x2; // Save: ask before replacing an existing file
constexpr int AllowMultiselect = 0x200; // Open: several files
constexpr int PathMustExist = 0x800;
constexpr int FileMustExist = 0x1000; // Open: only existing files
} // namespace fileflag

// The error a file dialog raises on Cancel when cancelError is set.
constexpr long CancelErrorNumber = 32755;

struct FileRequest {
    enum class Mode { Open, Save };
    Mode mode = Mode::Open;
    QString title; // empty: the dialog's own title
    QString filter; // "Excel Files|*.xls|All Files|*.*": description|patterns pairs
    int filterIndex = 1; // 1-based
    QString defaultExt; // ".xls" or "xls": added to a name typed without an extension
    QString initialDir;
    QString fileName; // the name proposed in the dialog
    int flags = 0; // fileflag::...
    bool cancelError = false; // Cancel raises CancelErrorNumber instead of returning an empty name
    QWidget *owner = nullptr;
};

struct FileResult {
    bool accepted = false;
    QString fileName; // the chosen file (the first when several); "" on Cancel
    QStringList fileNames; // every chosen file
    int filterIndex = 1; // the filter in force when the dialog closed
};

// "Excel Files|*.xls|All Files|*.*" in the toolkit's form: "Excel Files (*.xls);;All Files (*)".
QString ToQtFilter(const QString &filter);

FileResult ShowFile(const FileRequest &request);
FileResult ShowOpen(FileRequest request); // request.mode set to Open
FileResult ShowSave(FileRequest request); // request.mode set to Save

struct FolderRequest {
    QString title; // the instruction above the folder tree
    QString root; // empty: the home folder
    QString initialDir;
    QWidget *owner = nullptr;
};

// The chosen folder without a trailing "/" (except "/" itself); "" on Cancel.
QString BrowseForFolder(const FolderRequest &request);

struct PrintRequest {
    enum class Mode { Print, Setup };
    Mode mode = Mode::Print;
    QPrinter *printer = nullptr; // the settings shown and written back; required
    QString title;
    bool allowPageRange = true; // Print: offer From/To pages
    QWidget *owner = nullptr;
};

// What a printer dialog hands back, also how a test answers it. Unset fields leave the printer alone.
struct PrinterSettings {
    QString printerName;
    int copies = 0; // 0: unchanged
    int orientation = -1; // -1 unchanged; else QPageLayout::Orientation (0 portrait, 1 landscape)
    int fromPage = 0; // 0 with toPage 0: all pages
    int toPage = 0;
    QString outputFile; // the dialog's "print to file": a PDF of that name
};

// A document's name as the print dialog's file name for a PDF: each "/", "\\" and ":" (a report's title holds
// dates: "Open Positions at 30/06/2024") and each "." (the dialog cuts the name at its last one) becomes "-".
QString PrintFileName(const QString &docName);

// True when the user confirmed; the printer then carries the chosen settings.
bool ShowPrinter(PrintRequest request); // request.mode set to Print
bool ShowPrintSetup(PrintRequest request); // request.mode set to Setup
bool ShowPrintDialog(const PrintRequest &request);
// (The three printer dialogs are defined in the widget library, zvuiwidgets: a printer is a widget-toolkit object.)

struct ColorRequest {
    QColor initial = Qt::black;
    QString title;
    QWidget *owner = nullptr;
};

struct ColorResult {
    bool accepted = false;
    QColor color; // the chosen colour; the initial one on Cancel
};

ColorResult ShowColor(const ColorRequest &request);

// ---- the input box

struct InputRequest {
    QString prompt;
    QString title; // empty: the program title
    QString defaultText;
    bool placed = false; // with `position`: the box's top left corner on the screen, in pixels
    QPoint position;
    QWidget *owner = nullptr;
};

// The text the user typed; "" when the box was cancelled.
QString ShowInput(const InputRequest &request);

// Colours as the stored settings hold them: red + 256 * green + 65536 * blue.
long ToColorValue(const QColor &color);
QColor FromColorValue(long value);

// ---- back-ends

class Backend {
public:
    virtual ~Backend() = default;
    virtual int Message(const MessageRequest &request) = 0;
    virtual FileResult File(const FileRequest &request) = 0;
    virtual QString Folder(const FolderRequest &request) = 0;
    virtual bool Print(const PrintRequest &request) = 0;
    virtual ColorResult Color(const ColorRequest &request) = 0;
    virtual QString Input(const InputRequest &request) = 0;
};

// Installs a back-end (not owned) and returns the one it replaces; null goes back to the default:
// widgets when the process has a widget application, the console otherwise.
Backend *SetBackend(Backend *backend);
Backend &CurrentBackend();

// The widget back-end lives in its own library (zvuiwidgets), so that headless code never loads the
// widget toolkit; that library makes itself known here when it is loaded.
void SetWidgetBackend(Backend *backend);

// Writes a dialog's answer into a printer; known once the widget library is loaded (printers belong to it).
using PrinterApplier = void (*)(const PrinterSettings &settings, QPrinter *printer);
void SetPrinterApplier(PrinterApplier applier);
void ApplyPrinterSettings(const PrinterSettings &settings, QPrinter *printer);

// Installs a back-end for a scope and puts the previous one back.
class ScopedBackend {
public:
    explicit ScopedBackend(Backend *backend) : previous_(SetBackend(backend)) {}
    ~ScopedBackend() { SetBackend(previous_); }
    ScopedBackend(const ScopedBackend &) = delete;
    ScopedBackend &operator=(const ScopedBackend &) = delete;

private:
    Backend *previous_;
};

} // namespace zv::ui
