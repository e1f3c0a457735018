/*
 * Asks for the password in a fixed-size dialog and ends either accepted or with the user leaving
 * the program. Login compares the typed text and closes the dialog on a match; Cancel, Escape and
 * the close box all go through ConfirmExit. The two paths share blnAllowClose, which, once set,
 * lets later close requests pass without another question.
 */
#include "shell/frmPassword.h"

#include "common/Look.h"
#include "common/Twips.h"
#include "common/ctlTopBar.h"
#include "common/modForms.h"
#include "common/modMessage.h"
#include "common/modPassword.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace {
constexpr int px(int twips)
{
    return Twips::ToPixels(twips);
}
} // namespace

frmPassword::frmPassword(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPassword"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(px(6345), px(2175));
    // The selector matches by object name, so the frame below must stay "fraLogin" to be white. A
    // plain QFrame selector would also reach the labels, as QLabel derives from QFrame.
    setStyleSheet(QStringLiteral("QDialog, QFrame#fraLogin { background: white; }"));

    topBar = new ctlTopBar(this);
    topBar->setObjectName(QStringLiteral("ctlTopBar"));
    topBar->setGeometry(0, 0, width(), px(450));
    topBar->setCaption(QStringLiteral("Password Login"));
    topBar->setEnableHelp(false);
    topBar->setEnableMenu(false);
    topBar->setEnableDisplay(false);

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("fraLogin"));
    frame->setGeometry(px(120), px(525), px(6105), px(1530));
    auto *label = new QLabel(QStringLiteral("Enter Password"), frame);
    label->setFont(Look::ProgramFont(9));
    label->move(px(1635), px(615));
    txtPassword = new QLineEdit(frame);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setGeometry(px(3165), px(600), px(2730), px(285) + 2);
    cmdLogin = new QPushButton(QStringLiteral("&Login"), frame);
    cmdLogin->setObjectName(QStringLiteral("cmdLogin"));
    cmdLogin->setGeometry(px(3165), px(1005), px(1275), px(330) + 2);
    // QDialog would otherwise let Enter press a button by itself; with this off for both buttons,
    // keyPressEvent alone decides what Enter does.
    cmdLogin->setAutoDefault(false);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), frame);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(px(4620), px(1005), px(1275), px(330) + 2);
    cmdCancel->setAutoDefault(false);
    imgLock = new QLabel(frame);
    imgLock->setObjectName(QStringLiteral("imgLock"));
    imgLock->setGeometry(px(120), px(225), px(945), px(870));
    imgLock->setPixmap(style()->standardIcon(QStyle::SP_VistaShield).pixmap(px(870)));

    connect(cmdLogin, &QPushButton::clicked, this, &frmPassword::Login);
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        if (ConfirmExit())
            done(QDialog::Rejected);
    });

    Forms::Enter(this, QStringLiteral("frmPassword"));
}

void frmPassword::Login()
{
    if (modPassword::CheckPassword(txtPassword->text())) {
        // Set before the unload, so that a closeEvent raised on the way out neither asks the
        // question nor runs the shut-down. After a mismatch the dialog stays open with the typed
        // text in place.
        blnAllowClose = true;
        Forms::Unload(this);
        done(QDialog::Accepted);
        return;
    }
    MessageText = QStringLiteral("Your password did not match your set password.");
    ShowMessage(MessageText, zv::ui::buttons::OK, zv::ui::icon::Information);
}

bool frmPassword::ConfirmExit()
{
    if (blnAllowClose)
        return true;
    MessageText = QStringLiteral("Do you wish to exit Zorvane without logging in?");
    if (ShowMessage(MessageText, zv::ui::buttons::YesNo, zv::ui::icon::Information) != zv::ui::result::Yes)
        return false;
    // Both flags are set before the shut-down runs, so a close request made during it returns at
    // the top, and LeftProgram() is already true for code that it calls.
    blnAllowClose = true;
    left_ = true;
    if (shutdown_)
        shutdown_();
    return true;
}

void frmPassword::closeEvent(QCloseEvent *event)
{
    if (ConfirmExit())
        event->accept();
    else
        event->ignore();
}

void frmPassword::reject()
{
    // Escape and the close box ask first.
    if (ConfirmExit())
        QDialog::reject();
}

void frmPassword::keyPressEvent(QKeyEvent *event)
{
    // The line edit passes Enter on to the dialog. It is accepted even when the focus is
    // elsewhere, so Enter on Cancel does nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (txtPassword->hasFocus())
            Login();
        event->accept();
        return;
    }
    // The base class turns Escape into reject(), which asks through ConfirmExit.
    QDialog::keyPressEvent(event);
}
