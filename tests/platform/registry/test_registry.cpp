/*
 * Checks a registry-like store that keeps each hive in a text file below a root folder. Tests
 * write through the store or put text straight into a hive file, call reopen() to drop what is
 * cached, and compare what is read back. The root is shared by the whole process, so the fixture
 * sets it before each test and resets it afterwards. The later tests turn to limits, damaged
 * files, large files and batches, where the state of the file on disk matters as much as the
 * values returned.
 */
#include "Mutator.h"
#include "TempDir.h"
#include "registry/Registry.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace zv::reg;

namespace {

// Backslashes separate the levels, so this names a key four levels down; the first write below it
// creates the levels that do not exist yet.
const QString kPath = QStringLiteral("Software\\Zorvane Software\\Zorvane\\Settings");

// Each test gets a folder of its own, so nothing stored by one test is seen by the next. The tests
// share the process-wide root and cannot run side by side in one process.
class RegistryTest : public ::testing::Test {
protected:
    // The path is also kept in root, so that reopen() can come back to it after a test has called
    // SetRoot() with another folder.
    void SetUp() override { SetRoot(root = dir.path()); }
    // A null root selects the default folder again. This happens before dir is destroyed, so the
    // store does not go on pointing at a removed folder.
    void TearDown() override { SetRoot(QString()); }
    // What a later run of the program reads: nothing cached.
    void reopen() { SetRoot(root); }
    // QSaveFile writes a temporary file and renames it over the target on commit(), so the store
    // meets either the old text or the whole new one. A failed ASSERT leaves only this helper; the
    // calling test runs on.
    void writeFile(Hive hive, const QByteArray &text)
    {
        QSaveFile f(HiveFile(hive));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        ASSERT_TRUE(f.commit());
    }
    // A missing file and an empty one both give an empty array; use QFile::exists() where the
    // difference matters.
    QByteArray fileText(Hive hive)
    {
        QFile f(HiveFile(hive));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool keptAsDamaged(Hive hive) { return QFile::exists(HiveFile(hive) + ".damaged"); }
    // Every key and value of the hive, one line each, parents first.
    QStringList dump(Hive hive)
    {
        QStringList out;
        // The empty path stands for the top of the hive, so values stored directly there are
        // listed too.
        QStringList todo{QString()};
        while (!todo.isEmpty()) {
            const QString path = todo.takeFirst();
            out << "[" + path + "]";
            // Type number and raw bytes are printed, not text, so two values that merely look
            // alike still differ. The string "1" gives 1:3100, type 1 and then one UTF-16 unit,
            // low byte first.
            for (const NamedValue &v : Values(hive, path))
                out << v.name + "=" + QString::number(int(v.value.type())) + ":" + v.value.bytes().toHex();
            const QStringList subs = SubKeys(hive, path);
            // Inserting at the front in reverse keeps the stored order: for subkeys a and b, b
            // goes in first and a before it, so a and everything below it come out before b.
            for (qsizetype i = subs.size() - 1; i >= 0; --i)
                todo.insert(0, path.isEmpty() ? subs[i] : path + "\\" + subs[i]);
        }
        return out;
    }
    QStringList names(Hive hive, const QString &path)
    {
        QStringList out;
        for (const NamedValue &v : Values(hive, path))
            out << v.name;
        return out;
    }
    zvtest::TempDir dir;
    QString root;
};

TEST_F(RegistryTest, EveryValueTypeSurvivesAReload)
{
    // Holds the characters that could break a quoted, line-based format: quotes, a backslash, a
    // line break, a tab, a control character and letters outside ASCII. It serves below as data
    // and as a value name.
    const QString tricky = QStringLiteral("a \"quoted\" back\\slash\nnew line\ttab \x01 é €");
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "Text", Value::String(tricky)));
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "Empty", Value::String("")));
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "Expand", Value::ExpandString("$HOME/x")));
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "Multi", Value::MultiString({"one", "two, \"three\""})));
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "DW", Value::DWord(0xDEADBEEF)));
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "QW", Value::QWord(0x0123456789ABCDEFull)));
    // The length is passed because the first byte is zero, and a plain C string would end there.
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "Bin", Value::Binary(QByteArray("\x00\xff\x10", 3))));
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "Zero", Value::Raw(Type::String, QByteArray())));
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, tricky, Value::String("odd name")));
    // An empty value name is legal and separate from a value whose text is empty.
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "", Value::String("default")));
    const QList<NamedValue> before = Values(Hive::CurrentUser, kPath);

    reopen();
    const QList<NamedValue> after = Values(Hive::CurrentUser, kPath);
    // Fatal, because the loop uses the positions of one list to index the other.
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
    // Both the path and the value name differ in case from the first write, so this must change
    // the existing value and not add a second key or value.
    ASSERT_TRUE(SetString(Hive::CurrentUser, "SOFTWARE\\zorvane software\\ZORVANE\\settings", "SHOWLOGIN", "0"));
    reopen();
    EXPECT_EQ(GetString(Hive::CurrentUser, kPath, "showlogin"), "0");
    // Only the data was replaced; the name keeps the spelling of the first write.
    EXPECT_EQ(names(Hive::CurrentUser, kPath), QStringList{"ShowLogin"});
    EXPECT_EQ(SubKeys(Hive::CurrentUser, "software\\ZORVANE SOFTWARE\\zorvane"), QStringList{"Settings"});
    EXPECT_TRUE(KeyExists(Hive::CurrentUser, "software\\zorvane software"));
}

TEST_F(RegistryTest, ValuesKeepTheOrderFirstWritten)
{
    for (const char *n : {"Zeta", "alpha", "Mid"})
        ASSERT_TRUE(SetString(Hive::CurrentUser, "Software\\Layout", n, n));
    ASSERT_TRUE(SetString(Hive::CurrentUser, "Software\\Layout", "ALPHA", "again")); // keeps its place
    ASSERT_TRUE(DeleteValue(Hive::CurrentUser, "Software\\Layout", "Zeta"));
    ASSERT_TRUE(SetString(Hive::CurrentUser, "Software\\Layout", "Zeta", "back")); // goes to the end
    reopen();
    // Zeta, alpha, Mid is the starting order. Rewriting ALPHA moves nothing, while deleting Zeta
    // gives up its place and writing it again appends it.
    EXPECT_EQ(names(Hive::CurrentUser, "Software\\Layout"), QStringList({"alpha", "Mid", "Zeta"}));
    ASSERT_TRUE(CreateKey(Hive::CurrentUser, "Software\\b"));
    ASSERT_TRUE(CreateKey(Hive::CurrentUser, "Software\\a"));
    reopen();
    // Keys follow the order of creation and are not sorted, hence b before a. Layout came into
    // being with the first value written below it.
    EXPECT_EQ(SubKeys(Hive::CurrentUser, "Software"), QStringList({"Layout", "b", "a"}));
}

TEST_F(RegistryTest, EmptyTextIsAValueAndDiffersFromMissing)
{
    ASSERT_TRUE(SetString(Hive::CurrentUser, kPath, "DefaultPortfolio", ""));
    reopen();
    // GetString() returns an optional: a stored empty text is a value, while a missing value, a
    // missing key and a value of another type all give nullopt.
    EXPECT_EQ(GetString(Hive::CurrentUser, kPath, "DefaultPortfolio"), QString(""));
    EXPECT_EQ(GetString(Hive::CurrentUser, kPath, "Missing"), std::nullopt);
    EXPECT_EQ(GetString(Hive::CurrentUser, kPath + "\\Nope", "DefaultPortfolio"), std::nullopt);
    EXPECT_FALSE(DeleteValue(Hive::CurrentUser, kPath, "Missing"));
    EXPECT_TRUE(DeleteValue(Hive::CurrentUser, kPath, "defaultportfolio"));
    EXPECT_EQ(GetString(Hive::CurrentUser, kPath, "DefaultPortfolio"), std::nullopt);
    EXPECT_EQ(GetString(Hive::CurrentUser, kPath, "DW"), std::nullopt);
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "DW", Value::DWord(1)));
    EXPECT_EQ(GetString(Hive::CurrentUser, kPath, "DW"), std::nullopt); // not a string
}

TEST_F(RegistryTest, HivesAreSeparateFiles)
{
    ASSERT_TRUE(SetString(Hive::ClassesRoot, ".zvd", "", "Zorvane"));
    // Reading another hive finds nothing and, as the last check shows, does not create its file
    // either.
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, ".zvd"));
    EXPECT_FALSE(KeyExists(Hive::LocalMachine, ".zvd"));
    EXPECT_TRUE(QFile::exists(dir.file("HKEY_CLASSES_ROOT.txt")));
    EXPECT_FALSE(QFile::exists(dir.file("HKEY_CURRENT_USER.txt")));
}

TEST_F(RegistryTest, DeletingAKeyWithSubkeysNeedsRecursion)
{
    ASSERT_TRUE(SetString(Hive::CurrentUser, "Software\\App\\Window Startup\\frmTrade", "Top", "1"));
    // Refused because frmTrade lies below it. The refusal must leave the whole subtree in place,
    // which the next line checks.
    EXPECT_FALSE(DeleteKey(Hive::CurrentUser, "Software\\App\\Window Startup"));
    EXPECT_TRUE(KeyExists(Hive::CurrentUser, "Software\\App\\Window Startup\\frmTrade"));
    EXPECT_TRUE(DeleteKey(Hive::CurrentUser, "Software\\App\\window startup", true));
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Software\\App\\Window Startup"));
    // Deleting a key that is already gone reports false, and so does deleting the top of the hive,
    // the empty path.
    EXPECT_FALSE(DeleteKey(Hive::CurrentUser, "Software\\App\\Window Startup"));
    EXPECT_FALSE(DeleteKey(Hive::CurrentUser, ""));
    reopen();
    // The parent stays even though its only subkey was deleted.
    EXPECT_TRUE(KeyExists(Hive::CurrentUser, "Software\\App"));
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Software\\App\\Window Startup"));
}

TEST_F(RegistryTest, KeyNamesWithLineBreaksAreRefused)
{
    // A key takes one line of the file, so a line break in its name would split that line in two
    // and the key could not be read back.
    EXPECT_FALSE(CreateKey(Hive::CurrentUser, "Software\\bad\nname"));
    EXPECT_FALSE(SetString(Hive::CurrentUser, "Software\\bad\rname", "x", "y"));
    // The name is checked before anything is created; otherwise the valid first level would be
    // left behind.
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Software"));
}

TEST_F(RegistryTest, ADamagedFileIsReadAsFarAsItIsGood)
{
    struct Case {
        const char *what;
        QByteArray text;
        QStringList expected; // value names readable under Software\App
    };
    // Each text is built around this valid part, so A must be read whatever stands before or after
    // it.
    const QByteArray good = "[Software\\App]\n\"A\"=sz:\"1\"\n";
    // A bad line costs only itself, and reading goes on with the next one. A bad key line costs
    // its values as well: without its closing bracket the Sub line names no key, and B must not
    // fall to the key before it. Naming a key a second time continues it, which is why C joins A.
    // A dword needs all eight digits, so 12 is refused, while a carriage return before the line
    // break is accepted.
    const Case cases[] = {
        {"truncated string", good + "\"B\"=sz:\"unfinished", {"A"}},
        {"unknown type", good + "\"B\"=float:1.5\n\"C\"=sz:\"3\"\n", {"A", "C"}},
        {"garbage line", good + "#!@$%^ garbage\nnonsense\n\"C\"=sz:\"3\"\n", {"A", "C"}},
        {"binary junk", good + QByteArray("\x00\xff\xfe\x01\x02", 5) + "\n\"C\"=dword:00000003\n", {"A", "C"}},
        {"bad hex", good + "\"B\"=hex:0g,zz\n\"C\"=hex:01\n", {"A", "C"}},
        {"short dword", good + "\"B\"=dword:12\n", {"A"}},
        {"value before any key", "\"X\"=sz:\"1\"\n" + good, {"A"}},
        {"broken key line drops its values",
         good + "[Software\\App\\Sub\n\"B\"=sz:\"2\"\n[Software\\App]\n\"C\"=sz:\"3\"\n",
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
    // The string of B has no closing quote, so B is passed over on reading and will be missing
    // from the rewritten file.
    const QByteArray damaged = "[Software\\App]\n\"A\"=sz:\"1\"\n\"B\"=sz:\"unfinished\n";
    writeFile(Hive::CurrentUser, damaged);
    reopen();
    ASSERT_TRUE(SetString(Hive::CurrentUser, "Software\\App", "C", "3"));
    QFile kept(HiveFile(Hive::CurrentUser) + ".damaged");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The copy must match byte for byte, since it is the only place where the passed-over line
    // still exists.
    EXPECT_EQ(kept.readAll(), damaged);
    reopen();
    EXPECT_EQ(names(Hive::CurrentUser, "Software\\App"), QStringList({"A", "C"}));
}

TEST_F(RegistryTest, AWriteKeepsWhatAnotherProcessWroteMeanwhile)
{
    // The text appended below counts as part of this key only because its line is the last key
    // line in the file.
    ASSERT_TRUE(SetString(Hive::CurrentUser, kPath, "Mine", "1"));
    ASSERT_EQ(GetString(Hive::CurrentUser, kPath, "Mine"), "1"); // cached now
    // Another process rewrites the file with a value of its own.
    writeFile(Hive::CurrentUser, fileText(Hive::CurrentUser) + "\"Theirs\"=sz:\"2\"\n");
    // The cached copy must not answer here: the store has to notice that the file changed and read
    // it again without a reopen().
    EXPECT_EQ(GetString(Hive::CurrentUser, kPath, "Theirs"), "2");
    writeFile(Hive::CurrentUser, fileText(Hive::CurrentUser) + "\"Later\"=sz:\"3\"\n");
    // No read comes between the other process's change and this write. The write itself must take
    // in the new file first, or Later would be lost.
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
    // Only the store's root changes here, not the member root, so reopen() further down returns to
    // the folder that holds A.
    SetRoot(dir.file("blocker/sub"));
    EXPECT_FALSE(SetString(Hive::CurrentUser, kPath, "A", "2"));
    EXPECT_FALSE(CreateKey(Hive::CurrentUser, "Software\\X"));
    // The refused value must not linger in memory, where it would look stored until the program
    // ends.
    EXPECT_EQ(GetString(Hive::CurrentUser, kPath, "A"), std::nullopt);
    reopen();
    EXPECT_EQ(GetString(Hive::CurrentUser, kPath, "A"), "1");
}

TEST_F(RegistryTest, ConfigValuesFallBackWhenMissingOrEmpty)
{
    EXPECT_EQ(ConfigString("LoginKey", "4857013"), "4857013");
    ASSERT_TRUE(SetString(Hive::CurrentUser, ConfigPath(), "LoginKey", ""));
    // An empty stored text counts as missing here, unlike in GetString(), which returns it as a
    // value.
    EXPECT_EQ(ConfigString("loginkey", "4857013"), "4857013");
    ASSERT_TRUE(SetString(Hive::CurrentUser, ConfigPath(), "LoginKey", "99"));
    EXPECT_EQ(ConfigString("LOGINKEY", "4857013"), "99");
}

// Not a fixture test, since it needs the default root. It only asks for paths and neither reads
// nor writes values, because that would reach the real settings of the user running it.
TEST(RegistryRoot, DefaultsToTheUsersConfigFolder)
{
    SetRoot(QString());
    EXPECT_TRUE(Root().endsWith("/Zorvane Software"));
    EXPECT_TRUE(HiveFile(Hive::CurrentUser).endsWith("/Zorvane Software/HKEY_CURRENT_USER.txt"));
}

} // namespace

namespace {

// Deep(3) gives k\k\k, a path three levels deep below the hive.
QString Deep(int levels, const QString &name = "k")
{
    QStringList parts;
    for (int i = 0; i < levels; ++i)
        parts << name;
    return parts.join('\\');
}

} // namespace

// Windows' own bounds: 512 levels below the hive, 255 characters a key name.
TEST_F(RegistryTest, KeyDepthAndNameLengthAreBounded)
{
    EXPECT_TRUE(CreateKey(Hive::CurrentUser, Deep(512)));
    EXPECT_FALSE(CreateKey(Hive::CurrentUser, Deep(513)));
    // Writing a value creates its key when needed, so it has to obey the same depth limit as
    // CreateKey().
    EXPECT_FALSE(SetString(Hive::CurrentUser, Deep(513), "x", "y"));
    // The limit applies to each name, not to the whole path, which is longer than 255 characters
    // here.
    EXPECT_TRUE(CreateKey(Hive::CurrentUser, "Software\\" + QString(255, 'n')));
    EXPECT_FALSE(CreateKey(Hive::CurrentUser, "Software\\" + QString(256, 'n')));
    // Value names have a limit of their own: 16383 characters is the longest accepted.
    EXPECT_FALSE(SetString(Hive::CurrentUser, "Software", QString(16384, 'v'), "y"));
    reopen();
    EXPECT_TRUE(KeyExists(Hive::CurrentUser, Deep(512)));
    EXPECT_FALSE(keptAsDamaged(Hive::CurrentUser));

    // A deeper line, or a longer name, in the file is damage: its values are passed over, the rest is read,
    // and the next write works and keeps the original. 60,000 levels once crashed that write.
    const QByteArray good = "[Software\\App]\n\"A\"=sz:\"1\"\n";
    // Each text is placed between a [ and a ] below. The last one closes its own bracket early,
    // adds a value with a name one character too long, and opens [Software so that the final ]
    // completes that line; B then belongs to Software and not to App.
    const std::pair<const char *, QByteArray> cases[] = {
        {"513 levels", Deep(513).toUtf8()},
        {"60,000 levels", Deep(60000, "a").toUtf8()},
        {"256 characters", "Software\\" + QByteArray(256, 'n')},
        {"a long value name", "Software\\App]\n\"" + QByteArray(16384, 'v') + "\"=sz:\"2\"\n[Software"},
    };
    for (const auto &[what, line] : cases) {
        writeFile(Hive::CurrentUser, good + "[" + line + "]\n\"B\"=sz:\"2\"\n");
        // A copy left by the previous round would satisfy the check below even if this round kept
        // nothing.
        QFile::remove(HiveFile(Hive::CurrentUser) + ".damaged");
        reopen();
        EXPECT_EQ(names(Hive::CurrentUser, "Software\\App"), QStringList{"A"}) << what;
        // A refused key line must not leave its valid first levels behind as empty keys.
        EXPECT_EQ(SubKeys(Hive::CurrentUser, "Software"), QStringList{"App"}) << what;
        EXPECT_FALSE(KeyExists(Hive::CurrentUser, "k")) << what;
        ASSERT_TRUE(SetString(Hive::CurrentUser, "Software\\App", "C", "3")) << what;
        EXPECT_TRUE(keptAsDamaged(Hive::CurrentUser)) << what;
        reopen();
        EXPECT_EQ(names(Hive::CurrentUser, "Software\\App"), QStringList({"A", "C"})) << what;
    }
}

TEST_F(RegistryTest, ManySiblingKeysAndValuesReadBackInOrder)
{
    // 100,000 siblings once took half a minute to read: the lookup of each name was a scan.
    const int kCount = 100000;
    QByteArray text;
    for (int i = 0; i < kCount; ++i)
        text += "[Software\\Many\\K" + QByteArray::number(i) + "]\n";
    text += "[Software\\Values]\n";
    // A dword is written as eight hex digits, so the number is padded with zeros: 77777 becomes
    // 00012fd1.
    for (int i = 0; i < kCount; ++i)
        text += "\"V" + QByteArray::number(i) + "\"=dword:" + QByteArray::number(i, 16).rightJustified(8, '0') + "\n";
    writeFile(Hive::CurrentUser, text);
    reopen();
    const QStringList keys = SubKeys(Hive::CurrentUser, "Software\\Many");
    ASSERT_EQ(keys.size(), kCount);
    EXPECT_EQ(keys.first(), "K0");
    EXPECT_EQ(keys.last(), "K99999");
    // Asked for in lower case, so a fast lookup has to ignore case just as a comparison of names
    // does.
    EXPECT_EQ(GetValue(Hive::CurrentUser, "Software\\Values", "v77777")->number(), 77777u);
    // Removing the first value shifts all those after it. The write to V1 and the later read of
    // V99999 go wrong if a lookup still holds the old positions.
    ASSERT_TRUE(DeleteValue(Hive::CurrentUser, "Software\\Values", "V0"));
    ASSERT_TRUE(DeleteKey(Hive::CurrentUser, "Software\\Many\\k5"));
    ASSERT_TRUE(SetValue(Hive::CurrentUser, "Software\\Values", "V1", Value::DWord(7)));
    reopen();
    EXPECT_EQ(SubKeys(Hive::CurrentUser, "Software\\Many").size(), kCount - 1);
    EXPECT_FALSE(KeyExists(Hive::CurrentUser, "Software\\Many\\K5"));
    const QList<NamedValue> values = Values(Hive::CurrentUser, "Software\\Values");
    ASSERT_EQ(values.size(), kCount - 1);
    // V1 moved up when V0 was deleted, and its new number did not change its place.
    EXPECT_EQ(values.first().name, "V1");
    EXPECT_EQ(values.first().value.number(), 7u);
    EXPECT_EQ(GetValue(Hive::CurrentUser, "Software\\Values", "V99999")->number(), 99999u);
    EXPECT_FALSE(keptAsDamaged(Hive::CurrentUser));
}

// Whatever the store accepts reads back identical after a write and a fresh read.
TEST_F(RegistryTest, EveryAcceptedNameAndValueSurvivesTheRoundTrip)
{
    const QString emoji = QString::fromUtf8("Ann \xF0\x9F\x98\x80 Smith \xF0\x90\x8D\x88");
    // Several of these names look like the file's own syntax, such as a closing quote followed by
    // a type, so they come back only if the writer escapes them and the reader finds the true end
    // of a name. 16383 characters is the longest name allowed.
    const QString names[] = {emoji,
                             "a):b",
                             "hex(",
                             "hex(3):",
                             "x\"=hex(1):00",
                             "@",
                             "",
                             "\\x00",
                             "\x7f\x01\t",
                             QString(16383, 'n'),
                             QString::fromUtf8("\xE2\x80\xA8 \xEF\xBB\xBF")};
    // Besides ordinary text there are types without a known name, a DWord of two bytes instead of
    // four, and values holding only zero bytes. Type and bytes must come back as given, not
    // corrected to fit the type.
    const Value values[] = {Value::String(emoji),
                            Value::Raw(Type::String, QByteArray("\xF0\x9F", 2)),
                            Value::Raw(static_cast<Type>(0x7FFFFFFF), "\x01"),
                            Value::Raw(Type::None, QByteArray()),
                            Value::Raw(Type::DWord, "\x01\x02"),
                            Value::MultiString({emoji, "):", "hex("}),
                            Value::Raw(Type::MultiString, QByteArray("\0\0", 2)),
                            Value::String(QString(1, QChar(0)))};
    // Each pair gets its own numbered key, so no write replaces another: 11 names times 8 values
    // make keys 0 to 87. Key 0 holds the emoji text under the emoji name and is read again below.
    int n = 0;
    for (const QString &name : names)
        for (const Value &v : values)
            ASSERT_TRUE(SetValue(Hive::CurrentUser, "Software\\Round\\" + QString::number(n++), name, v));
    ASSERT_TRUE(CreateKey(Hive::CurrentUser, QString::fromUtf8("Software\\\xF0\x9F\x98\x80 ]\t;x")));
    const QStringList before = dump(Hive::CurrentUser);
    reopen();
    EXPECT_EQ(dump(Hive::CurrentUser), before);
    EXPECT_EQ(GetString(Hive::CurrentUser, "Software\\Round\\0", emoji), emoji);
    // Two question marks would be the trace of a character outside the 16-bit range converted half
    // by half.
    EXPECT_FALSE(fileText(Hive::CurrentUser).contains("??"));
    ASSERT_TRUE(SetString(Hive::CurrentUser, "Software", "again", "1")); // a second write changes nothing else
    reopen();
    QStringList after = dump(Hive::CurrentUser);
    // The one line the extra write adds to the dump: type 1 and the text "1" as UTF-16. With it
    // removed, both dumps must match in content and in order.
    after.removeOne("again=1:3100");
    EXPECT_EQ(after, before);
    EXPECT_FALSE(keptAsDamaged(Hive::CurrentUser));

    // What the file could not give back is refused up front.
    const QString unstorable[] = {QString("a") + QChar(0) + "b", QString(1, QChar(0xD800)), QString(16384, 'n')};
    // In turn a zero character inside the name, half a surrogate pair, which has no valid UTF-8
    // form, and a name one character over the limit. All are refused for values and for keys.
    for (const QString &name : unstorable) {
        EXPECT_FALSE(SetString(Hive::CurrentUser, "Software", name, "x"));
        EXPECT_FALSE(CreateKey(Hive::CurrentUser, "Software\\" + name));
    }
    // The type is written as a plain decimal number without a sign, so a negative one could not be
    // read back.
    EXPECT_FALSE(SetValue(Hive::CurrentUser, "Software", "neg", Value::Raw(static_cast<Type>(-1), "x")));
}

// Only the forms the writer makes are read; anything else is the file's damage.
TEST_F(RegistryTest, LenientFormsAreDamage)
{
    // Many of these would pass a general number parser, which often takes a sign, a space or 0x.
    // Counting digits is not enough: 0x00002a has the eight characters a dword needs. The type in
    // hex(...) has no leading zero and ends at 2147483647. In text, control characters must be
    // escaped, \x00 and \xff are refused as escapes, and the UTF-8 must be valid, without
    // surrogates or overlong forms. The line with the zero byte passes its length, 12, because a C
    // string would stop there.
    const QByteArray lines[] = {"\"B\"=dword:0x00002a",
                                "\"B\"=dword: 000002a",
                                "\"B\"=dword:+000002a",
                                "\"B\"=dword:-000002a",
                                "\"B\"=qword:0x0000000000002a",
                                "\"B\"=hex:+1",
                                "\"B\"=hex:-1",
                                "\"B\"=hex:1",
                                "\"B\"=hex:01, 02",
                                "\"B\"=hex:01,",
                                "\"B\"=hex(+3):01",
                                "\"B\"=hex(-3):01",
                                "\"B\"=hex(03):01",
                                "\"B\"=hex( 3):01",
                                "\"B\"=hex(2147483648):01",
                                "\"B\"=hex(3)01",
                                "\"B\"=sz:\"\\x+1\"",
                                "\"B\"=sz:\"\\x00\"",
                                "\"B\"=sz:\"\\xff\"",
                                "\"B\"=sz:\"\\x1\"",
                                "\"B\"=sz:\"bad \xff utf8\"",
                                "\"bad \xc3\x28\"=sz:\"x\"",
                                "\"B\"=sz:\"\xed\xa0\x80\"",
                                "\"B\"=sz:\"overlong \xc0\xaf\"",
                                QByteArray("\"a\0b\"=sz:\"x\"", 12),
                                "\"B\"=sz:\"raw\ttab\"",
                                "\"B\"=multi:\"a\", \"b\"",
                                "[Software\\Bad \xff key]\n\"B\"=sz:\"x\""};
    // App is named again after each bad line, so C has a key to belong to even when the bad line
    // is itself a key line.
    for (const QByteArray &line : lines) {
        writeFile(Hive::CurrentUser,
                  "[Software\\App]\n\"A\"=sz:\"1\"\n" + line + "\n[Software\\App]\n\"C\"=sz:\"3\"\n");
        QFile::remove(HiveFile(Hive::CurrentUser) + ".damaged");
        reopen();
        EXPECT_EQ(names(Hive::CurrentUser, "Software\\App"), QStringList({"A", "C"})) << line.constData();
        // The bad key line at the end of the list must not show up as a second key with a repaired
        // name.
        EXPECT_EQ(SubKeys(Hive::CurrentUser, "Software"), QStringList{"App"}) << line.constData();
        ASSERT_TRUE(SetString(Hive::CurrentUser, "Software\\App", "D", "4"));
        EXPECT_TRUE(keptAsDamaged(Hive::CurrentUser)) << line.constData();
    }
    // The writer's own forms, upper-case hex digits included, are read.
    writeFile(Hive::CurrentUser, "[Software\\App]\n\"A\"=dword:0000002A\n\"B\"=hex(0):\n\"C\"=hex:0A,ff\n"
                                 "\"D\"=sz:\"\\x01\\x7f\"\n");
    // Removes the copy from the last bad line; the final check of this test depends on it.
    QFile::remove(HiveFile(Hive::CurrentUser) + ".damaged");
    reopen();
    // B is hex(0) with nothing after the colon: a value without bytes is valid, while a comma with
    // nothing after it is not.
    EXPECT_EQ(names(Hive::CurrentUser, "Software\\App"), QStringList({"A", "B", "C", "D"}));
    EXPECT_EQ(GetValue(Hive::CurrentUser, "Software\\App", "A")->number(), 42u);
    EXPECT_EQ(GetValue(Hive::CurrentUser, "Software\\App", "C")->bytes(), QByteArray("\x0a\xff"));
    ASSERT_TRUE(SetString(Hive::CurrentUser, "Software\\App", "E", "5"));
    // The copy is made by the first write after damage, so only after a write does its absence
    // prove that every line was accepted.
    EXPECT_FALSE(keptAsDamaged(Hive::CurrentUser));
}

// A few thousand damaged copies of a file the store wrote: each one is read as far as it is good, the next
// write keeps the damaged original when anything was passed over, and what was read survives that write.
TEST_F(RegistryTest, DamagedCopiesOfItsOwnFileReadBackWhatWasRead)
{
    zvtest::TempDir memory(true);
    ASSERT_TRUE(memory.isValid());
    // The member root is replaced as well, so that reopen() stays with this folder through all the
    // rounds.
    SetRoot(root = memory.path());
    const QString emoji = QString::fromUtf8("Ann \xF0\x9F\x98\x80");
    // The values cover the different written forms: escaped text, fixed-length numbers, lists, raw
    // bytes and a type number without a name. There are also nested keys, a value at the top of
    // the hive and an empty key.
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "WorkingPath", Value::String("/home/ann/x \"q\" \\ \t")));
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, emoji, Value::ExpandString(emoji)));
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "Count", Value::DWord(42)));
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "Big", Value::QWord(0xFFFFFFFFFFFFFFFFull)));
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "List", Value::MultiString({"one", "two"})));
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "Blob", Value::Binary(QByteArray("\x00\xff\x10", 3))));
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "Odd", Value::Raw(static_cast<Type>(12), "\x01")));
    ASSERT_TRUE(SetValue(Hive::CurrentUser, kPath, "", Value::String("default")));
    ASSERT_TRUE(SetString(Hive::CurrentUser, kPath + "\\Window Startup\\frmTrade", "Top", "120"));
    ASSERT_TRUE(SetString(Hive::CurrentUser, "", "TopLevel", "1"));
    ASSERT_TRUE(CreateKey(Hive::CurrentUser, "Software\\Empty"));
    const QByteArray own = fileText(Hive::CurrentUser);
    // The texts handed over are mostly numbers at the edge of a range: 2147483647 still fits a
    // signed 32-bit number and 2147483648 does not, and 4294967296 is one more than 32 bits can
    // hold.
    zvtest::Mutator damage(own, '\n',
                           {"0", "00000000", "ffffffff", "100000000", "2147483647", "2147483648", "4294967296", "-1",
                            "+1", "0x1", "ffffffffffffffff", "10000000000000000"});
    // A key the store's own file does not contain. Each round checks that first, so the lines
    // taken out of the second dump come from this test's write.
    const QString marker = "Zz Marker";
    const int kMutations = 3000;
    int damaged = 0;
    for (int n = 0; n < kMutations; ++n) {
        const QByteArray text = damage.Next();
        // Whether a copy exists after the write is the test's only sign of damage, so the one from
        // the round before has to go.
        QFile::remove(HiveFile(Hive::CurrentUser) + ".damaged");
        {
            // The inner block closes the file and so flushes it before the store reads it.
            QFile f(HiveFile(Hive::CurrentUser));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text);
        }
        reopen();
        // Taken before the write, this is what the store made of the damaged text, and the measure
        // for the dump after it.
        const QStringList before = dump(Hive::CurrentUser);
        ASSERT_FALSE(KeyExists(Hive::CurrentUser, marker));
        ASSERT_TRUE(SetString(Hive::CurrentUser, marker, "x", "1")) << text.constData();
        // Not every change is damage: an altered digit can leave a valid file, and then no copy is
        // expected. Where there is one, it must hold exactly the text this round wrote.
        if (keptAsDamaged(Hive::CurrentUser)) {
            QFile kept(HiveFile(Hive::CurrentUser) + ".damaged");
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            ASSERT_EQ(kept.readAll(), text);
            ++damaged;
        }
        reopen();
        QStringList after = dump(Hive::CurrentUser);
        after.removeAll("[" + marker + "]");
        after.removeAll("x=1:3100");
        // Whatever was read from a damaged file must be written in a form that reads back the
        // same, with nothing lost, added or moved.
        ASSERT_EQ(after, before) << text.constData();
    }
    // Both outcomes have to occur. With no damage the copy would go unchecked, and with nothing
    // but damage the valid changes would.
    EXPECT_GT(damaged, 0);
    EXPECT_LT(damaged, kMutations);
    RecordProperty("mutations", kMutations);
    RecordProperty("damaged", damaged);
}

namespace {

// The file's identity and time: a rewrite replaces it (a new inode) or at least touches it.
std::pair<ino_t, long long> stampOf(const QString &file)
{
    // Zeroed first, so a file that cannot be examined gives a stamp of zeros and not random
    // values.
    struct stat st {};
    ::stat(QFile::encodeName(file).constData(), &st);
    // Seconds and nanoseconds are joined into one number, so two writes within the same second
    // still differ.
    return {st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
}

} // namespace

TEST_F(RegistryTest, ABatchIsReadAtOnceAndWrittenOnceAtItsEnd)
{
    ASSERT_TRUE(SetString(Hive::CurrentUser, kPath, "Kept", "1"));
    const QByteArray before = fileText(Hive::CurrentUser);
    {
        // Nothing calls Commit() on this outer batch; leaving the block is what writes the
        // changes.
        Batch batch;
        EXPECT_TRUE(SetString(Hive::CurrentUser, kPath, "A", "2"));
        // A batch is not tied to one hive: this change is held back too, and its file must not
        // exist until the end.
        EXPECT_TRUE(CreateKey(Hive::ClassesRoot, "Zorvane\\shell"));
        {
            Batch inner;
            EXPECT_TRUE(SetString(Hive::CurrentUser, kPath, "B", "3"));
            EXPECT_TRUE(DeleteValue(Hive::CurrentUser, kPath, "Kept"));
            // An inner commit reports true but writes nothing, since the outer batch is still
            // open; the file comparison below confirms it.
            EXPECT_TRUE(inner.Commit());
        }
        // This process reads the changes; the files do not have them yet.
        EXPECT_EQ(GetString(Hive::CurrentUser, kPath, "B"), "3");
        EXPECT_EQ(GetString(Hive::CurrentUser, kPath, "Kept"), std::nullopt);
        EXPECT_EQ(fileText(Hive::CurrentUser), before);
        EXPECT_FALSE(QFile::exists(HiveFile(Hive::ClassesRoot)));
        // A worker the batch waits on writes into it.
        std::thread([] {
            // The worker joins the batch that is open on the waiting thread. Its value must go
            // into that batch and not straight to the file, which is compared again once the
            // worker has ended.
            Batch join(Batch::Join::TheWaitingThreads);
            SetString(Hive::CurrentUser, kPath, "FromWorker", "4");
        }).join();
        EXPECT_EQ(fileText(Hive::CurrentUser), before);
    }
    reopen();
    // Kept was deleted in the inner batch. The others follow the order of their writes, across
    // both batches and the worker.
    EXPECT_EQ(names(Hive::CurrentUser, kPath), QStringList({"A", "B", "FromWorker"}));
    EXPECT_EQ(GetString(Hive::CurrentUser, kPath, "FromWorker"), "4");
    EXPECT_TRUE(KeyExists(Hive::ClassesRoot, "Zorvane\\shell"));

    // Changes that come back to what the file holds leave it alone.
    const auto stamp = stampOf(HiveFile(Hive::CurrentUser));
    // File times can advance in coarse steps; without the pause a rewrite might carry the same
    // time as the write before it.
    QThread::msleep(20);
    {
        Batch batch;
        ASSERT_TRUE(DeleteValue(Hive::CurrentUser, kPath, "A"));
        ASSERT_TRUE(DeleteValue(Hive::CurrentUser, kPath, "B"));
        ASSERT_TRUE(DeleteValue(Hive::CurrentUser, kPath, "FromWorker"));
        // Written again in the same order as before. Since values keep the order of writing,
        // another order would make a different file and a real write.
        ASSERT_TRUE(SetString(Hive::CurrentUser, kPath, "A", "2"));
        ASSERT_TRUE(SetString(Hive::CurrentUser, kPath, "B", "3"));
        ASSERT_TRUE(SetString(Hive::CurrentUser, kPath, "FromWorker", "4"));
        // Having nothing to write counts as success.
        EXPECT_TRUE(batch.Commit());
    }
    EXPECT_EQ(stampOf(HiveFile(Hive::CurrentUser)), stamp);
}

TEST_F(RegistryTest, ABatchKeepsWhatAnotherProcessWroteBeforeIt)
{
    ASSERT_TRUE(SetString(Hive::CurrentUser, kPath, "Mine", "1"));
    // Changes the file behind the store's back before the batch begins, so the batch has to start
    // from the file and not from what was cached after writing Mine.
    writeFile(Hive::CurrentUser, fileText(Hive::CurrentUser) + "\"Theirs\"=sz:\"2\"\n");
    {
        Batch batch;
        ASSERT_TRUE(SetString(Hive::CurrentUser, kPath, "Mine", "3"));
        ASSERT_TRUE(SetString(Hive::CurrentUser, kPath, "New", "4"));
    }
    reopen();
    // Mine keeps its place though it was rewritten, Theirs follows from the other process, and New
    // is appended.
    EXPECT_EQ(names(Hive::CurrentUser, kPath), QStringList({"Mine", "Theirs", "New"}));
    EXPECT_EQ(GetString(Hive::CurrentUser, kPath, "Mine"), "3");
}

TEST_F(RegistryTest, AFailedBatchReportsFalseAndTheFileIsReadAgain)
{
    // A folder below the test's own one, so that the whole root can be removed and replaced
    // without touching dir.
    const QString sub = dir.file("sub");
    SetRoot(sub);
    ASSERT_TRUE(SetString(Hive::CurrentUser, kPath, "A", "1"));
    // The state before the batch, with A as 1. It is put back later to show what the store reads
    // once the failed changes are dropped.
    const QByteArray stored = fileText(Hive::CurrentUser);
    Batch batch;
    // True here means only that the change was taken into the batch; whether it reaches the disk
    // is known at Commit().
    ASSERT_TRUE(SetString(Hive::CurrentUser, kPath, "A", "2"));
    ASSERT_TRUE(SetString(Hive::CurrentUser, kPath, "B", "3"));
    // The folder is gone and a plain file stands in its place, so nothing can be saved there.
    ASSERT_TRUE(QDir(sub).removeRecursively());
    QFile blocker(sub);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(batch.Commit());
    EXPECT_FALSE(batch.Commit()); // the same answer again, nothing more done

    // The store gives what the file gives, and writes again once it can.
    ASSERT_TRUE(QFile::remove(sub));
    ASSERT_TRUE(QDir().mkpath(sub));
    writeFile(Hive::CurrentUser, stored);
    // The values of the failed batch must be gone from memory: A is 1 again, not 2, and B was
    // never stored.
    EXPECT_EQ(GetString(Hive::CurrentUser, kPath, "A"), "1");
    EXPECT_EQ(GetString(Hive::CurrentUser, kPath, "B"), std::nullopt);
    // The batch object is still in scope, but after its Commit() it no longer holds changes back,
    // so this write goes to the file at once.
    EXPECT_TRUE(SetString(Hive::CurrentUser, kPath, "C", "4"));
    SetRoot(sub); // nothing cached
    // C is read after the cache was dropped, so it comes from the file; B is missing, so the
    // failed batch did not slip in with this later write.
    EXPECT_EQ(names(Hive::CurrentUser, kPath), QStringList({"A", "C"}));
}
