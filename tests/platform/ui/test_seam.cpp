/*
 * Checks the functions through which the program asks the user something, against three backends:
 * a scripted one that answers from a queue, one that writes to a stream and answers at once, and
 * one that opens real Qt dialogs. The scripted tests queue replies, make the requests, and then
 * look at what was recorded. The widget tests start a zero-delay timer before the call that
 * blocks; it fires inside the dialog's own event loop and plays the user. The backend in use, the
 * message window and the program title are shared by the whole process, so a test that swaps the
 * backend or the window puts it back.
 */
#include "TempDir.h"
#include "runtime/Error.h"
#include "ui/ConsoleBackend.h"
#include "ui/TestBackend.h"
#include "ui/WidgetBackend.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

using namespace zv::ui;

namespace {

// GoogleTest builds a new fixture for each test, so queued replies, records and failures don't
// carry over. Nothing here installs the backend by a separate call: having the member is enough
// for Show and the other functions to reach it.
class SeamTest : public ::testing::Test {
protected:
    // The title stands in for a missing caption, so it is set here rather than left to whichever
    // test ran before.
    void SetUp() override { SetProgramTitle(QStringLiteral("Zorvane")); }
    TestBackend ui;
};

// Caption, footer, default button and the "don't show" key keep their defaults, so a test sets
// only what it is about.
MessageRequest Message(const QString &text, int set, int pic = icon::Information)
{
    MessageRequest r;
    r.text = text;
    r.buttons = set;
    r.icon = pic;
    return r;
}

} // namespace

// The first request fills in every text field and the second almost none, so both the copied
// values and the fallbacks are seen.
TEST_F(SeamTest, AnswersFromTheQueueInOrderAndRecordsEachMessage)
{
    // None stands for a box closed without pressing a button. It is accepted even for a box that
    // has only OK, unlike a button the box doesn't have.
    ui.Reply(result::Yes).Reply(result::None);
    MessageRequest first =
        Message(QStringLiteral("Delete this trade?\r\nIt cannot be undone."), buttons::YesNo, icon::Deletion);
    first.caption = QStringLiteral("Delete");
    first.footer = QStringLiteral("support@example.com");
    first.dontShowKey = QStringLiteral("Exit");
    EXPECT_EQ(Show(first), result::Yes);
    EXPECT_EQ(Show(Message(QStringLiteral("Saved."), buttons::OK)), result::None); // closed by its close box

    const auto asked = ui.Messages();
    // This must be an ASSERT: the lines below index both entries and would read past the end if a
    // message were missing.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, first.text);
    EXPECT_EQ(asked[0].buttons, buttons::YesNo);
    EXPECT_EQ(asked[0].icon, icon::Deletion);
    EXPECT_EQ(asked[0].caption, QStringLiteral("Delete"));
    EXPECT_EQ(asked[0].title, QStringLiteral("Delete"));
    EXPECT_EQ(asked[0].footer, QStringLiteral("support@example.com"));
    EXPECT_EQ(asked[0].dontShowKey, QStringLiteral("Exit"));
    EXPECT_EQ(asked[0].answer, result::Yes);
    EXPECT_TRUE(asked[1].caption.isEmpty());
    EXPECT_EQ(asked[1].title, QStringLiteral("Zorvane")); // no caption: the program title
    // A reply left over would mean that a request the test expected was never made.
    EXPECT_EQ(ui.Pending(), 0);
    EXPECT_TRUE(ui.Failures().isEmpty());
}

// A request with no reply, or with a reply of the wrong kind, throws instead of making up an
// answer. The reply is taken off the queue only when it fits.
TEST_F(SeamTest, ARequestWithoutAFittingReplyFailsLoudly)
{
    // Nothing queued.
    EXPECT_THROW(Show(Message(QStringLiteral("Unexpected"), buttons::OK)), UnansweredRequest);
    // A Yes for a box that only has OK means the caller asked a different question.
    ui.Reply(result::Yes);
    EXPECT_THROW(Show(Message(QStringLiteral("Only OK"), buttons::OK)), UnansweredRequest);
    EXPECT_EQ(ui.Pending(), 1); // the unfitting reply stays for the next request
    // A file name is no answer to a message.
    ui.Clear();
    // Without the Clear above, the Yes left from the last step would still be first in the queue.
    // It fits a Yes/No box, so the request would be answered and nothing would be thrown.
    ui.Push(Reply::File(QStringLiteral("/tmp/a.zvd")));
    EXPECT_THROW(Show(Message(QStringLiteral("Question"), buttons::YesNo)), UnansweredRequest);
    // ... nor a button to a dialog.
    ui.Clear();
    ui.Reply(result::OK);
    EXPECT_THROW(ShowOpen({}), UnansweredRequest);

    // Four requests have failed so far, but Clear also empties the list of failures, so only the
    // one after the last Clear is left. Its text names the kind of dialog that was asked for.
    const QStringList failures = ui.Failures();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("open dialog"))) << failures[0].toStdString();
    // The failure is not a program error, so the program's handlers do not swallow it.
    ui.Clear();
    // The order of the handlers matters: if UnansweredRequest were derived from zv::Error, the
    // first handler would catch it and fail the test.
    try {
        Show(Message(QStringLiteral("x"), buttons::OK));
        FAIL();
    } catch (const zv::Error &) {
        FAIL() << "must not be a zv::Error";
    } catch (const UnansweredRequest &) {
    }
}

// The default extension is added to the scripted reply too, so a test sees the same file name that
// a caller would get.
TEST_F(SeamTest, FileDialogsGetTheirReplyWithTheDefaultExtension)
{
    // The extension may come with or without its dot: "/data/out" with ".xls" or "xls" gives
    // "/data/out.xls". A name that has an extension keeps it. Only the last part of the path is
    // looked at, so the dot in "/data/my.files/out" doesn't count as one.
    struct Case {
        QString reply;
        QString defaultExt;
        QString expected;
    };
    const Case cases[] = {
        {"/data/out", ".xls", "/data/out.xls"},
        {"/data/out", "xls", "/data/out.xls"},
        {"/data/out.csv", ".xls", "/data/out.csv"},
        {"/data/out", "", "/data/out"},
        {"/data/my.files/out", ".xls", "/data/my.files/out.xls"},
    };
    for (const Case &c : cases) {
        // One reply is queued and one used in each round, so a failing case can't shift the
        // replies of the next.
        ui.Push(Reply::File(c.reply));
        FileRequest r;
        r.title = QStringLiteral("Select Export File Name");
        r.filter = QStringLiteral("Excel Files|*.xls");
        r.defaultExt = c.defaultExt;
        r.initialDir = QStringLiteral("/data");
        const FileResult got = ShowSave(r);
        EXPECT_TRUE(got.accepted);
        EXPECT_EQ(got.fileName, c.expected) << c.reply.toStdString();
        // The list holds the completed name as well, so a caller may read either field after a
        // single choice.
        EXPECT_EQ(got.fileNames, QStringList{c.expected});
    }
    // Last gives the newest record, here that of the final case; the request's texts don't differ
    // between cases.
    const Recorded last = ui.Last();
    EXPECT_EQ(last.kind, RequestKind::Save);
    EXPECT_EQ(last.title, QStringLiteral("Select Export File Name"));
    EXPECT_EQ(last.filter, QStringLiteral("Excel Files|*.xls"));
    EXPECT_EQ(last.initialDir, QStringLiteral("/data"));
}

TEST_F(SeamTest, CancellingAFileDialogGivesNoNameOrRaisesWhenAsked)
{
    // One reply for each of the three ShowOpen calls below, in this order: a quiet cancel, a
    // cancel that raises, and two files chosen under the second filter.
    ui.Push(Reply::Cancel()).Push(Reply::Cancel()).Push(Reply::Files({"/a/1.zvd", "/a/2.zvd"}, 2));
    FileRequest r;
    r.filter = QStringLiteral("Zorvane Portfolios|*.zvd|All Files|*.*");
    const FileResult cancelled = ShowOpen(r);
    EXPECT_FALSE(cancelled.accepted);
    EXPECT_TRUE(cancelled.fileName.isEmpty());

    // With this set, a cancelled dialog raises a zv::Error instead of returning. It stays set for
    // the third request, which shows that a real choice raises nothing.
    r.cancelError = true;
    try {
        ShowOpen(r);
        FAIL() << "cancel should raise";
    } catch (const zv::Error &e) {
        EXPECT_EQ(e.Number(), CancelErrorNumber);
    }

    r.flags = fileflag::AllowMultiselect;
    const FileResult several = ShowOpen(r);
    // With several files chosen, fileName is the first of them and fileNames holds them all.
    EXPECT_EQ(several.fileName, QStringLiteral("/a/1.zvd"));
    EXPECT_EQ(several.fileNames.size(), 2);
    EXPECT_EQ(several.filterIndex, 2);
    EXPECT_EQ(ui.Last().flags, fileflag::AllowMultiselect);
}

TEST(FilterText, BecomesTheToolkitsForm)
{
    // The input is pairs of label and pattern split by bars. Each pair becomes "label (patterns)",
    // pairs are joined by ";;", and a semicolon between patterns becomes a space. "*.*" turns into
    // "*", since as a plain wildcard it would pass only names with a dot in them. A label with an
    // empty pattern matches everything.
    const std::pair<QString, QString> cases[] = {
        {"", ""},
        {"Excel Files|*.xls", "Excel Files (*.xls)"},
        {"Zorvane Portfolios|*.zvd|All Files|*.*", "Zorvane Portfolios (*.zvd);;All Files (*)"},
        {"Pictures|*.bmp;*.jpg", "Pictures (*.bmp *.jpg)"},
        {"Odd|", "Odd (*)"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(ToQtFilter(in), out) << in.toStdString();
}

TEST_F(SeamTest, FolderPrintAndColourDialogsTakeTheirReplies)
{
    // A trailing slash is cut from the chosen folder, but "/" must stay whole: cut down to
    // nothing, it would look the same as a cancelled dialog, which gives an empty string.
    ui.Push(Reply::Folder(QStringLiteral("/home/u/backups/"))).Push(Reply::Cancel()).Push(Reply::Folder("/"));
    FolderRequest f;
    f.title = QStringLiteral("Choose a backup location:");
    EXPECT_EQ(BrowseForFolder(f), QStringLiteral("/home/u/backups"));
    EXPECT_EQ(ui.Last().title, QStringLiteral("Choose a backup location:"));
    EXPECT_EQ(BrowseForFolder(f), QString());
    EXPECT_EQ(BrowseForFolder(f), QStringLiteral("/"));

    QPrinter printer;
    // Portrait is set first so that the Landscape seen later can only have come from the reply.
    printer.setPageOrientation(QPageLayout::Portrait);
    PrinterSettings chosen;
    chosen.copies = 3;
    chosen.orientation = QPageLayout::Landscape;
    chosen.fromPage = 2;
    chosen.toPage = 4;
    // In order: accepted with settings, cancelled, and accepted without settings.
    ui.Push(Reply::Printer(chosen)).Push(Reply::Cancel()).Push(Reply::Printer());
    PrintRequest p;
    p.printer = &printer;
    EXPECT_TRUE(ShowPrinter(p));
    // The chosen settings are written into the caller's own QPrinter; the function itself returns
    // only whether the dialog was accepted.
    EXPECT_EQ(printer.copyCount(), 3);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printer.fromPage(), 2);
    EXPECT_EQ(printer.toPage(), 4);
    EXPECT_FALSE(ShowPrintSetup(p));
    EXPECT_EQ(ui.Last().kind, RequestKind::PrintSetup);
    EXPECT_TRUE(ShowPrintSetup(p));
    EXPECT_EQ(printer.copyCount(), 3); // an empty reply leaves the settings alone
    p.printer = nullptr;
    // The queue is empty here, yet the error is a zv::Error and not UnansweredRequest, so the
    // missing printer is noticed before the missing reply.
    EXPECT_THROW(ShowPrinter(p), zv::Error);

    ui.Push(Reply::Color(Qt::red)).Push(Reply::Cancel());
    ColorRequest c;
    c.initial = Qt::blue;
    const ColorResult picked = ShowColor(c);
    EXPECT_TRUE(picked.accepted);
    EXPECT_EQ(picked.color, QColor(Qt::red));
    // On cancel the colour is the one the request came with, so a caller that uses it without
    // looking at accepted changes nothing.
    const ColorResult kept = ShowColor(c);
    EXPECT_FALSE(kept.accepted);
    EXPECT_EQ(kept.color, QColor(Qt::blue));
    EXPECT_EQ(ui.Last().initialColor, QColor(Qt::blue));

    // The input box: the typed text, or "" on Cancel; a reply of another kind is a failure.
    ui.Push(Reply::Text("a.b/c")).Push(Reply::Cancel());
    InputRequest in;
    in.prompt = "What is the name?";
    in.title = "Name";
    in.defaultText = "old";
    in.placed = true;
    in.position = QPoint(10, 20);
    EXPECT_EQ(ShowInput(in), "a.b/c");
    EXPECT_EQ(ui.Last().kind, RequestKind::Input);
    EXPECT_EQ(ui.Last().text, "What is the name?");
    // The record has no field of its own for the default text of an input box; it is kept in
    // fileName.
    EXPECT_EQ(ui.Last().fileName, "old");
    EXPECT_EQ(ui.Last().position, QPoint(10, 20));
    // Cancel gives the empty string, so a caller can't tell it from a box the user emptied.
    EXPECT_EQ(ShowInput(in), "");
}

TEST(ColorValue, IsRedGreenBlueFromTheLowByte)
{
    // Red is the low byte, then green, then blue: 65280 is 255 * 256 and 16711680 is 255 * 65536.
    // The last case has three different bytes, so a swap of any two would show: 0x12, 0x34, 0x56
    // becomes 0x563412.
    const std::pair<QColor, long> cases[] = {
        {QColor(0, 0, 0), 0},          {QColor(255, 0, 0), 255},          {QColor(0, 255, 0), 65280},
        {QColor(0, 0, 255), 16711680}, {QColor(255, 255, 255), 16777215}, {QColor(0x12, 0x34, 0x56), 0x563412},
    };
    for (const auto &[colour, value] : cases) {
        EXPECT_EQ(ToColorValue(colour), value);
        EXPECT_EQ(FromColorValue(value), colour);
    }
}

TEST(ConsoleBackend, AnswersAtOnceWithoutTakingAQuestionAsYes)
{
    struct Case {
        int buttons;
        int defaultButton;
        int expected;
    };
    // A default button that belongs to the set wins. Otherwise OK is the answer if the set has it,
    // and None if not. So Yes/No without a default gives None, and code that acts on Yes does
    // nothing when nobody is there to ask. A set that isn't known, such as 99, also gives None.
    const Case cases[] = {
        {buttons::OK, result::None, result::OK},
        {buttons::OKCancel, result::None, result::OK},
        {buttons::OKCancel, result::Cancel, result::Cancel},
        {buttons::OKCancel, result::Yes, result::OK}, // a default not in the set is ignored
        {buttons::YesNo, result::None, result::None},
        {buttons::YesNo, result::No, result::No},
        {buttons::YesNoCancel, result::Cancel, result::Cancel},
        {buttons::RetryCancel, result::None, result::None},
        {99, result::None, result::None},
    };
    std::FILE *out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ConsoleBackend console(out);
    ScopedBackend installed(&console);
    SetProgramTitle(QStringLiteral("Zorvane"));
    for (const Case &c : cases) {
        MessageRequest r = Message(QStringLiteral("Proceed?"), c.buttons);
        r.defaultButton = c.defaultButton;
        EXPECT_EQ(Show(r), c.expected) << c.buttons << " " << c.defaultButton;
    }
    FileRequest f;
    f.title = QStringLiteral("Select portfolio to open");
    // Dialogs that need a choice come back as cancelled, through the same results a user's Cancel
    // would give.
    EXPECT_FALSE(ShowOpen(f).accepted);
    EXPECT_EQ(BrowseForFolder({}), QString());
    QPrinter printer;
    PrintRequest p;
    p.printer = &printer;
    EXPECT_FALSE(ShowPrinter(p));
    EXPECT_FALSE(ShowColor({}).accepted);

    // The C library requires a repositioning between writing to a stream and reading from it; this
    // also puts the reading at the first byte.
    std::rewind(out);
    char buffer[4096] = {};
    // At most 4095 bytes are read, so the texts looked for below must come within that much
    // output.
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, out);
    // Closing also deletes the temporary file. The console backend holds the stream until the test
    // ends, so no request may follow this line.
    std::fclose(out);
    const QString written = QString::fromLocal8Bit(buffer, static_cast<qsizetype>(n));
    EXPECT_TRUE(written.contains(QStringLiteral("Zorvane: Proceed? [OK] -> OK"))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("Select portfolio to open")));
}

TEST(WidgetBackend, ProgramMessagesGoToTheInstalledWindowAndSystemBoxesToAPlainBox)
{
    // With no backend installed, the default one is handed out, and it must be the same object at
    // each call.
    ASSERT_EQ(&CurrentBackend(), &CurrentBackend());
    EXPECT_NE(dynamic_cast<WidgetBackend *>(&CurrentBackend()), nullptr); // a widget application

    QString seen;
    // The window that was set before is returned and must be put back at the end: this lambda
    // refers to a local variable that is gone once the test returns.
    MessageWindow previous = SetMessageWindow([&](const MessageRequest &r) {
        seen = r.text;
        return result::No;
    });
    EXPECT_EQ(Show(QStringLiteral("Keep the multiplier?"), buttons::YesNo, icon::Question), result::No);
    EXPECT_EQ(seen, QStringLiteral("Keep the multiplier?"));

    // The plain box: press its No button as a user would.
    QTimer::singleShot(0, [] {
        // The box is the active modal widget only because this runs inside its own event loop. A
        // failed ASSERT leaves just this lambda, not the test.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Error In CreateKeys"));
        box->button(QMessageBox::No)->click();
    });
    // Emptied so that the check after the call proves that a box of System style went past the
    // installed window.
    seen.clear();
    EXPECT_EQ(Show(QStringLiteral("3265 / Item not found"), buttons::YesNo, icon::None,
                   QStringLiteral("Error In CreateKeys"), BoxStyle::System),
              result::No);
    EXPECT_TRUE(seen.isEmpty());
    SetMessageWindow(previous);
}

TEST(WidgetBackend, ARequestFromAWorkerThreadIsShownOnTheUserInterfaceThread)
{
    // Written on the thread that runs the message window and read by the test, hence atomic.
    std::atomic<bool> onUiThread{false};
    MessageWindow previous = SetMessageWindow([&](const MessageRequest &) {
        onUiThread = QThread::currentThread() == qApp->thread();
        return result::OK;
    });
    // Minus one means "no answer yet" and ends the loop below when it changes, so it must differ
    // from the result the window gives.
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = Show(QStringLiteral("from a worker")); });
    // The worker stays blocked in Show until this thread has handled its request, so events must
    // be processed here first. Joining straight away would leave the two threads waiting for each
    // other.
    while (answer == -1)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(answer, result::OK);
    EXPECT_TRUE(onUiThread);
    SetMessageWindow(previous);
}

TEST(WidgetBackend, FileDialogCarriesTheRequestAndGivesBackTheChosenFile)
{
    zvtest::TempDir tmp;
    // The file has to be there for the case with FileMustExist, and for showing that saving over
    // it raises no question unless one is wanted.
    QFile(tmp.file("old.xls")).open(QIODevice::WriteOnly);
    struct Case {
        FileRequest::Mode mode;
        int flags;
        QString typed;
        QString expected;
        bool confirmsOverwrite;
    };
    // The case with OverwritePrompt types "new" and not "old.xls": a real question about replacing
    // a file would open a second box that nothing here answers.
    const Case cases[] = {
        // The caller asks its own question before replacing a file ...
        {FileRequest::Mode::Save, 0, "old.xls", "old.xls", false},
        {FileRequest::Mode::Save, 0, "new", "new.xls", false},
        // ... unless it wants the dialog's.
        {FileRequest::Mode::Save, fileflag::OverwritePrompt, "new", "new.xls", true},
        {FileRequest::Mode::Open, fileflag::FileMustExist, "old.xls", "old.xls", false},
    };
    for (const Case &c : cases) {
        FileRequest r;
        r.mode = c.mode;
        r.flags = c.flags;
        r.title = QStringLiteral("Select Export File Name");
        r.filter = QStringLiteral("Excel Files|*.xls|All Files|*.*");
        // The index counts from one, so 2 is "All Files", as the selected filter below confirms.
        r.filterIndex = 2;
        r.defaultExt = QStringLiteral(".xls");
        r.initialDir = tmp.path();
        // Capturing by reference works because File returns only after the dialog has closed,
        // while r and c are still alive.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), r.title);
            EXPECT_EQ(dialog->nameFilters(), (QStringList{"Excel Files (*.xls)", "All Files (*)"}));
            EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("All Files (*)"));
            EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("xls"));
            EXPECT_EQ(dialog->testOption(QFileDialog::DontConfirmOverwrite), !c.confirmsOverwrite);
            // Both sides are made canonical, since the temporary folder may be reached through a
            // symbolic link.
            EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(tmp.path()).canonicalPath());
            dialog->selectFile(c.typed);
            // QFileDialog declares accept as protected, while QDialog has it public. The call is
            // virtual, so the file dialog's own checks and suffix handling still run.
            static_cast<QDialog *>(dialog)->accept(); // as the dialog's own button does
        });
        // The backend is called directly, without ShowOpen or ShowSave, so the mode has to be set
        // on the request by hand.
        const FileResult got = WidgetBackend().File(r);
        EXPECT_TRUE(got.accepted) << c.typed.toStdString();
        EXPECT_EQ(QFileInfo(got.fileName).fileName(), c.expected);
        EXPECT_EQ(got.filterIndex, 2);
    }
}

TEST(PrintFileName, ADocumentNameBecomesOneFileNameInTheDialogsFolder)
{
    // Slash, backslash, colon and dot each become one dash and neighbours aren't merged, so
    // "C:\Reports" starts with "C--". An empty name stays empty.
    const struct {
        const char *docName, *fileName;
    } cases[] = {
        {"Open Positions at 30/06/2024", "Open Positions at 30-06-2024"},
        {"Open Positions at 30.06.2024", "Open Positions at 30-06-2024"},
        {"Trades 01/07/2024 to 31/12/2024", "Trades 01-07-2024 to 31-12-2024"},
        {"C:\\Reports\\Banking", "C--Reports-Banking"},
        {"Banking", "Banking"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PrintFileName(QString::fromLatin1(c.docName)), QString::fromLatin1(c.fileName)) << c.docName;
}

// While the print dialog is open the printer is named as a file can be (the dialog offers "<name>.pdf" in
// the home folder, and a date's "/" would name folders that are not there); after it the printer has its
// own name again. A printer already printing to a file keeps its name throughout.
TEST(WidgetBackend, PrintDialogOffersTheDocumentsNameAsOneFile)
{
    const struct {
        const char *outputFile, *shown;
    } cases[] = {{"", "Open Positions at 30-06-2024"}, {"/tmp/chosen.pdf", "Open Positions at 30/06/2024"}};
    for (const auto &c : cases) {
        QPrinter printer;
        // For the empty string the call is left out, so that printer has no output file set.
        if (*c.outputFile)
            printer.setOutputFileName(QString::fromLatin1(c.outputFile));
        printer.setDocName(QStringLiteral("Open Positions at 30/06/2024"));
        QString during;
        QTimer::singleShot(0, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            // Read while the dialog is open, because the name is changed only for that time.
            during = printer.docName();
            // Rejecting prints nothing and also shows that the name is restored when the user
            // cancels.
            qobject_cast<QDialog *>(dialog)->reject();
        });
        // A null backend means none is installed, so the default widget backend answers and a real
        // dialog opens.
        ScopedBackend widgets(nullptr);
        PrintRequest p;
        p.printer = &printer;
        EXPECT_FALSE(ShowPrinter(p));
        EXPECT_EQ(during, QString::fromLatin1(c.shown)) << c.outputFile;
        EXPECT_EQ(printer.docName(), QStringLiteral("Open Positions at 30/06/2024"));
    }
}

TEST(WidgetBackend, ColourDialogStartsAtTheGivenColourAndCancelKeepsIt)
{
    ColorRequest r;
    r.initial = QColor(10, 20, 30);
    for (bool accept : {true, false}) {
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->currentColor(), r.initial);
            // The colour is changed in both rounds, so the cancelled one proves that the new
            // colour is dropped and the initial one returned.
            dialog->setCurrentColor(QColor(200, 100, 50));
            accept ? dialog->accept() : dialog->reject();
        });
        ScopedBackend widgets(nullptr);
        const ColorResult got = ShowColor(r);
        EXPECT_EQ(got.accepted, accept);
        EXPECT_EQ(got.color, accept ? QColor(200, 100, 50) : r.initial);
    }
}

TEST(WidgetBackend, FolderDialogShowsFoldersOnlyAndGivesBackTheChosenOne)
{
    zvtest::TempDir tmp;
    // The dialog accepts only a folder that exists, so it is made first.
    QDir(tmp.path()).mkdir(QStringLiteral("backups"));
    FolderRequest r;
    r.title = QStringLiteral("Choose a working path:");
    r.initialDir = tmp.path();
    for (bool accept : {true, false}) {
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), r.title);
            EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
            EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
            // The folder is selected in both rounds; the cancelled one must still give an empty
            // string.
            dialog->selectFile(tmp.file("backups"));
            accept ? static_cast<QDialog *>(dialog)->accept() : dialog->reject();
        });
        ScopedBackend widgets(nullptr);
        EXPECT_EQ(BrowseForFolder(r), accept ? tmp.file("backups") : QString());
    }
}
