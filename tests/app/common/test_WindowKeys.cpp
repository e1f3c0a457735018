// The keys every window answers alike, by key events only: Escape presses the window's Close or Cancel,
// Enter the focused button, Ctrl+F4 closes a document window, a list with nothing chosen opens with nothing
// highlighted; and after a message or a modal window has closed, the window under it has the keyboard again
// with the focus where it was.
#include "AppEnvironment.h"
#include "common/WindowKeys.h"
#include "common/ctlTopBar.h"
#include "common/modForms.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "ui/Ui.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A window as the program builds them: boxes, a side list with nothing chosen, and its buttons.
class frmKeys : public QWidget {
public:
    // The caption and the object name of the last button are separate because the Escape cases
    // vary them on their own: "&Cancel" on "cmdOther" and "&Save and Close" on "btnCancel" must
    // both be pressed, "&Done" on "cmdOther" must not. Whatever they are, the button stays
    // reachable as cmdClose and its click is recorded as "Close".
    explicit frmKeys(const QString &closeCaption = QStringLiteral("&Close"), const char *closeName = "cmdClose")
    {
        Forms::Enter(this, QStringLiteral("frmKeys"));
        auto *layout = new QVBoxLayout(this);
        // The controls are created in the order Tab walks them. The tests that press Tab in
        // txtCode expect to arrive in txtPrice, so these two must stay neighbours.
        txtCode = new QLineEdit(this);
        txtPrice = new QLineEdit(this);
        cmbSide = new QComboBox(this);
        cmbSide->addItems({QStringLiteral("Long"), QStringLiteral("Short")});
        // Has to come after addItems: a combo box that receives its first entries chooses the
        // first of them by itself, and -1 undoes that.
        cmbSide->setCurrentIndex(-1);
        chkInsured = new QCheckBox(QStringLiteral("&Insured"), this);
        cmdSave = new QPushButton(QStringLiteral("&Save"), this);
        cmdClose = new QPushButton(closeCaption, this);
        cmdClose->setObjectName(QLatin1String(closeName));
        // The tests find the controls by these names with findChild, so a name changed here must
        // be changed in their case tables too.
        txtCode->setObjectName(QStringLiteral("txtCode"));
        txtPrice->setObjectName(QStringLiteral("txtPrice"));
        chkInsured->setObjectName(QStringLiteral("chkInsured"));
        cmdSave->setObjectName(QStringLiteral("cmdSave"));
        for (QWidget *w : std::initializer_list<QWidget *>{txtCode, txtPrice, cmbSide, chkInsured, cmdSave, cmdClose})
            layout->addWidget(w);
        // Both buttons only note the press and leave the window open, so a test can still read the
        // list after the key. The modal tests add a second connection where the window has to go
        // away.
        connect(cmdSave, &QPushButton::clicked, this, [this] { presses << QStringLiteral("Save"); });
        connect(cmdClose, &QPushButton::clicked, this, [this] { presses << QStringLiteral("Close"); });
    }
    QLineEdit *txtCode, *txtPrice;
    QComboBox *cmbSide;
    QCheckBox *chkInsured;
    QPushButton *cmdSave, *cmdClose;
    // What was pressed, in order. The tests compare the whole list, so a button pressed twice, or
    // two buttons pressed by one key, fails as well.
    QStringList presses;
};

// A window that takes Escape for itself.
class frmOwnEscape : public frmKeys {
protected:
    // A key goes to the focused control first and comes up here only if that control leaves it
    // unaccepted. Escape is not handed on to the base class, so it ends here; the other keys run
    // as in frmKeys.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            presses << QStringLiteral("own Escape");
        else
            frmKeys::keyPressEvent(event);
    }
};

class WindowKeysTest : public testing::Test {
protected:
    // Removes the windows a test has left: a failed ASSERT returns from the test body before its
    // own delete, and some tests leave a window to this loop on purpose.
    void TearDown() override
    {
        for (QWidget *w : Forms::Loaded())
            delete w;
    }
    // Gives back the type it was given, so the caller can reach the window's own members. It waits
    // until the window is active, because the focus checks mean nothing before that. The check is
    // an EXPECT since ASSERT cannot be used in a function that returns a value.
    template <class W>
    W *open(W *w)
    {
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }
    // As a member of the fixture it outlives TearDown, so the windows are deleted while the
    // environment still stands.
    zvtest::AppEnvironment env;
};

// Runs `act` once the modal window is up; the modal run blocks until it closes.
void whenModal(std::function<void(QWidget *)> act)
{
    // Must be queued before the call that blocks: the timer fires in the event loop that the modal
    // run itself starts. The lambda keeps its own copy of act, since whenModal has returned by
    // then; whatever act holds by reference has to live until the modal run is over.
    QTimer::singleShot(0, [act] {
        QWidget *modal = QApplication::activeModalWidget();
        // A failure here leaves only this lambda, not the test, and act is not run. Callers notice
        // it by the variable act should have set.
        ASSERT_NE(modal, nullptr) << "no modal window is open";
        act(modal);
    });
}

} // namespace

// Each case builds a fresh window, puts the focus on one control, sends one key to it and compares
// everything that was pressed.
TEST_F(WindowKeysTest, EscapePressesCloseOrCancelAndEnterTheFocusedButton)
{
    struct Case {
        const char *what;
        const char *closeCaption;
        const char *closeName;
        int key;
        const char *focus; // the control with the focus
        QStringList presses;
        bool ticked; // the check box, after the key
    };
    const Case cases[] = {
        {"Escape in a box: Close", "&Close", "cmdClose", Qt::Key_Escape, "txtPrice", {"Close"}, false},
        {"Escape on Save: Close", "&Close", "cmdClose", Qt::Key_Escape, "cmdSave", {"Close"}, false},
        {"Escape: Cancel", "&Cancel", "cmdOther", Qt::Key_Escape, "txtCode", {"Close"}, false},
        // The watch list's only way out is its "Save and Close", named as a cancel button.
        {"Escape: the cancel button by name",
         "&Save and Close",
         "btnCancel",
         Qt::Key_Escape,
         "txtCode",
         {"Close"},
         false},
        {"Escape without a way out: nothing", "&Done", "cmdOther", Qt::Key_Escape, "txtCode", {}, false},
        {"Enter on Save", "&Close", "cmdClose", Qt::Key_Return, "cmdSave", {"Save"}, false},
        {"Enter of the keypad on Close", "&Close", "cmdClose", Qt::Key_Enter, "cmdClose", {"Close"}, false},
        {"Enter in a box presses nothing", "&Close", "cmdClose", Qt::Key_Return, "txtPrice", {}, false},
        {"Enter on a check box ticks nothing", "&Close", "cmdClose", Qt::Key_Return, "chkInsured", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto *w = open(new frmKeys(QString::fromLatin1(c.closeCaption), c.closeName));
        // "cmdClose" as the focus means the member, whatever object name the case gave the button;
        // the other names are looked up among the window's children.
        auto *focus = QLatin1String(c.focus) == QLatin1String("cmdClose")
                          ? w->cmdClose
                          : w->findChild<QWidget *>(QLatin1String(c.focus));
        ASSERT_NE(focus, nullptr);
        focus->setFocus(Qt::TabFocusReason);
        // The keypad's Enter is a key of its own and arrives with the keypad modifier, so the case
        // sends it as a real keyboard would.
        QTest::keyClick(focus, Qt::Key(c.key), c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(w->presses, c.presses);
        EXPECT_EQ(w->chkInsured->isChecked(), c.ticked);
        delete w;
    }
}

// Two limits of the Escape rule: the window's own handling goes before it, and a button the user
// cannot see does not count as a way out.
TEST_F(WindowKeysTest, AWindowThatTakesEscapeItselfKeepsItAndAHiddenCloseIsNotPressed)
{
    auto *own = open(new frmOwnEscape);
    own->txtCode->setFocus();
    QTest::keyClick(own->txtCode, Qt::Key_Escape);
    // Exactly one entry: had the common handling run as well, "Close" would stand beside it.
    EXPECT_EQ(own->presses, QStringList{"own Escape"});
    delete own;

    auto *hidden = open(new frmKeys);
    hidden->cmdClose->hide();
    hidden->txtCode->setFocus();
    QTest::keyClick(hidden->txtCode, Qt::Key_Escape);
    EXPECT_TRUE(hidden->presses.isEmpty());
    // With its only candidate hidden, the lookup yields null and Escape has nothing to press. This
    // window is left for TearDown to delete.
    EXPECT_EQ(WindowKeys::CloseButton(hidden), nullptr);
}

TEST_F(WindowKeysTest, AClosedListWithNothingChosenOpensWithNothingHighlighted)
{
    // Long is the first entry, Short the second; the list starts with neither chosen.
    struct Case {
        const char *what;
        int chosenBefore; // -1: nothing chosen
        // Below zero it counts Up keys instead: -1 with Short chosen is one Up, from row 1 to row
        // 0, which is Long.
        int downs; // Down keys after Alt+Down opened the list
        int highlightedOnOpen; // the row the highlight shows, -1 none
        QString chosen; // after Enter
    };
    const Case cases[] = {
        {"nothing chosen, Down once: the first", -1, 1, -1, "Long"},
        {"nothing chosen, Down twice: the second", -1, 2, -1, "Short"},
        {"Short chosen: the list opens on it, Up goes to Long", 1, -1, 1, "Long"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto *w = open(new frmKeys);
        w->cmbSide->setCurrentIndex(c.chosenBefore);
        w->cmbSide->setFocus(Qt::TabFocusReason);
        // Alt+Down opens the list without moving the choice, so what is highlighted next is the
        // state on opening.
        QTest::keyClick(w->cmbSide, Qt::Key_Down, Qt::AltModifier);
        QAbstractItemView *view = w->cmbSide->view();
        ASSERT_TRUE(view->isVisible());
        // The selection is read and not the current index, because a view can have a current row
        // that is not highlighted. An empty selection counts as -1: with nothing chosen, the first
        // Down must land on row 0 and not skip to row 1.
        const QModelIndexList selected = view->selectionModel()->selectedIndexes();
        EXPECT_EQ(selected.isEmpty() ? -1 : selected.first().row(), c.highlightedOnOpen);
        const int downs = c.downs;
        // The keys go to the view and not the combo box, since the open list has the keyboard.
        for (int i = 0; i < std::abs(downs); ++i)
            QTest::keyClick(view, downs > 0 ? Qt::Key_Down : Qt::Key_Up);
        // Read before Enter closes the list. On an empty selection value(0) gives an invalid index
        // whose row is -1, so a missing highlight shows as a failed comparison below and not as a
        // crash.
        const int shown = view->selectionModel()->selectedIndexes().value(0).row();
        QTest::keyClick(view, Qt::Key_Return);
        EXPECT_FALSE(view->isVisible());
        EXPECT_EQ(w->cmbSide->currentText(), c.chosen);
        EXPECT_EQ(w->cmbSide->currentIndex(), shown); // the entry the highlight showed
        delete w;
    }
}

// Three kinds of window, each answered late and at once, make six cases. The one answered at once
// is the harder: the news that it was activated can arrive when it is already gone, and must not
// take the focus from the window under it.
TEST_F(WindowKeysTest, AfterAMessageOrModalWindowTheWindowUnderItHasTheKeyboardWithItsFocus)
{
    enum Kind { ProgramMessage, SystemMessage, ModalWindow };
    const struct {
        const char *what;
        Kind kind;
        // Answered once the window system has told that it has the keyboard, or at once, before that news
        // (as a fast typist or a script does), so that the news comes after the window has gone.
        bool afterItHasTheKeyboard;
    } cases[] = {
        {"the program's message window, answered by Enter", ProgramMessage, true},
        {"the program's message window, answered by Enter at once", ProgramMessage, false},
        {"a plain system box, answered by Enter", SystemMessage, true},
        {"a plain system box, answered by Enter at once", SystemMessage, false},
        {"a modal window of the program, closed by Escape", ModalWindow, true},
        {"a modal window of the program, closed by Escape at once", ModalWindow, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto *w = open(new frmKeys);
        w->txtCode->setFocus();
        // A real Tab and not setFocus, because the key press is what marks the window as showing
        // its focus. That mark has to survive the modal window just as the focus itself does.
        QTest::keyClick(w->txtCode, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), w->txtPrice);
        ASSERT_TRUE(w->testAttribute(Qt::WA_KeyboardFocusChange)); // the focus is shown
        // Stays null if the handler never ran, which the assertion after the modal run catches.
        QWidget *answered = nullptr;
        // Escape presses the modal window's Close, which unloads it; Return presses the message's
        // OK.
        const Qt::Key answer = c.kind == ModalWindow ? Qt::Key_Escape : Qt::Key_Return;
        const bool wait = c.afterItHasTheKeyboard;
        // answered is held by reference, which works because the modal run ends within this pass
        // of the loop.
        whenModal([&answered, answer, wait](QWidget *modal) {
            answered = modal;
            if (wait) {
                EXPECT_TRUE(QTest::qWaitForWindowActive(modal));
            }
            // Before the window is active it may not have a focus control yet; the key then goes
            // to the window itself.
            QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, answer);
        });
        if (c.kind == ProgramMessage) {
            EXPECT_EQ(
                ShowMessage(QStringLiteral("The trade was saved."), zv::ui::buttons::OK, zv::ui::icon::Information),
                zv::ui::result::OK);
        } else if (c.kind == SystemMessage) {
            // The system style takes another path than ShowMessage, so the focus has to come back
            // without the help of the program's own message window.
            EXPECT_EQ(zv::ui::Show(QStringLiteral("The trade was saved."), zv::ui::buttons::OK,
                                   zv::ui::icon::Information, QString(), zv::ui::BoxStyle::System),
                      zv::ui::result::OK);
        } else {
            // The same class as the window under it, but with its own presses list: the Escape
            // that closes it is counted there and not in w.
            auto *modal = new frmKeys;
            modal->setWindowFlag(Qt::Dialog);
            // Its Close unloads it, as the program's modal windows' do.
            QObject::connect(modal->cmdClose, &QPushButton::clicked, modal, [modal] { Forms::Unload(modal); });
            Forms::ShowModal(modal);
        }
        ASSERT_NE(answered, nullptr);
        // The window system's news of the closing comes after the modal run has ended.
        QTest::qWait(50);
        EXPECT_EQ(QApplication::activeWindow(), w);
        EXPECT_EQ(QApplication::focusWidget(), w->txtPrice);
        EXPECT_TRUE(w->testAttribute(Qt::WA_KeyboardFocusChange));
        // And the window's keys are its own again: Escape reaches its Close.
        if (QWidget *focus = QApplication::focusWidget())
            QTest::keyClick(focus, Qt::Key_Escape);
        // One entry only: the key just sent arrived, and the one that answered the modal window
        // did not fall through to this window.
        EXPECT_EQ(w->presses, QStringList{"Close"});
        delete w;
        // Deletions still pending are carried out now, so that nothing of this case is left when
        // the next one opens its windows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Whether a window shows its focus is inherited from the window it was opened from: shown after a
// Tab there, not shown where no key has moved the focus.
TEST_F(WindowKeysTest, AWindowOpenedFromOneWhoseFocusIsShownShowsItsOwnAtOnce)
{
    const struct {
        const char *what;
        bool movedByTab;
    } cases[] = {{"the focus moved by Tab", true}, {"the focus only where the window put it", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto *w = open(new frmKeys);
        w->txtCode->setFocus();
        if (c.movedByTab)
            QTest::keyClick(w->txtCode, Qt::Key_Tab);
        ASSERT_EQ(w->testAttribute(Qt::WA_KeyboardFocusChange), c.movedByTab);
        // Starts as the opposite of what is expected, so the case fails if the handler never ran
        // and left it untouched.
        bool shown = !c.movedByTab;
        whenModal([&shown](QWidget *modal) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(modal));
            // Read before the Escape is sent, since a key press could itself switch the showing
            // on.
            shown = modal->testAttribute(Qt::WA_KeyboardFocusChange);
            QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_Escape);
        });
        auto *modal = new frmKeys;
        modal->setWindowFlag(Qt::Dialog);
        QObject::connect(modal->cmdClose, &QPushButton::clicked, modal, [modal] { Forms::Unload(modal); });
        Forms::ShowModal(modal);
        EXPECT_EQ(shown, c.movedByTab);
        delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// GiveFocusInside must pass over the strip's button and over controls that are hidden or disabled,
// must respect a focus the window has already chosen, and falls back to the window itself.
TEST_F(WindowKeysTest, AWindowGivenTheFocusHasItOnAControlPastItsTitleStrip)
{
    enum Setup { AsBuilt, OwnChoice, FirstHidden, FirstDisabled, NoControls };
    const struct {
        const char *what;
        Setup setup;
        const char *focus; // the control given the focus; empty for the window itself
    } cases[] = {
        {"its first control past the title strip's button", AsBuilt, "txtCode"},
        {"the control it chose itself", OwnChoice, "txtPrice"},
        {"the first control hidden", FirstHidden, "txtPrice"},
        {"the first control disabled", FirstDisabled, "txtPrice"},
        {"a window without a control", NoControls, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto *w = new frmKeys;
        // The title strip's own button comes first in Tab order.
        auto *strip = new ctlTopBar(w);
        auto *stripButton = new QPushButton(QStringLiteral("Print"), strip);
        // Makes the strip's button able to take the focus on every platform; otherwise there would
        // be nothing to pass over.
        stripButton->setFocusPolicy(Qt::StrongFocus);
        QWidget::setTabOrder(stripButton, w->txtCode);
        // The window is not shown yet. Qt remembers the choice and applies it when the window
        // becomes active.
        if (c.setup == OwnChoice)
            w->txtPrice->setFocus();
        if (c.setup == FirstHidden)
            w->txtCode->hide();
        if (c.setup == FirstDisabled)
            w->txtCode->setEnabled(false);
        // With no control able to take the focus, strip button included, only the window is left.
        // Its buttons are still visible, so Escape can press Close.
        if (c.setup == NoControls)
            for (QWidget *control : w->findChildren<QWidget *>())
                control->setFocusPolicy(Qt::NoFocus);
        open(w);
        modWindows::GiveFocusInside(w);
        // The lines below send a key to this widget, so the test must stop here if there is none.
        ASSERT_TRUE(QApplication::focusWidget());
        EXPECT_EQ(QApplication::focusWidget(), *c.focus ? w->findChild<QWidget *>(QLatin1String(c.focus)) : w);
        // Where the keys now go, the window's own Escape is heard.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(w->presses, QStringList{"Close"});
        delete w;
    }
}

// Document windows live in frames inside the main window, so the active window alone does not tell
// which of them has the keyboard; the focus and the active frame are checked as well.
TEST_F(WindowKeysTest, InTheMainWindowTheDocumentWindowGetsItsFocusBack)
{
    QMainWindow main;
    auto *area = new QMdiArea;
    main.setCentralWidget(area);
    modWindows::SetDocumentArea(area);
    main.resize(900, 700);
    // A second document window, so that the focus has a wrong place to go back to.
    auto *other = new frmKeys;
    modWindows::Dock(other);
    auto *w = new frmKeys;
    modWindows::Dock(w);
    main.show();
    modWindows::ShowInFront(other);
    // Shown last, which makes w the front one; the message must not change that.
    modWindows::ShowInFront(w);
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    w->chkInsured->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), w->chkInsured);
    for (const bool wait : {true, false}) {
        SCOPED_TRACE(wait);
        whenModal([wait](QWidget *modal) {
            if (wait) {
                EXPECT_TRUE(QTest::qWaitForWindowActive(modal));
            }
            QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_Return);
        });
        ShowMessage(QStringLiteral("To view this screen again select Show Welcome Screen from the help menu."),
                    zv::ui::buttons::OK, zv::ui::icon::Information);
        QTest::qWait(50);
        EXPECT_EQ(QApplication::activeWindow(), &main);
        EXPECT_EQ(QApplication::focusWidget(), w->chkInsured);
        // The frame and not w is what the area activates; PlacementFrame leads from the window to
        // its frame.
        EXPECT_EQ(static_cast<QWidget *>(area->activeSubWindow()), modWindows::PlacementFrame(w));
    }
    delete w;
    delete other;
    // Taken back before main leaves the scope and destroys the area with it.
    modWindows::SetDocumentArea(nullptr);
}

// A document frame as X11 makes it: its Close is Ctrl+W, and it knows nothing of Ctrl+F4.
class X11Frame : public QMdiSubWindow {
public:
    // Goes by the shortcut and not by the caption, and changes nothing where the frame has no
    // Ctrl+F4. After this, a frame that closes on Ctrl+F4 was closed through CloseByCtrlF4 and not
    // by Qt's own menu.
    X11Frame()
    {
        for (QAction *action : systemMenu()->actions())
            if (action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_F4)))
                action->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W)});
    }
};

TEST_F(WindowKeysTest, CtrlF4ClosesADocumentWindowWhereverItsFocusButNotOneDrawnWithoutACloseBox)
{
    QMainWindow main;
    auto *area = new QMdiArea;
    main.setCentralWidget(area);
    main.resize(900, 700);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    // CustomizeWindowHint switches off the default title bar buttons, so only the title is left
    // and the frame has no close box.
    const Qt::WindowFlags noCloseBox = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    const struct {
        const char *what;
        Qt::WindowFlags flags;
        bool inList; // the focus in a list, which takes Ctrl+F4 for itself as a key
        bool closed;
    } cases[] = {
        {"a document window, the focus in a text box", {}, false, true},
        {"a document window, the focus in a list", {}, true, true},
        {"a frame without its close box, as the docked menu's", noCloseBox, false, false},
        {"a frame without its close box, the focus in a list", noCloseBox, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both are guarded pointers: they turn null when the object is destroyed, which is how the
        // test sees that the window was closed.
        QPointer<frmKeys> w = new frmKeys;
        QPointer<QMdiSubWindow> frame = new X11Frame;
        frame->setWidget(w);
        area->addSubWindow(frame, c.flags);
        modWindows::CloseByCtrlF4(frame);
        frame->show();
        area->setActiveSubWindow(frame);
        QWidget *focus = c.inList ? static_cast<QWidget *>(w->cmbSide) : w->txtCode;
        focus->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), focus);
        QTest::keyClick(focus, Qt::Key_F4, Qt::ControlModifier);
        // A closed frame is only marked for deletion. Without this the pointers would still be set
        // when they are checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(w.isNull(), c.closed); // closed as by its close box: unloaded
        // The frame is closed directly; the window's Close button must not have been pressed on
        // the way.
        EXPECT_TRUE(w.isNull() || w->presses.isEmpty());
        if (w && c.inList) {
            // Where the window stays, the key must not have chosen an entry in the list either.
            EXPECT_EQ(w->cmbSide->currentIndex(), -1);
        }
        // The window goes before the frame that holds it. A pointer that is already null makes its
        // delete do nothing, so both outcomes end alike.
        delete w.data();
        delete frame.data();
    }
}
