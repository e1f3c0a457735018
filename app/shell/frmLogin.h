#pragma once
// "Zorvane Start Centre": the recent portfolios, new and open, quick links to help and tutorials, and
// its don't-show-again box, in a borderless window in the middle of the main window.
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class clsMRU;

class frmLogin : public QWidget {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 11190;
    static constexpr int DesignHeight = 5565;
    static constexpr int ShortPathLength = 70;

    explicit frmLogin(QWidget *parent = nullptr);
    ~frmLogin() override;

    QLabel *lblInfo;
    QLabel *lblTell;
    QLabel *imgTell;
    QCheckBox *chkShow;
    QGroupBox *fraFiles;
    QListWidget *lstFiles;
    QListWidget *lstHelp;
    QPushButton *btnClose;

    // The key of a list entry.
    static QString KeyOf(QListWidget *list, int row);
    // The pictures it shows, by name and size (drawn ahead while the program starts).
    static QList<QPair<QString, QSize>> Pictures();

    void Form_Load();
    void LoadMRUList();
    void lstFiles_Click();
    void lstHelp_Click();
    void chkShow_Click();
    void lblTell_Click();
    void btnClose_Click();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void fitHelpList();
    bool loading_ = false;
    std::unique_ptr<clsMRU> mru_;
};
