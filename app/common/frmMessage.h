#pragma once
// The program's modal message window: a wrapped text, one of six pictures, one of six button sets,
// an optional footer (a mail link when it holds an address) and an optional "don't show again" box
// whose state is written at once under the settings section "Messages".
// Lengths are kept in twips, 15 to a pixel, as the window was drawn.
#include "common/Twips.h"
#include "ui/Ui.h"

#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

class frmMessage : public QDialog {
    Q_OBJECT
public:
    static constexpr int TwipsPerPixel = Twips::PerPixel;
    static constexpr int WindowWidth = 6120;
    // The title bar and borders of the tool window, part of its height as the layout counts it.
    static constexpr int NonClientHeight = 330;
    // The height the "don't show again" check box adds below the divider lines.
    static constexpr int CheckBoxRow = 335;

    explicit frmMessage(QWidget *parent = nullptr);

    // Lays the window out for one message (it is shown afterwards with exec()).
    void Layout(const QString &Text, int Buttons, int Icon, const QString &Caption, const QString &DontShowKey,
                const QString &Footer);

    // 1 OK, 2 Cancel, 4 Retry, 6 Yes, 7 No; 0 until a button is pressed.
    int Buttonpress = 0;

    // The window's height in twips, title bar and borders included.
    int HeightTwips() const;
    // A child's place in twips, relative to its parent.
    static QRect TwipsOf(const QWidget *w);

    // The widget back-end of the message seam: a fresh window per message, released afterwards.
    static int Present(const zv::ui::MessageRequest &request);
    // Makes Present the seam's window for the program's messages (once per process).
    static void Install();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void press(int result);
    void focusFirstButton();
    void openFooterLink();

    QLabel *messagelabel;
    QFrame *imageframe;
    QLabel *Images[7] = {};
    QFrame *buttonframe;
    QPushButton *okbutton;
    QPushButton *yesbutton;
    QPushButton *nobutton;
    QPushButton *retrybutton;
    QPushButton *cancelbutton;
    QWidget *picholder;
    QCheckBox *chkShowit;
    QLabel *lblHyperlink;
    QFrame *Line1;
    QFrame *Line2;
};
