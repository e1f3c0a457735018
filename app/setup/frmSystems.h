#pragma once
// "Trading Systems": the labels trades are grouped by, added, renamed, made inactive or the default.
#include <QWidget>

class Keybox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class ctlTopBar;

class frmSystems : public QWidget {
    Q_OBJECT
public:
    explicit frmSystems(QWidget *parent = nullptr);
    ~frmSystems() override;

    Q_INVOKABLE void LoadSystems();
    // Asks to save unsaved edits; Yes saves and keeps the window open. True cancels the close.
    Q_INVOKABLE bool Form_QueryUnload(int UnloadMode);
    void lstSystem_Click();
    // False when a check refused the save.
    bool btnSave_Click();
    void btnCancel_Click();
    bool Changed() const;

    ctlTopBar *TopBar = nullptr;
    QListWidget *lstSystem = nullptr;
    QLabel *lblCat_ID = nullptr, *lblAddEditCat = nullptr, *lblSystemMSG = nullptr;
    Keybox *txtSystem = nullptr;
    QComboBox *cmbStatus = nullptr, *cmbDefault = nullptr;
    QPushButton *btnSave = nullptr, *btnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void resetEditor();
    void Form_Unload();
    bool statusChanged_ = false, defaultChanged_ = false;
    bool unloaded_ = false;
};
