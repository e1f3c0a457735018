/*
 * Checks the list of loaded windows that Forms keeps and the calling of a window's members by
 * name. A window joins the list through Forms::Enter in its constructor, so a registered factory
 * only has to create it. LoadForm hands back the open window of a name or makes one, while NewForm
 * makes another. The list, the registrations and LoadedForm are shared by the whole process, so
 * the fixture sets them up and clears them around each test. The CallByName tests need none of
 * that and use a plain window.
 */
#include "common/modForms.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A window that enters the list from its constructor, as the program's windows do.
class frmSample : public QWidget {
public:
    // The name decides what the window is listed as, so one class can stand for several registered
    // windows.
    explicit frmSample(const QString &name = QStringLiteral("frmSample")) { Forms::Enter(this, name); }
};

class FormsTest : public testing::Test {
protected:
    void SetUp() override
    {
        Forms::registerForm("frmSample", [] { return new frmSample; });
        Forms::registerForm("frmOther", [] { return new frmSample("frmOther"); });
        LoadedForm = nullptr;
    }
    void TearDown() override
    {
        // Windows still open would be found by the next test's lookups; destroying one also takes
        // it off the list.
        for (QWidget *w : Forms::Loaded())
            delete w;
        Forms::unregisterForm("frmSample");
        Forms::unregisterForm("frmOther");
        LoadedForm = nullptr;
    }
};

} // namespace

TEST_F(FormsTest, LoadFormCreatesOnceAndReturnsTheOpenWindow)
{
    QWidget *first = Forms::LoadForm("frmSample");
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(first->objectName(), "frmSample");
    EXPECT_EQ(Forms::LoadForm("frmSample"), first);
    QWidget *second = Forms::NewForm("frmSample");
    EXPECT_NE(second, first);
    EXPECT_EQ(Forms::Loaded(), (QList<QWidget *>{first, second}));
}

TEST_F(FormsTest, AWindowNobodyRegisteredIsNotFoundAndNothingHappens)
{
    EXPECT_EQ(Forms::LoadForm("frmUpdate"), nullptr);
    EXPECT_EQ(Forms::NewForm("frmUpdate"), nullptr);
    EXPECT_TRUE(Forms::Loaded().isEmpty());
    EXPECT_FALSE(IsFormLoaded("frmUpdate"));
}

TEST_F(FormsTest, DestroyedAndUnloadedWindowsLeaveTheList)
{
    QWidget *a = Forms::LoadForm("frmSample");
    QWidget *b = Forms::LoadForm("frmOther");
    delete a;
    EXPECT_EQ(Forms::Loaded(), QList<QWidget *>{b});
    Forms::Unload(b);
    EXPECT_TRUE(Forms::Loaded().isEmpty());
    EXPECT_FALSE(IsFormLoaded("frmOther"));
    // Runs the deletions posted with deleteLater, which otherwise wait for an event loop, to show
    // that the list stays empty after them too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Forms::Loaded().isEmpty());
}

TEST_F(FormsTest, IsFormLoadedMatchesTheExactNameAndFindsTheEarliest)
{
    QWidget *first = Forms::NewForm("frmSample");
    Forms::NewForm("frmSample");
    struct Case {
        const char *name;
        bool found;
    };
    for (const Case &c : {Case{"frmSample", true}, Case{"FRMSAMPLE", false}, Case{"frmsample", false},
                          Case{"frmSample ", false}, Case{"", false}}) {
        SCOPED_TRACE(c.name);
        // Set before each case, so that a null afterwards proves that a failed search by name
        // clears LoadedForm.
        LoadedForm = first;
        EXPECT_EQ(IsFormLoaded(c.name), c.found);
        EXPECT_EQ(LoadedForm.data(), c.found ? first : nullptr);
    }
}

TEST_F(FormsTest, IsLoadedFindsThatWindowAndOtherwiseKeepsLoadedForm)
{
    QWidget *open = Forms::LoadForm("frmSample");
    ASSERT_TRUE(IsLoaded(open));
    EXPECT_EQ(LoadedForm.data(), open);

    // A plain widget never entered the list. Unlike a failed search by name, this miss leaves
    // LoadedForm as it was.
    QWidget notLoaded;
    EXPECT_FALSE(IsLoaded(&notLoaded));
    EXPECT_EQ(LoadedForm.data(), open);

    // A hidden window counts as loaded.
    open->hide();
    EXPECT_TRUE(IsFormLoaded("frmSample"));
}

TEST_F(FormsTest, ShowModalReturnsWhenTheWindowIsHidden)
{
    QWidget *w = Forms::LoadForm("frmSample");
    bool wasModal = false;
    // Must be queued before ShowModal, which does not return until the window is hidden; the
    // callback runs inside its event loop.
    QTimer::singleShot(0, [&] {
        wasModal = w->isVisible() && QApplication::activeModalWidget() == w;
        w->hide();
    });
    Forms::ShowModal(w);
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(w->isVisible());
}

namespace {

// A window of another area, reached only by its members' names.
class frmCallee : public QWidget {
    Q_OBJECT
public:
    Q_INVOKABLE void Refresh() { calls << QStringLiteral("Refresh()"); }
    Q_INVOKABLE void Refresh(qint64 id, bool full) { calls << QStringLiteral("Refresh(%1,%2)").arg(id).arg(full); }
    Q_INVOKABLE void Show(double amount) { calls << QStringLiteral("Show(%1)").arg(amount); }
    QStringList calls;
};

} // namespace

TEST(CallByName, PicksTheMemberByNameAndArgumentCountAndConvertsTheArguments)
{
    frmCallee w;
    EXPECT_TRUE(Forms::CallByName(&w, "Refresh"));
    // The text "42" becomes the qint64 and 1 becomes true, which prints as 1, giving
    // "Refresh(42,1)".
    EXPECT_TRUE(Forms::CallByName(&w, "Refresh", {QStringLiteral("42"), 1}));
    EXPECT_TRUE(Forms::CallByName(&w, "Show", {7}));
    EXPECT_EQ(w.calls, QStringList({"Refresh()", "Refresh(42,1)", "Show(7)"}));
}

TEST(CallByName, CallsNothingWhenNoMemberFits)
{
    frmCallee w;
    EXPECT_FALSE(Forms::CallByName(&w, "NoSuchMember"));
    EXPECT_FALSE(Forms::CallByName(&w, "Show")); // no member of that many arguments
    // Name and argument count fit here, but the text cannot become a double, so the member is not
    // called at all.
    EXPECT_FALSE(Forms::CallByName(&w, "Show", {QStringLiteral("not a number")}));
    EXPECT_FALSE(Forms::CallByName(nullptr, "Refresh"));
    EXPECT_TRUE(w.calls.isEmpty());
}

#include "test_modForms.moc"
