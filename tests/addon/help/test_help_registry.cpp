/*
 * Drives the help object from the fixture against registry values and empty files that each test
 * puts into a private store, then checks the returned texts, the stored values and the message
 * boxes. HHCheckRegistry leaves its finding in the object, where HHRegFileName, HHRegFilePath and
 * HHRegFileExists read it, so the order of calls matters. A test queues an answer with ui.Reply
 * before a call that shows a box and reads ui.Last() afterwards.
 */
#include "HelpFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

using zv::reg::Hive;
// Under this key the value's name is the bare file name and its data is the folder, with a slash
// at the end.
const QString kHelpKey = "Software\\Microsoft\\Windows\\HTML Help";
// The default value of each of these two keys is the path of an engine's file, with or without
// quotes around it.
const QString kHelpControl = "CLSID\\{4662DAB0-D393-11D0-9A56-00C04FB68B66}\\InprocServer32";
const QString kWebControl = "CLSID\\{0A89A860-D7B1-11CE-8350-444553540000}\\InProcServer32";

class HelpRegistryTest : public HelpFixture {
protected:
    // The file stays empty, so the version tests can get their numbers from nothing but the file's
    // name. EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value.
    QString MakeFile(const QString &name)
    {
        const QString path = store.file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }
};

TEST_F(HelpRegistryTest, RegisterWritesTheFolderOnceAndUnregisterRemovesIt)
{
    const QString path = MakeFile("Guide.qhc");
    // HHRegister changes its argument from the full path to the bare name, so the untouched path
    // is kept apart and copied for later calls.
    QString file = path;
    help->HHRegister(file);
    EXPECT_EQ(file, "Guide.qhc");
    EXPECT_EQ(zv::reg::GetString(Hive::LocalMachine, kHelpKey, "Guide.qhc"), store.path() + "/");
    EXPECT_TRUE(ui.Messages().empty());

    QString again = path;
    help->HHCheckRegistry(again);
    EXPECT_EQ(help->HHRegFileName(), "Guide.qhc");
    EXPECT_EQ(help->HHRegFilePath(), store.path() + "/");
    EXPECT_TRUE(help->HHRegFileExists());

    // Registered already: the information box, nothing written.
    ui.Reply(zv::ui::result::OK);
    // The other folder serves as a marker: if the next call wrote anything, store.path() + "/"
    // would be back in its place.
    zv::reg::SetString(Hive::LocalMachine, kHelpKey, "Guide.qhc", "/elsewhere/");
    help->HHRegister(again);
    EXPECT_EQ(ui.Last().text,
              "The file " + path + " is already registered.  HHRegister will not be run as no action need be taken.");
    EXPECT_EQ(ui.Last().icon, zv::ui::icon::Information);
    EXPECT_EQ(zv::reg::GetString(Hive::LocalMachine, kHelpKey, "Guide.qhc"), "/elsewhere/");

    // A bare name is found through its registration.
    zv::reg::SetString(Hive::LocalMachine, kHelpKey, "Guide.qhc", store.path() + "/");
    // The right folder had to be put back first, because the lookup joins the registered folder to
    // the bare name.
    QString bare = "Guide.qhc";
    EXPECT_TRUE(help->EnsureFileExists(bare));
    EXPECT_EQ(bare, store.path() + "/Guide.qhc");

    // Removing the registration also clears the three results that HHCheckRegistry left in the
    // object.
    QString gone = path;
    help->HHUnRegister(gone);
    EXPECT_EQ(gone, "Guide.qhc");
    EXPECT_FALSE(zv::reg::GetValue(Hive::LocalMachine, kHelpKey, "Guide.qhc"));
    EXPECT_EQ(help->HHRegFileName(), "");
    EXPECT_EQ(help->HHRegFilePath(), "");
    EXPECT_FALSE(help->HHRegFileExists());

    ui.Reply(zv::ui::result::OK);
    // When the call is refused the argument keeps its full path, while a successful one shortens
    // it.
    QString notThere = path;
    help->HHUnRegister(notThere);
    EXPECT_EQ(ui.Last().text,
              "The file " + path + " is not registered.  HHUnRegister will not be run as no action need be taken.");
    EXPECT_EQ(notThere, path);
}

TEST_F(HelpRegistryTest, CheckRegistryEmptyNameAndWrongKind)
{
    // An empty name gives an Empty result, which is not the same as the False given for a
    // well-named file that is not registered.
    QString empty;
    EXPECT_TRUE(help->HHCheckRegistry(empty).IsEmpty());
    ui.Reply(zv::ui::result::OK);
    QString wrong = "/x/readme.txt";
    help->HHCheckRegistry(wrong);
    EXPECT_EQ(ui.Last().text, "/x/readme.txt is not a valid HTML Help file.");
    QString missing = "/x/Other.qhc";
    EXPECT_FALSE(help->HHCheckRegistry(missing).AsBool());
    EXPECT_EQ(help->HHRegFileName(), "");
}

TEST_F(HelpRegistryTest, VersionTextsAndReleaseNamesOfTheRegisteredEngines)
{
    struct Case {
        const char *helpFile;
        const char *webFile;
        const char *helpText;
        const char *helpName;
        const char *webText;
        const char *webName;
    };
    // Minor and last numbers are padded to two digits, so 4.73.8561.0 reads 4.73.8561.00 and
    // 5.0.2014.213 reads 5.00.2014.213. A third number of zero is dropped, which turns 4.70.0.1155
    // into 4.70.1155.
    const Case cases[] = {
        {"hhctrl.so.4.73.8561.0", "shdocvw.so.5.0.2014.213", "4.73.8561.00", "1.22", "5.00.2014.213", "unknown"},
        {"hhctrl.so.4.72.7290.0", "shdocvw.so.4.70.0.1155", "4.72.7290.00", "1.0", "4.70.1155", "unknown"},
        {"hhctrl.so.4.74.8566.0", "shdocvw.so.5.0.2717.2000", "4.74.8566.00", "1.3", "5.00.2717.2000",
         "5.0c (Icon Security Issue Update)"},
    };
    for (const Case &c : cases) {
        // The same help object serves all rounds, so each version call has to read the registry
        // anew and not answer from the round before.
        zv::reg::SetString(Hive::ClassesRoot, kHelpControl, "", MakeFile(c.helpFile));
        zv::reg::SetString(Hive::ClassesRoot, kWebControl, "", "\"" + MakeFile(c.webFile) + "\"");
        EXPECT_EQ(help->HHVersion(), c.helpText);
        EXPECT_EQ(help->HHFriendlyName(), c.helpName);
        EXPECT_EQ(help->IEVersion(), c.webText);
        EXPECT_EQ(help->IEFriendlyName(), c.webName);
    }
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(HelpRegistryTest, VerifyMinConfigComparesTheTexts)
{
    zv::reg::SetString(Hive::ClassesRoot, kHelpControl, "", MakeFile("hhctrl.so.4.73.8561.0"));
    zv::reg::SetString(Hive::ClassesRoot, kWebControl, "", MakeFile("shdocvw.so.5.0.2014.213"));
    struct Case {
        ::HHVersion help;
        ::IEVersion web;
        bool ok;
    };
    // The installed help engine is release 1.22 by the table in the test above, and asking for
    // HH_1_22 passes. The last case asks for less on the web side than the first, so it fails on
    // its help side.
    for (const Case &c : {Case{HH_1_0, IE_4_0, true}, Case{HH_1_22, IE_5_0, true}, Case{HH_1_2, IE_5_0A, false},
                          Case{HH_1_3, IE_3_0, false}}) {
        ::HHVersion h = c.help;
        ::IEVersion w = c.web;
        EXPECT_EQ(help->HHVerifyMinConfig(h, w), c.ok) << c.help << " " << c.web;
    }
    // No minimum for 1.3: the version text becomes "unknown", so does its release name.
    ::HHVersion h = HH_1_3;
    ::IEVersion w = IE_3_0;
    // Called for its side effect, so the result is dropped. HHVersion must not run before the next
    // check, as it would read the registered engine's text again.
    help->HHVerifyMinConfig(h, w);
    EXPECT_EQ(help->HHFriendlyName(), "unknown");
}

TEST_F(HelpRegistryTest, ProbesReportTheInstalledEnginesOrTheirMessage)
{
    // Nothing registered: the engines this process runs on.
    const QRegularExpression form("^\\d+\\.\\d{2}\\.(\\d{2}\\.\\d{2}|\\d{4})$");
    EXPECT_TRUE(form.match(help->HHVersion()).hasMatch()) << help->HHVersion().toStdString();
    // With no key to name a file, the version comes from Qt, and so does the major number.
    EXPECT_TRUE(help->HHVersion().startsWith(QString::number(QT_VERSION_MAJOR) + "."));
    EXPECT_TRUE(ui.Messages().empty());

    zv::reg::SetString(Hive::ClassesRoot, kHelpControl, "", MakeFile("hhctrl.so.4.73.8561.0"));
    EXPECT_EQ(help->HHVersion(), "4.73.8561.00");
    // The key still names the file, and that is what brings up the box; with no key at all, as
    // above, none appears.
    QFile::remove(store.file("hhctrl.so.4.73.8561.0"));
    ui.Reply(zv::ui::result::OK);
    EXPECT_EQ(help->HHVersion(), "4.73.8561.00"); // keeps the last text
    EXPECT_EQ(ui.Last().text, "Hhctrl.ocx is not in its registered location.  Please reinstall HTML Help.");
    EXPECT_EQ(ui.Last().icon, zv::ui::icon::Error);
}

TEST_F(HelpRegistryTest, SmallMembers)
{
    EXPECT_EQ(help->HHSetHelpFile(2), "zorvane.txt");
    EXPECT_EQ(help->HHSetHelpFile(1), "");
    EXPECT_EQ(help->GetWindowsVersion(), 0);

    const QString typeLib = "SOFTWARE\\Classes\\TypeLib\\{ADB880A2-D8FF-11CF-9377-00AA003B7A11}";
    EXPECT_FALSE(help->HHInstalled());
    EXPECT_FALSE(help->GetKeyInfo(typeLib, 0));
    // The key is created without values, so its mere existence turns both answers to true.
    ASSERT_TRUE(zv::reg::CreateKey(Hive::LocalMachine, typeLib));
    EXPECT_TRUE(help->GetKeyInfo(typeLib, 0));
    EXPECT_TRUE(help->HHInstalled());

    QObject owner;
    help->Setfrm(&owner);
    // The two numbers differ so that a mix-up between the two fields would show.
    help->Sethwnd(7);
    help->SetlpPrevWndFunc(9);
    EXPECT_EQ(help->frm(), &owner);
    EXPECT_EQ(help->hwnd(), 7);
    EXPECT_EQ(help->lpPrevWndFunc(), 9);
}

} // namespace
