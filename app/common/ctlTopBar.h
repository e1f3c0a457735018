#pragma once
// The title strip at the top of the program's windows: the window's title in white on a blue
// gradient, a help icon and, where the window prints, a print icon whose popup offers Display, Print
// and Export. The strip does nothing by itself: it raises signals and the host window acts on them.
// By key: both icons come last in the window's Tab order and answer Space and Enter; F1 is the help
// icon, PrintKey and ExportKey its popup's Print and Export, wherever the focus is in the window.
#include <QKeySequence>
#include <QWidget>

class QLabel;
class QMenu;
class QAction;

class ctlTopBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(bool EnableHelp READ EnableHelp WRITE setEnableHelp)
    Q_PROPERTY(bool EnablePrint READ EnablePrint WRITE setEnablePrint)
    Q_PROPERTY(bool EnableMenu READ EnableMenu WRITE setEnableMenu)
    Q_PROPERTY(bool EnableDisplay READ EnableDisplay WRITE setEnableDisplay)
public:
    static constexpr int HeightTwips = 450;
    // Keys the main menu and the windows leave free.
    static constexpr QKeyCombination PrintKey = Qt::CTRL | Qt::SHIFT | Qt::Key_P;
    static constexpr QKeyCombination ExportKey = Qt::CTRL | Qt::SHIFT | Qt::Key_E;

    explicit ctlTopBar(QWidget *parent = nullptr);

    QString Caption() const;
    void setCaption(const QString &caption);
    bool EnableHelp() const;
    void setEnableHelp(bool on);
    bool EnablePrint() const;
    void setEnablePrint(bool on);
    bool EnableMenu() const { return enableMenu_; }
    void setEnableMenu(bool on);
    bool EnableDisplay() const { return enableDisplay_; }
    void setEnableDisplay(bool on);

    // The title strip with a help icon of the window `widget` belongs to, or null. F1 there presses it.
    static ctlTopBar *OfWindow(QWidget *widget);
    // The title strip with a print icon of that window, or null. PrintKey and ExportKey there use it.
    static ctlTopBar *PrintingOfWindow(QWidget *widget);

    // Puts the icons after the window's other boxes and buttons in its Tab order, as the strip does when it
    // is shown; a window that makes more of them after its first showing calls it again. False when they
    // stood there already.
    bool IconsLastInTabOrder();

    // What the print icon and the popup's Print or Export raise, as the keys raise it.
    void PrintByKey();
    void ExportByKey();

    // The popup of the print icon and its entries (for hosts and tests).
    QMenu *PopupMenu() const { return mnumain; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void HelpClick();
    void PrintClick();
    void DisplayReport();
    void Printreport();
    void Exportreport();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void printIconClicked(bool byKey);
    void arrange();
    void iconFocused(Qt::FocusReason why);
    void nameTheKeys();

    QLabel *imgTop;
    QLabel *lblCaption;
    QLabel *imgHelp;
    QLabel *imgPrint;
    QMenu *mnumain;
    QAction *mnuDisplay;
    QAction *mnuPrint;
    QAction *mnuExport;
    bool enableMenu_ = true;
    bool enableDisplay_ = true;
};
