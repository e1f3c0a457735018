// The new-portfolio window through the message seam: the questions, the messages in order, the refusals.
#include "Portfolio.h"

#include "com/Com.h"
#include "common/DirectRegistrySettings.h"
#include "common/Globals.h"
#include "common/SettingsStore.h"
#include "common/modForms.h"
#include "maintenance/Register.h"
#include "refdata/DefaultData.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

namespace result = zv::ui::result;

// Drives the new-portfolio window by form name with no user present: a test opens it, types a
// name, queues the answers with ui->Reply and then runs the create handler. Answers have to be
// queued before Create, because the handler asks its questions while it runs. What was asked is
// read back afterwards from the recorded requests, and what was made is looked for on disk under
// WorkingPath. PortfolioPath stands for the portfolio that is open, and one test moves it to try
// the refusal of that name.
class NewDBWindow : public zvtest::PortfolioTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because db(), path and env are used by the steps below.
        PortfolioTest::SetUp();
        zv::com::RegisterComponent(QStringLiteral(ZV_BIN_DIR "/ZVdbFunctions.so"), true);
        refdata::AddDefaultData(db());
        AppRegistry = std::make_unique<DirectRegistrySettings>();
        PortfolioPath = path;
        WorkingPath = env->file("work/");
        maintenance::Register();
    }
    void TearDown() override
    {
        // The windows go before AppRegistry and the base fixture's portfolio. With no event loop
        // running, pending deferred deletes would not happen by themselves, so they are sent by
        // hand.
        Forms::UnloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppRegistry.reset();
        PortfolioTest::TearDown();
    }
    QWidget *Open()
    {
        // A method that returns a value cannot use ASSERT, so a failed load is recorded here and
        // the null is still returned.
        QWidget *w = Forms::LoadForm("frmNewDB");
        EXPECT_NE(w, nullptr);
        return w;
    }
    static void Type(QWidget *w, const QString &name) { w->findChild<QLineEdit *>("txtPath")->setText(name); }
    static void Create(QWidget *w) { Forms::CallByName(w, "btnCreate_Click"); }
    QStringList Texts() const
    {
        QStringList texts;
        for (const auto &r : ui->Requests())
            texts << r.text;
        return texts;
    }
};

TEST_F(NewDBWindow, CreatesTellsInOrderWritesTheDefaultAndCloses)
{
    QWidget *w = Open();
    Type(w, "My (new) portfolio #2");
    w->findChild<QCheckBox *>("chkDefault")->setChecked(true);
    // One answer for each of the two messages checked below: the hint about reopening and the
    // notice of where the file is.
    ui->Reply(result::OK).Reply(result::OK);
    Create(w);

    // Blanks, brackets and # are dropped from the typed name, so "My (new) portfolio #2" becomes
    // Mynewportfolio2, which names both the folder and the file.
    const QString made = env->file("work/Mynewportfolio2/Mynewportfolio2.zvd");
    EXPECT_TRUE(QFile::exists(made));
    ASSERT_EQ(Texts().size(), 2);
    EXPECT_EQ(Texts()[0], "You will need to close Zorvane and then reopen it to connect to this portfolio.");
    EXPECT_EQ(Texts()[1], "Portfolio created.\r\nThe new portfolio is located at \r\n" + made);
    EXPECT_EQ(Settings().GetSetting("Settings", "DefaultPortfolio"), made);
    EXPECT_FALSE(IsFormLoaded("frmNewDB"));
    EXPECT_TRUE(PortfolioConnection->IsOpen()); // the open portfolio stays open
}

TEST_F(NewDBWindow, OverwriteAskedOnlyYesGoesOn)
{
    const QString made = env->file("work/Alpha/Alpha.zvd");
    for (int answer : {result::No, result::Yes}) {
        SCOPED_TRACE(answer);
        QWidget *w = Open();
        Type(w, "Alpha");
        ui->Reply(result::OK);
        Create(w);
        ASSERT_TRUE(QFile::exists(made));

        // The ending in capitals names the same portfolio: the question is asked, no second file made.
        w = Open();
        Type(w, "Alpha.ZVD");
        ui->Reply(answer);
        if (answer == result::Yes)
            ui->Reply(result::OK);
        Create(w);
        const auto asked = ui->Requests();
        // The question is found from the end of the list. After No it is the last request; after
        // Yes the created message follows it, so it is the last but one.
        const QString question = asked[asked.size() - (answer == result::Yes ? 2 : 1)].text;
        EXPECT_TRUE(question.startsWith("There is already a portfolio with the same name located  at " + made));
        EXPECT_TRUE(question.endsWith("WARNING: All the previous data will be lost!"));
        EXPECT_EQ(IsFormLoaded("frmNewDB"), answer == result::No); // left open after No
        EXPECT_TRUE(QFile::exists(made));
        // On a file system that tells capitals apart, a second file Alpha.ZVD would show up in
        // this list.
        EXPECT_EQ(QDir(env->file("work/Alpha")).entryList(QDir::Files), QStringList{"Alpha.zvd"});
        Forms::UnloadAll();
        // Without this the second round's first Create would meet the file and ask, with just an
        // OK queued. The folder stays, so that round also creates into an existing folder.
        QFile::remove(made);
    }
}

TEST_F(NewDBWindow, RefusedNamesMakeNothing)
{
    const char *const dot =
        "The portfolio name starts with a full stop (.), which would make its folder hidden, or name "
        "the working folder or the one above it. Please type the name without it.";
    // The literal "a\x01" is split before "b" because a hex escape takes every hex digit after it:
    // "\x01b" would be the single character 0x1b.
    const struct {
        const char *typed, *message;
    } cases[] = {
        {"", "What is the name of the portfolio that you wish to create."},
        {"#()  ", "The portfolio name is made only of characters that a portfolio name drops: blanks and # ! % ^ ~ ` "
                  "* / ( ) - + , ; \" ' \u00a8. Please type a name of letters or digits."},
        {"..", dot},
        {"...zvd", dot},
        {"..zvd", dot},
        {".ZVD", "\".ZVD\" is only the ending every portfolio file is given. Please type a name before it."},
        {"../Evil/Name", dot},
        {".hidden", dot},
        {"a\tb", "The portfolio name holds a tab, a line break or another control character, which cannot be part "
                 "of a file name. Please type the name without it."},
        {"a\x01"
         "b",
         "The portfolio name holds a tab, a line break or another control character, which cannot be "
         "part of a file name. Please type the name without it."},
        {"a\\b", "The portfolio name holds a backslash (\\), which cannot be part of a portfolio name. Please type "
                 "the name without it."},
    };
    for (const auto &c : cases) {
        QWidget *w = Open();
        Type(w, c.typed);
        ui->Reply(result::OK);
        Create(w);
        EXPECT_EQ(ui->Last().text, c.message) << c.typed;
        EXPECT_TRUE(IsFormLoaded("frmNewDB"));
    }
    // These are the places the names would lead to as folder/name.zvd: an empty name gives
    // work/.zvd, ".." gives work/../...zvd, which is ...zvd above the working folder, and "."
    // gives work/..zvd.
    EXPECT_FALSE(QFileInfo::exists(env->file("work/.zvd")));
    EXPECT_FALSE(QFileInfo::exists(env->file("...zvd")));
    EXPECT_FALSE(QFileInfo::exists(env->file("work/..zvd")));
    // Hidden entries are listed too, since a name that starts with a full stop would otherwise be
    // missed on Unix.
    EXPECT_EQ(QDir(env->file("work")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    // The open portfolio's own name: refused before any question, the file untouched.
    QDir().mkpath(env->file("work/Mine"));
    PortfolioPath = env->file("work/Mine/Mine.zvd");
    // A real file stands at the path, so the overwrite question would be due if the refusal did
    // not come first.
    ASSERT_TRUE(QFile::copy(path, PortfolioPath));
    const QString title = "Mine";
    QWidget *w = Open();
    Type(w, title);
    ui->Reply(result::OK);
    Create(w);
    EXPECT_EQ(ui->Last().text, "This is the portfolio you have open. Please choose another name.");
}

// Saves a picture of the window to look at; runs only when ZV_SCREENSHOTS names a folder.
TEST_F(NewDBWindow, Screenshot)
{
    const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZV_SCREENSHOTS not set";
    QWidget *w = Open();
    Type(w, "Portfolio 2025");
    w->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->grab().save(folder + "/frmNewDB.png"));
}
