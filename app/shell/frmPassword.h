#pragma once
// The start-up password window: lets the user in when the typed password is the stored one, and
// otherwise only offers to leave the program.
#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class QLabel;
class ctlTopBar;

class frmPassword : public QDialog {
    Q_OBJECT
public:
    explicit frmPassword(QWidget *parent = nullptr);

    // What leaving the program runs (the main window's shut-down).
    void SetShutdown(std::function<void()> shutdown) { shutdown_ = std::move(shutdown); }
    // True once the user left the program from here.
    bool LeftProgram() const { return left_; }

    bool blnAllowClose = false;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Login();
    // True when the window may close.
    bool ConfirmExit();

    ctlTopBar *topBar;
    QLineEdit *txtPassword;
    QPushButton *cmdLogin;
    QPushButton *cmdCancel;
    QLabel *imgLock;
    std::function<void()> shutdown_;
    bool left_ = false;
};
