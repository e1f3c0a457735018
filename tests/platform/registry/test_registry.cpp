#include "registry/Registry.h"
#include "TempDir.h"

#include <QFile>
#include <QSaveFile>
#include <gtest/gtest.h>

using namespace zv::reg;

namespace {

const QString kPath = QStringLiteral("Software\\Zorvane Software\\Zorvane\\Settings");

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { SetRoot(dir.path()); }
    void TearDown() override { SetRoot(QString()); }
    // What a later run of the program reads: nothing cached.
    void reopen() { SetRoot(dir.path()); }
    void writeFile(Hive hive, const QByteArray &text)
    {
        QSaveFile f(HiveFile(hive));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        ASSERT_TRUE(f.commit());
    }
    QByteArray fileText(Hive hive)
    {
        QFile f(HiveFile(hive));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList names(Hive hive, const QString &path)
    {
        QStringList out;
        for (const NamedValue &v : Values(hive, path))
            out << v.name;
        return out;
    }
    zvtest::TempDir dir;
};

TEST_F(RegistryTest, EveryValueTypeSurvivesAReload)
{
    const QString tricky = QStringLiteral("a \"quoted\" back\\slash\nnew line\ttab \x01 é €");
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "Text", Value::String(tricky)));
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "Empty", Value::String("")));
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "Expand", Value::ExpandString("$HOME/x")));
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "Multi", Value::MultiString({"one", "two, \"three\""})));
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "DW", Value::DWord(0xDEADBEEF)));
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "QW", Value::QWord(0x0123456789ABCDEFull)));
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "Bin", Value::Binary(QByteArray("\x00\xff\x10", 3))));
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "Zero", Value::Raw(Type::String, QByteArray())));
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, tricky, Value::String("odd name")));
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "", Value::String("default")));
    const QList<NamedValue> before = Values(Hive::CurrentUser, kPath);

    reopen();
    const QList<NamedValue> after = Values(Hive::CurrentUser, kPath);
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].name, before[i].name);
        EXPECT_TRUE(after[i].value == before[i].value) << after[i].name.toStdString();
    }
    EXPECT_EQ(GetString(Hive::CurrentUser, kPath, "Text"), tricky);
    EXPECT_EQ(GetValue(Hive::CurrentUser, kPath, "Multi")->texts(), QStringList({"one", "two, \"three\""}));
    EXPECT_EQ(GetValue(Hive::CurrentUser, kPath, "DW")->number(), 0xDEADBEEFu);
    EXPECT_EQ(GetValue(Hive::CurrentUser, kPath, "QW")->number(), 0x0123456789ABCDEFull);
    EXPECT_TRUE(GetValue(Hive::CurrentUser, kPath, "Zero")->bytes().isEmpty());
}

TEST_F(RegistryTest, NamesMatchWithoutCaseAndKeepTheirFirstCase)
{
    ASSERT_TRUE(SetString(Hive::CurrentUser, kPath, "ShowLogin", "1"));
    ASSERT_TRUE(SetString(Hive::CurrentUser, "SOFTWARE\\zorvane software\\ZORVANE\\settings", "SHOWLOGIN", "0"));
    reopen();
    EXPECT_EQ(GetString(Hive::CurrentUser, kPath, "showlogin"), "0");
    EXPECT_EQ(names(Hive::CurrentUser, kPath), QStringList{"ShowLogin"});
    EXPECT_EQ(SubKeys(Hive::CurrentUser, "software\\ZORVANE SOFTWARE\\zorvane"), QStringList{"Settings"});
    EXPECT_TRUE(KeyExists(Hive::CurrentUser, "software\\zorvane software"));
}

TEST_F(RegistryTest, ValuesKeepTheOrderFirstWritten)
{
    for (const char *n : {"Zeta", "alpha", "Mid"})
        ASSERT_TRUE(SetString(Hive::CurrentUser, "Software\\Layout", n, n));
    ASSERT_TRUE(SetString(Hive::CurrentUser, "Software\\Layout", "ALPHA", "again"));   // keeps its place
    ASSERT_TRUE(DeleteValue(Hive::CurrentUser, "Software\\Layout", "Zeta"));
    ASSERT_TRUE(SetString(Hive::CurrentUser, "Software\\Layout", "Zeta", "back"));      // goes to the end
    reopen();
    EXPECT_EQ(names(Hive::CurrentUser, "Software\\Layout"), QStringList({"alpha", "Mid", "Zeta"}));
    ASSERT_TRUE(CreateKey(Hive::CurrentUser, "Software\\b"));
    ASSERT_TRUE(CreateKey(Hive::CurrentUser, "Software\\a"));
    reopen();
    EXPECT_EQ(SubKeys(Hive::CurrentUser, "Software"), QStringList({"Layout", "b", "a"}));
}

TEST_F(RegistryTest, EmptyTextIsAValueAndDiffersFromMissing)
{
    ASSERT_TRUE(SetString(Hive::CurrentUser, kPath, "DefaultPortfolio", ""));
    reopen();
    EXPECT_EQ(GetString(Hive::CurrentUser, kPath, "DefaultPortfolio"), QString(""));
    EXPECT_EQ(GetString(Hive::CurrentUser, kPath, "Missing"), std::nullopt);
    EXPECT_EQ(GetString(Hive::CurrentUser, kPath + "\\Nope", "DefaultPortfolio"), std::nullopt);
    EXPECT_FALSE(DeleteValue(Hive::CurrentUser, kPath, "Missing"));
    EXPECT_TRUE(DeleteValue(Hive::CurrentUser, kPath, "defaultportfolio"));
    EXPECT_EQ(GetString(Hive::CurrentUser, kPath, "DefaultPortfolio"), std::nullopt);
    EXPECT_EQ(GetString(Hive::CurrentUser, kPath, "DW"), std::nullopt);
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "DW", Value::DWord(1)));
    EXPECT_EQ(GetString(Hive::CurrentUser, kPath, "DW"), std::nullopt);   // not a string
}

TEST_F(RegistryTest, HivesAreSeparateFiles)
{
    ASSERT_TRUE(SetString(Hive::ClassesRoot, ".zvd", "", "Zorvane"));
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, ".zvd"));
    EXPECT_FALSE(KeyExists(Hive::LocalMachine, ".zvd"));
    EXPECT_TRUE(QFile::exists(dir.file("HKEY_CLASSES_ROOT.txt")));
    EXPECT_FALSE(QFile::exists(dir.file("HKEY_CURRENT_USER.txt")));
}

TEST_F(RegistryTest, DeletingAKeyWithSubkeysNeedsRecursion)
{
    ASSERT_TRUE(SetString(Hive::CurrentUser, "Software\\App\\Window Startup\\frmTrade", "Top", "1"));
    EXPECT_FALSE(DeleteKey(Hive::CurrentUser, "Software\\App\\Window Startup"));
    EXPECT_TRUE(KeyExists(Hive::CurrentUser, "Software\\App\\Window Startup\\frmTrade"));
    EXPECT_TRUE(DeleteKey(Hive::CurrentUser, "Software\\App\\window startup", true));
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Software\\App\\Window Startup"));
    EXPECT_FALSE(DeleteKey(Hive::CurrentUser, "Software\\App\\Window Startup"));
    EXPECT_FALSE(DeleteKey(Hive::CurrentUser, ""));
    reopen();
    EXPECT_TRUE(KeyExists(Hive::CurrentUser, "Software\\App"));
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Software\\App\\Window Startup"));
}

TEST_F(RegistryTest, KeyNamesWithLineBreaksAreRefused)
{
    EXPECT_FALSE(CreateKey(Hive::CurrentUser, "Software\\bad\nname"));
    EXPECT_FALSE(SetString(Hive::CurrentUser, "Software\\bad\rname", "x", "y"));
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Software"));
}

TEST_F(RegistryTest, ADamagedFileIsReadAsFarAsItIsGood)
{
    struct Case {
        const char *what;
        QByteArray text;
        QStringList expected;   // value names readable under Software\App
    };
    const QByteArray good = "[Software\\App]\n\"A\"=sz:\"1\"\n";
    const Case cases[] = {
        {"truncated string", good + "\"B\"=sz:\"unfinished", {"A"}},
        {"unknown type", good + "\"B\"=float:1.5\n\"C\"=sz:\"3\"\n", {"A", "C"}},
        {"garbage line", good + "#!@$%^ garbage\nnonsense\n\"C\"=sz:\"3\"\n", {"A", "C"}},
        {"binary junk", good + QByteArray("\x00\xff\xfe\x01\x02", 5) + "\n\"C\"=dword:00000003\n", {"A", "C"}},
        {"bad hex", good + "\"B\"=hex:0g,zz\n\"C\"=hex:01\n", {"A", "C"}},
        {"short dword", good + "\"B\"=dword:12\n", {"A"}},
        {"value before any key", "\"X\"=sz:\"1\"\n" + good, {"A"}},
        {"broken key line drops its values", good + "[Software\\App\\Sub\n\"B\"=sz:\"2\"\n[Software\\App]\n\"C\"=sz:\"3\"\n",
         {"A", "C"}},
        {"bad escape", good + "\"B\"=sz:\"a\\q\"\n", {"A"}},
        {"empty file", "", {}},
        {"windows line ends", "[Software\\App]\r\n\"A\"=sz:\"1\"\r\n", {"A"}},
    };
    for (const Case &c : cases) {
        writeFile(Hive::CurrentUser, c.text);
        reopen();
        EXPECT_EQ(names(Hive::CurrentUser, "Software\\App"), c.expected) << c.what;
    }
}

TEST_F(RegistryTest, TheFirstWriteAfterDamageKeepsTheOriginal)
{
    const QByteArray damaged = "[Software\\App]\n\"A\"=sz:\"1\"\n\"B\"=sz:\"unfinished\n";
    writeFile(Hive::CurrentUser, damaged);
    reopen();
    ASSERT_TRUE(SetString(Hive::CurrentUser, "Software\\App", "C", "3"));
    QFile kept(HiveFile(Hive::CurrentUser) + ".damaged");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
    reopen();
    EXPECT_EQ(names(Hive::CurrentUser, "Software\\App"), QStringList({"A", "C"}));
}

TEST_F(RegistryTest, AWriteKeepsWhatAnotherProcessWroteMeanwhile)
{
    ASSERT_TRUE(SetString(Hive::CurrentUser, kPath, "Mine", "1"));
    ASSERT_EQ(GetString(Hive::CurrentUser, kPath, "Mine"), "1");   // cached now
    // Another process rewrites the file with a value of its own.
    writeFile(Hive::CurrentUser, fileText(Hive::CurrentUser) + "\"Theirs\"=sz:\"2\"\n");
    EXPECT_EQ(GetString(Hive::CurrentUser, kPath, "Theirs"), "2");
    writeFile(Hive::CurrentUser, fileText(Hive::CurrentUser) + "\"Later\"=sz:\"3\"\n");
    ASSERT_TRUE(SetString(Hive::CurrentUser, kPath, "Mine", "4"));
    reopen();
    EXPECT_EQ(names(Hive::CurrentUser, kPath), QStringList({"Mine", "Theirs", "Later"}));
    EXPECT_EQ(GetString(Hive::CurrentUser, kPath, "Mine"), "4");
}

TEST_F(RegistryTest, AFailedWriteReportsFalseAndChangesNothing)
{
    ASSERT_TRUE(SetString(Hive::CurrentUser, kPath, "A", "1"));
    // A root below a plain file cannot be created, not even by root.
    QFile blocker(dir.file("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SetRoot(dir.file("blocker/sub"));
    EXPECT_FALSE(SetString(Hive::CurrentUser, kPath, "A", "2"));
    EXPECT_FALSE(CreateKey(Hive::CurrentUser, "Software\\X"));
    EXPECT_EQ(GetString(Hive::CurrentUser, kPath, "A"), std::nullopt);
    reopen();
    EXPECT_EQ(GetString(Hive::CurrentUser, kPath, "A"), "1");
}

TEST_F(RegistryTest, ConfigValuesFallBackWhenMissingOrEmpty)
{
    EXPECT_EQ(ConfigString("LoginKey", "4857013"), "4857013");
    ASSERT_TRUE(SetString(Hive::CurrentUser, ConfigPath(), "LoginKey", ""));
    EXPECT_EQ(ConfigString("loginkey", "4857013"), "4857013");
    ASSERT_TRUE(SetString(Hive::CurrentUser, ConfigPath(), "LoginKey", "99"));
    EXPECT_EQ(ConfigString("LOGINKEY", "4857013"), "99");
}

TEST(RegistryRoot, DefaultsToTheUsersConfigFolder)
{
    SetRoot(QString());
    EXPECT_TRUE(Root().endsWith("/Zorvane Software"));
    EXPECT_TRUE(HiveFile(Hive::CurrentUser).endsWith("/Zorvane Software/HKEY_CURRENT_USER.txt"));
}

} // namespace
