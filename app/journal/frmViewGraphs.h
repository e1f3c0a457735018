#pragma once
// The screen shots window: one picture of a journal entry, pasted from the clipboard and kept as a file
// of the portfolio's Screen Shots folder with its tblPic row.
#include <QString>
#include <QWidget>

class ctlTopBar;
class ImgScroller;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

class frmViewGraphs : public QWidget {
    Q_OBJECT
public:
    explicit frmViewGraphs(QWidget *parent = nullptr);
    ~frmViewGraphs() override;

    // Shows the screen shot `l_ID`; a row whose file is missing leaves the viewer empty and no file known.
    Q_INVOKABLE void Load_Pic(int l_ID);

    void btnClip_Click();
    void btnDelete_Click();
    void lblCurrent_Click();
    void chkStrech_Click();
    void ctlTopBar_PrintClick();
    void btnCancel_Click();
    // The full path of the shown file; empty when none is known.
    QString CurrentFile() const;

    ctlTopBar *TopBar = nullptr;
    ImgScroller *imgChart = nullptr;
    QFrame *frmLabel = nullptr;
    QLabel *lblCurrent = nullptr;
    QLabel *lblPic_ID = nullptr;
    QLabel *lblNotes_ID = nullptr;
    QLabel *lblCode = nullptr;
    QCheckBox *chkStrech = nullptr;
    QPushButton *btnClip = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool SavePic(int Pic_ID);
    void SetCurrentFile(const QString &path);
    void LayOut();
    void Form_Unload();
    void ctlTopBar_HelpClick();

    bool placed_ = false;
    bool unloaded_ = false;
};
