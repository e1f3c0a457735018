// Fields, entries, lists, paths, dates and numbers: the routines that need no portfolio rows.
#include "Portfolio.h"

#include "common/Globals.h"
#include "common/capplog.h"
#include "common/modFile.h"
#include "common/modFunctions.h"
#include "common/modLists.h"
#include "runtime/Clock.h"
#include "runtime/Regional.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <cmath>

using zv::Variant;

// FormatDate also rewrites its argument: points and dashes become slashes, so "5.3.2024" is left
// as "5/3/2024". The display form is day-month-year and the storage form year/month/day, both
// without leading zeros, and a two-digit year is widened, 03 to 2003. A lone "7" or blanks give an
// empty result and leave the text alone.
TEST(DateAndNumber, FormatDateGivesTheDisplayOrStorageForm)
{
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
    const struct {
        const char *typed, *changed, *display, *storage;
    } cases[] = {
        {"5.3.2024", "5/3/2024", "5-3-2024", "2024/3/5"},
        {"1-2-03", "1/2/03", "1-2-2003", "2003/2/1"},
        {"", "", "", ""},
        {"7", "7", "", ""},
        {"   ", "   ", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        QString text = QString::fromLatin1(c.typed);
        EXPECT_EQ(FormatDate(text, true), QString::fromLatin1(c.display));
        EXPECT_EQ(text, QString::fromLatin1(c.changed));
        // This second call receives the text already rewritten by the first, so it also shows that
        // the slash form is accepted.
        EXPECT_EQ(FormatDate(text, false), QString::fromLatin1(c.storage));
    }
}

// The fallback comes back as day/month/year even though the storage form was asked for, and the
// typed text is not overwritten. The clock is fixed so that today is known.
TEST(DateAndNumber, FormatDateOfANonDateGivesTodayWithAMessage)
{
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
    zv::Clock::SetFixed(zv::Date::FromYMD(2024, 6, 14));
    zv::ui::TestBackend ui;
    // The answer has to be queued before the call that shows the message.
    ui.Reply(zv::ui::result::OK);
    QString text = QStringLiteral("abc");
    EXPECT_EQ(FormatDate(text, false), QStringLiteral("14/06/2024"));
    EXPECT_EQ(text, QStringLiteral("abc"));
    EXPECT_EQ(ui.Last().text, QStringLiteral("Invaild date: The date entered abc has been set to 14/06/2024"));
    EXPECT_EQ(ui.Last().buttons, 0);
    EXPECT_EQ(ui.Last().icon, 2);
    // The fixed date holds for the whole process, so later tests would see June 2024 without this.
    zv::Clock::UseSystem();
}

// The portfolio's DateFormat decides how day and month are read: 25/03/2027 and 03/25/2027 are the
// same day under their own formats. A year-first date with blanks around it is accepted as well,
// while 31 February is refused and not rolled over into March.
TEST(DateAndNumber, ReadTypedDateTakesThePortfolioFormatFirstAndRefusesNonDates)
{
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
    // DateFormat is a global that the cases overwrite, so it is kept here and put back at the end.
    const QString saved = DateFormat;
    const struct {
        const char *format, *typed;
        int y, m, d; // 0: not a date
    } cases[] = {
        {"dd/MM/yyyy", "25/03/2027", 2027, 3, 25}, {"dd/MM/yyyy", " 2027-03-25 ", 2027, 3, 25},
        {"MM/dd/yyyy", "03/25/2027", 2027, 3, 25}, {"dd/MM/yyyy", "31/02/2027", 0, 0, 0},
        {"dd/MM/yyyy", "soon", 0, 0, 0},           {"dd/MM/yyyy", "", 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.typed);
        DateFormat = QString::fromLatin1(c.format);
        zv::Date date;
        ASSERT_EQ(ReadTypedDate(QString::fromLatin1(c.typed), date), c.y != 0);
        if (c.y != 0) {
            EXPECT_EQ(date, zv::Date::FromYMD(c.y, c.m, c.d));
        }
    }
    DateFormat = saved;
}

// The month's length follows the year: February ends on the 29th in 2024 and on the 28th in 2023.
// An empty text stands for today, which is also written back into the argument.
TEST(DateAndNumber, LastOfMonth)
{
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
    zv::Clock::SetFixed(zv::Date::FromYMD(2024, 6, 14));
    const struct {
        const char *text;
        int y, m, d;
    } cases[] = {
        {"15/02/2024", 2024, 2, 29}, {"15/02/2023", 2023, 2, 28}, {"31/01/2024", 2024, 1, 31}, {"", 2024, 6, 30}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(LastOfMonth(text), zv::Date::FromYMD(c.y, c.m, c.d));
        if (!*c.text) {
            EXPECT_EQ(text, QStringLiteral("14/06/2024"));
        }
    }
    zv::Clock::UseSystem();
}

TEST(DateAndNumber, RoundNumberTakesHalvesUp)
{
    const struct {
        double value, places, expected;
    } cases[] = {{1.005, 2, 1.01}, {2.345, 2, 2.35}, {-2.345, 2, -2.34}, {2.5, 0, 3},
                 {-2.5, 0, -2},    {-2.6, 0, -3},    {1e30, 2, 0},       {12.34567, 4, 12.3457}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(RoundNumber(c.value, c.places), c.expected) << c.value << " at " << c.places;
}

// PercentValue strips the percent sign from its argument and returns the number rounded to the
// given decimals, or 0 for text that is no number. Its halves go away from zero, so -0.125 gives
// -0.13, where RoundNumber's rule would give -0.12.
TEST(DateAndNumber, PercentValueAndSafeDivide)
{
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
    const struct {
        const char *text, *left;
        int decimals;
        double expected;
    } cases[] = {{"12.5%", "12.5", 1, 12.5},  {"abc", "abc", 2, 0},          {"%", "", 2, 0}, {"", "", 2, 0},
                 {"0.125", "0.125", 2, 0.13}, {"-0.125", "-0.125", 2, -0.13}};
    for (const auto &c : cases) {
        QString text = QString::fromLatin1(c.text);
        EXPECT_DOUBLE_EQ(PercentValue(text, std::int16_t(c.decimals)), c.expected) << c.text;
        EXPECT_EQ(text, QString::fromLatin1(c.left));
    }
    // A zero on either side gives 0 and no error, so callers need not test the divisor.
    EXPECT_EQ(SafeDivide(0, 5), 0);
    EXPECT_EQ(SafeDivide(5, 0), 0);
    EXPECT_DOUBLE_EQ(SafeDivide(-6, 4), -1.5);
    // The quotient would be about 1e616, beyond the largest double of about 1.8e308, and that
    // raises an error instead of giving infinity.
    EXPECT_THROW(SafeDivide(1e308, 1e-308), zv::Error);
}

TEST(FieldsAndEntries, NullFieldValueAndNullIt)
{
    EXPECT_EQ(Nullfield(Variant::Null()), Variant(QString()));
    EXPECT_EQ(Nullfield(Variant(5)), Variant(5));
    // Null, a default Variant and an empty string all count as missing and become 0.
    for (const Variant &v : {Variant::Null(), Variant(), Variant(QString())})
        EXPECT_EQ(FieldValue(v), Variant(std::int16_t(0)));
    EXPECT_EQ(FieldValue(Variant(0.0)), Variant(0.0));

    // The second argument says whether a number is wanted: an empty text then gives 0, and
    // otherwise Null.
    EXPECT_EQ(NullIt(QString(), true), Variant(std::int16_t(0)));
    EXPECT_TRUE(NullIt(QString(), false).IsNull());
    // Reading goes from the left and stops at the first character that cannot belong to a number,
    // so "1,250" gives 1. Blanks are skipped, so "1 250" gives 1250.
    const struct {
        const char *text;
        double number;
    } numbers[] = {{"12abc", 12}, {"abc", 0}, {"1,250", 1}, {"1 250", 1250}, {"2.5", 2.5}};
    for (const auto &n : numbers)
        EXPECT_EQ(NullIt(QString::fromLatin1(n.text), true), Variant(n.number)) << n.text;
    QLineEdit entry(QStringLiteral("Some text"));
    EXPECT_EQ(NullIt(&entry, false), Variant(QStringLiteral("Some text")));
}

class Lists : public zvtest::PortfolioTest {};

TEST_F(Lists, FillFromARecordsetAndSelectByDataOrText)
{
    // The three rows cover both columns filled, a Null Company and a Null Code.
    exec(QStringLiteral("INSERT INTO tblCodes (Code, Company) VALUES ('BHP', 'Big Miner')"));
    exec(QStringLiteral("INSERT INTO tblCodes (Code, Company) VALUES ('ANZ', NULL)"));
    exec(QStringLiteral("INSERT INTO tblCodes (Code, Company) VALUES (NULL, 'Nameless')"));
    QComboBox list;
    int clicks = 0;
    // Qt emits activated for a user's choice and not for setCurrentIndex, so the clicks counted
    // here are ones the list routines raise themselves.
    QObject::connect(&list, &QComboBox::activated, [&] { ++clicks; });

    auto rs = OpenRS(QStringLiteral("SELECT Code_ID, Code, Company FROM tblCodes WHERE Code_ID > ? ORDER BY Code_ID"),
                     {Variant(0)});
    // The item text is Code, three spaces, then Company. A Null on either side counts as empty and
    // the spaces stay.
    AddRSToCombo(&list, QStringLiteral("Code_ID"), QStringLiteral("Code"), *rs, QStringLiteral("Company"));
    EXPECT_EQ(list.itemText(0), QStringLiteral("BHP   Big Miner"));
    EXPECT_EQ(list.itemText(1), QStringLiteral("ANZ   "));
    EXPECT_EQ(list.itemText(2), QStringLiteral("   Nameless"));
    EXPECT_TRUE(rs->Eof());
    // The one-column form takes a Null text as "" and leaves the list enabled.
    rs->MoveFirst();
    // The first fill left the recordset at its end, hence the move back before this one. Rows are
    // added after those already there, so 3 + 3 gives 6, and index 5 is the row with the Null
    // Code.
    AddRSToCombo(&list, QStringLiteral("Code_ID"), QStringLiteral("Code"), *rs);
    EXPECT_EQ(list.count(), 6);
    EXPECT_EQ(list.itemText(5), QString());
    EXPECT_TRUE(list.isEnabled());
    CloseRS(rs);
    EXPECT_EQ(rs, nullptr);
    // CloseRS has already set the pointer to null, and closing it once more must do no harm.
    CloseRS(rs);

    auto none = OpenRS(QStringLiteral("SELECT Code_ID, Code FROM tblCodes WHERE Code_ID < 0"));
    AddRSToCombo(&list, QStringLiteral("Code_ID"), QStringLiteral("Code"), *none);
    EXPECT_EQ(list.count(), 6);

    SelectComboByData(2, &list);
    EXPECT_EQ(list.currentIndex(), 1); // the lower of two items with that data
    EXPECT_EQ(clicks, 1);
    // An id that is not in the list leaves the selection alone and raises no click.
    SelectComboByData(99, &list);
    EXPECT_EQ(list.currentIndex(), 1);
    // Letter case is ignored, but the trailing spaces are part of the text. The item is already
    // current, and no click is added.
    SelectComboByText(QStringLiteral("anz   "), &list);
    EXPECT_EQ(list.currentIndex(), 1);
    EXPECT_EQ(clicks, 1);
    QString text = QStringLiteral("bhp   big miner");
    Findlistindex(&list, text);
    EXPECT_EQ(list.currentIndex(), 0);
    text.clear();
    // With an empty text the routine works the other way round and writes the item's text into the
    // argument. This call and the one before it add two clicks together.
    Findlistindex(&list, text);
    EXPECT_EQ(text, QStringLiteral("BHP   Big Miner"));
    EXPECT_EQ(clicks, 3);

    // Ids beyond 16 bits are found.
    list.addItem(QStringLiteral("far"), QVariant(40000));
    SelectComboByData(40000, &list);
    EXPECT_EQ(list.currentIndex(), list.count() - 1);
}

// A failing statement does not throw out of OpenRS. The caller gets an object that is not null but
// not open, so IsOpen is what must be tested. SqlText keeps the statement as written, with its
// placeholder, and one error is logged.
TEST_F(Lists, OpenRSOfABadStatementIsLoggedAndComesBackUnopened)
{
    auto rs = OpenRS(QStringLiteral("SELECT Nothing FROM tblMissing WHERE x = ?"), {Variant(1)});
    ASSERT_NE(rs, nullptr);
    EXPECT_FALSE(rs->IsOpen());
    EXPECT_EQ(SqlText, QStringLiteral("SELECT Nothing FROM tblMissing WHERE x = ?"));
    ASSERT_EQ(zvtest::LoggedErrors().size(), 1);
    EXPECT_TRUE(zvtest::LoggedErrors()[0].contains(QStringLiteral("MODFUNCTIONS  OPENRS")));
}

// A portfolio's own folders, whether the folder name holds its separator (start-up) or not (an open portfolio).
TEST(Paths, PortfolioFoldersHaveOneSeparatorEach)
{
    // Both paths are globals, so they are put back after the loops. All four combinations of
    // trailing separators must give the same folders.
    const QString savedWorking = WorkingPath, savedName = PortfolioFolderName;
    for (const char *working : {"/w/My Zorvane Portfolio/", "/w/My Zorvane Portfolio"})
        for (const char *name : {"Zvdata", "Zvdata/"}) {
            SCOPED_TRACE(std::string(working) + " " + name);
            WorkingPath = QString::fromLatin1(working);
            PortfolioFolderName = QString::fromLatin1(name);
            EXPECT_EQ(Globals::PortfolioFolder(), "/w/My Zorvane Portfolio/Zvdata/");
            EXPECT_EQ(Globals::PortfolioFolder(PortfolioFolders::Own::ScreenShots),
                      "/w/My Zorvane Portfolio/Zvdata/Screen Shots/");
            EXPECT_EQ(Globals::PortfolioFolder(PortfolioFolders::Own::Strategies),
                      "/w/My Zorvane Portfolio/Zvdata/Strategies/");
            EXPECT_EQ(Globals::PortfolioFolder(PortfolioFolders::Own::Layouts),
                      "/w/My Zorvane Portfolio/Zvdata/Layouts/");
        }
    WorkingPath = savedWorking;
    PortfolioFolderName = savedName;
}

TEST(Paths, FolderTitleAndShortForm)
{
    // The folder keeps its closing separator. A path without any separator gives the text "-1",
    // not an empty string.
    EXPECT_EQ(GetFolderOfPath(QStringLiteral("/data/x.zvd")), QStringLiteral("/data/"));
    EXPECT_EQ(GetFolderOfPath(QStringLiteral("x.zvd")), QStringLiteral("-1"));
    EXPECT_EQ(GetFolderOfPath(QString()), QStringLiteral("-1"));
    // The title is what lies between the last separator and the dot after it, trimmed. In
    // "/my.data/x" the only dot comes before the last separator and "x.zvd" has no separator, so
    // both give "-1". "/data/.zvd" has both with nothing between, which gives an empty title.
    const struct {
        const char *path, *title;
    } titles[] = {
        {"/data/x.zvd", "x"}, {"/my.data/x", "-1"}, {"x.zvd", "-1"}, {"/data/ x .zvd", "x"}, {"/data/.zvd", ""}};
    for (const auto &t : titles)
        EXPECT_EQ(GetFileTitle(QString::fromLatin1(t.path)), QString::fromLatin1(t.title)) << t.path;

    // 1 + 38 + 11 characters make exactly 50, the limit passed below.
    const QString p49 = QStringLiteral("/") + QString(38, QLatin1Char('a')) + QStringLiteral("/Zvdata.zvd");
    ASSERT_EQ(p49.size(), 50);
    EXPECT_EQ(MakePathShort(p49.left(44) + QStringLiteral(".zvd"), 50).size(), 48);
    // A path exactly as long as the limit is already shortened. The front kept is the limit less
    // the title's length: 50 - 6 for "Zvdata" is 44, and 50 - 5 for "photo" is 45.
    EXPECT_EQ(MakePathShort(p49, 50), p49.left(44) + QStringLiteral("/.../Zvdata.zvd"));
    const QString picture = QStringLiteral("/") + QString(60, QLatin1Char('p')) + QStringLiteral("/photo.jpg");
    EXPECT_EQ(MakePathShort(picture, 50), picture.left(45) + QStringLiteral("/.../photo.jpg"));
    // A cut that falls just after a separator does not double it.
    const QString cut = QStringLiteral("/home/trader/Portfolio/") + QString(20, QLatin1Char('y')) +
                        QStringLiteral("/") + QString(20, QLatin1Char('z')) + QStringLiteral("/Zvdata.zvd");
    // Confirms the premise: 23 + 20 + 1 puts a separator at character 44, just where the cut
    // falls.
    ASSERT_EQ(cut.left(44).back(), QLatin1Char('/'));
    EXPECT_EQ(MakePathShort(cut, 50), cut.left(43) + QStringLiteral("/.../Zvdata.zvd"));

    EXPECT_EQ(StripIlligalChars(QStringLiteral("a*B/c"), QStringLiteral("*/")), QStringLiteral("aBc"));
    // The comparison is by exact case, so "b" does not remove "B".
    EXPECT_EQ(StripIlligalChars(QStringLiteral("a*B/c"), QStringLiteral("b")), QStringLiteral("a*B/c"));
}

class Files : public zvtest::PortfolioTest {};

// With a title of 60 letters and a limit of 50 nothing is left for the front of the path, so the
// result is empty and one error is logged.
TEST_F(Files, AnOverlongTitleIsLoggedAndGivesEmpty)
{
    EXPECT_EQ(MakePathShort(QStringLiteral("/d/") + QString(60, QLatin1Char('t')) + QStringLiteral(".zvd"), 50),
              QString());
    ASSERT_EQ(zvtest::LoggedErrors().size(), 1);
    EXPECT_TRUE(zvtest::LoggedErrors()[0].contains(QStringLiteral("MODFILE  MAKEPATHSHORT")));
}

// Each call creates two empty files with the same title, one ending in .TMP and one with the
// extension asked for, so two calls leave four files.
TEST_F(Files, TempFilesAreNewAndUnguessableAndFileExistsSeesThem)
{
    const QString folder = env->file(QStringLiteral("tmp"));
    QDir().mkpath(folder);
    zv::ui::SetFolderPath(zv::ui::Folder::Temp, folder);
    const QString a = fGetTempFile(QStringLiteral("csv"));
    const QString b = fGetTempFile(QStringLiteral("csv"));
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(folder + QStringLiteral("/jjr")));
    EXPECT_TRUE(a.endsWith(QStringLiteral(".csv")));
    EXPECT_EQ(QFileInfo(a).size(), 0);
    EXPECT_TRUE(QFile::exists(folder + QLatin1Char('/') + GetFileTitle(a) + QStringLiteral(".TMP")));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4);

    // Directory listings leave out dot files by default, but FileExists must still find one.
    QFile hidden(folder + QStringLiteral("/.hidden"));
    ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    hidden.close();
    EXPECT_TRUE(FileExists(hidden.fileName()));
    EXPECT_TRUE(FileExists(folder));
    // The same folder is found without the closing separator and not found with it.
    EXPECT_FALSE(FileExists(folder + QLatin1Char('/')));
    EXPECT_FALSE(FileExists(QString()));
    EXPECT_FALSE(FileExists(QStringLiteral("/")));
    // A pattern counts as existing when at least one file matches it.
    EXPECT_TRUE(FileExists(folder + QStringLiteral("/*.csv")));
    EXPECT_FALSE(FileExists(folder + QStringLiteral("/*.zvd")));
    zv::ui::SetFolderPath(zv::ui::Folder::Temp, QString());
}

// GetMySpecialPath only reports, while GetSpecialFolder creates the folder when it is absent. The
// order of the calls therefore matters: the same query first says that the folder does not exist
// and then gives its path. For an unknown id the first returns a message text and the second an
// empty string.
TEST_F(Files, SpecialFolders)
{
    const QString docs = env->file(QStringLiteral("Documents"));
    zv::ui::SetFolderPath(zv::ui::Folder::Documents, docs);
    EXPECT_EQ(GetMySpecialPath(csidl::Personal), QStringLiteral("Folder Does Not Exist"));
    EXPECT_EQ(GetSpecialFolder(csidl::Personal), docs);
    EXPECT_EQ(GetMySpecialPath(csidl::Personal), docs);
    EXPECT_EQ(GetMySpecialPath(0x7777), QStringLiteral("Folder Not Valid on this OS"));
    EXPECT_EQ(GetSpecialFolder(0x7777), QString());

    ui->Push(zv::ui::Reply::Cancel());
    EXPECT_EQ(BrowseForFolder(nullptr, QStringLiteral("Choose a backup location:"), 1, 0), QString());
    // The prompt may be recorded as title or as text, so whichever is filled is compared.
    EXPECT_EQ(ui->Last().title.isEmpty() ? ui->Last().text : ui->Last().title,
              QStringLiteral("Choose a backup location:"));
}

// A fresh home has no Documents folder, nor perhaps its parents: they are made. A folder that cannot
// be made gives "" and the user is told why.
TEST_F(Files, SpecialFolderIsMadeWithItsParentsOrTheUserIsTold)
{
    const QString docs = env->file(QStringLiteral("home/user/Documents"));
    zv::ui::SetFolderPath(zv::ui::Folder::Documents, docs);
    EXPECT_EQ(GetSpecialFolder(csidl::Personal), docs);
    EXPECT_TRUE(QFileInfo(docs).isDir());
    // Creating the folder with its parents is silent; only a failure is shown to the user.
    EXPECT_TRUE(ui->Messages().empty());

    // A file where the parent folder should be: no one can make the folder.
    QFile blocker(env->file(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString blocked = blocker.fileName() + QStringLiteral("/Documents");
    zv::ui::SetFolderPath(zv::ui::Folder::Documents, blocked);
    ui->Reply(zv::ui::result::OK);
    EXPECT_EQ(GetSpecialFolder(csidl::Personal), QString());
    ASSERT_EQ(ui->Messages().size(), 1u);
    // The message has to name the folder that could not be made.
    EXPECT_TRUE(ui->Last().text.contains(blocked)) << ui->Last().text.toStdString();
    EXPECT_EQ(ui->Last().buttons, 0);
    EXPECT_EQ(GetMySpecialPath(csidl::Personal), QStringLiteral("Folder Does Not Exist"));
    zv::ui::SetFolderPath(zv::ui::Folder::Documents, QString());
}
