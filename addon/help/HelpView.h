#pragma once
// The help window as the help object drives it. The window itself links Qt Help (and through it Qt Sql),
// which nothing else needs, so it lives in libzvhelpwin.so beside this library and is loaded with the
// first window (NewHelpWindow).
#include <QString>
#include <QUrl>
#include <QWidget>

class QTextBrowser;

namespace zvaddon {

class HelpView : public QWidget {
public:
    enum Tab { Contents = 0, Index = 1, Search = 2 };

    // False when the collection cannot be opened or holds no documentation.
    virtual bool IsValid() const = 0;
    virtual QString SourceCollection() const = 0;
    virtual QTextBrowser *Browser() const = 0;

    // qthelp:// address of a path inside the help file ("pages/alarms.html").
    virtual QUrl UrlOf(const QString &path) const = 0;
    // The page of topic `number`; empty when the help file has none.
    virtual QUrl TopicUrl(int number) const = 0;
    // The first page of the first keyword (of a ";"-separated list) that the index knows; empty if none.
    virtual QUrl KeywordUrl(const QString &keywords) const = 0;
    virtual QUrl HomeUrl() const = 0;
    // Text number `id` of a ".topic <n>" popup file inside the help file; empty when missing.
    virtual QString PopupText(const QString &file, int id) const = 0;

    // A new window opens where the last one closed, else centred on `owner` (the program's main window
    // when null).
    virtual void PlaceFirst(QWidget *owner) = 0;

    virtual void ShowPage(const QUrl &url) = 0;
    virtual void ShowMissingTopic(int number) = 0;
    virtual void ShowTab(Tab tab) = 0;
    // Starts the full-text index when it is not built yet; the Search tab's query then works.
    virtual void EnsureSearchIndex() = 0;
};

// A new, hidden help window over the built collection `collection` (its documentation files lie beside
// it); null when libzvhelpwin.so cannot be loaded.
HelpView *NewHelpWindow(const QString &collection);

} // namespace zvaddon

// libzvhelpwin.so's entry points.
extern "C" {
zvaddon::HelpView *zvNewHelpWindow(const QString &collection);
// The Qt Help library the window uses.
QString zvHelpEngineLibrary();
}
