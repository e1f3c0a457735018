#pragma once
// "Setup Wizard": four steps that open the windows where a new user sets up the portfolio, with the
// text of the step under the mouse.
#include <QWidget>
#include <array>

class QLabel;
class QPushButton;

class frmWizard : public QWidget {
    Q_OBJECT
public:
    explicit frmWizard(QWidget *parent = nullptr);

    static QString IntroText();
    static QString StepText(int step); // 1 to 4

    void btnStep1_Click();
    void btnStep2_Click();
    void btnStep3_Click();
    void btnStep4_Click();

    std::array<QPushButton *, 4> btnStep{};
    QLabel *lblInfo = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};
