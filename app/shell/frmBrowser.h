#pragma once
// A small web browser in a document window: title strip, toolbar, address box and the browser view,
// made when the window first shows. Without a browser engine the address goes to the desktop's browser.
#include <QWidget>
#include <functional>

class QLineEdit;
class QMenu;
class QToolBar;
class QWebEngineView;
class ctlTopBar;

class frmBrowser : public QWidget {
    Q_OBJECT
public:
    explicit frmBrowser(QWidget *parent = nullptr);
    ~frmBrowser() override;

    // Set before the window is shown; empty: the home page.
    QString StartingAddress;

    // The browser engine; tests replace it to stand for a missing engine (a null view).
    using ViewFactory = std::function<QWebEngineView *(QWidget *parent)>;
    static ViewFactory SetViewFactory(ViewFactory factory);

    // The home and search pages ("Config" values).
    static QString HomePage();
    static QString SearchPage();

    ctlTopBar *TopBar;
    QToolBar *tbToolBar;
    QMenu *mnuFavorites;
    QWidget *picAddress;
    QLineEdit *txtAddress;
    QWebEngineView *m_WebControl = nullptr;

    void Form_Load();
    void Form_Resize();
    void tbToolBar_ButtonClick(const QString &key);
    void Navigate(const QString &address);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void saveState();
    bool loaded_ = false;
    bool saved_ = false;
};
