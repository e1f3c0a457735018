#pragma once
// "Main Menu": the explorer bar of task groups docked at the left of the main window. Each item opens
// one of the program's windows by name, or a web page; the groups' states are kept between runs.
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;
namespace zv::controls {
class ExplorerBar;
class ExplorerItem;
class ImageList;
} // namespace zv::controls

class frmMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr int DockWidth = 3900;

    explicit frmMenu(QWidget *parent = nullptr);
    ~frmMenu() override;

    // Only http, https and mailto addresses are handed to the desktop; anything else is refused.
    static bool IsOpenableLink(const QString &address);
    // The pictures it shows, by name and size (drawn ahead while the program starts).
    static QList<QPair<QString, QSize>> Pictures();

    QWidget *picBar;
    QLabel *lblDock;
    QLabel *picRes;
    zv::controls::ImageList *imList32;
    zv::controls::ImageList *ilsTitleIcons;
    zv::controls::ExplorerBar *ctlExplorerBar;

    void Form_Load();
    void Form_Resize();
    void lblDock_Click();
    void menuBar_ButtonClick(const QString &key);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void saveState();
    bool saved_ = false;
};
