#pragma once
// The one help window of the process: contents, index and search of a Qt Help collection on the left,
// the page on the right. The engine works on a per-user copy of the collection, so the search index and
// the engine's own bookkeeping never write into the program folder.
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

class QHelpEngine;
class QLineEdit;
class QTabWidget;

namespace zvaddon {

class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    HelpBrowser(QHelpEngine *engine, QWidget *parent);
    QVariant loadResource(int type, const QUrl &name) override;

private:
    QHelpEngine *engine_;
};

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    enum Tab { Contents = 0, Index = 1, Search = 2 };

    // `collection` is the built collection file; its documentation files lie beside it.
    explicit HelpWindow(const QString &collection);
    ~HelpWindow() override;

    // False when the collection cannot be opened or holds no documentation.
    bool IsValid() const { return valid_; }
    QString SourceCollection() const { return source_; }
    QHelpEngine *Engine() const { return engine_; }
    HelpBrowser *Browser() const { return browser_; }
    QTabWidget *Tabs() const { return tabs_; }

    // qthelp:// address of a path inside the help file ("pages/alarms.html").
    QUrl UrlOf(const QString &path) const;
    // The page of topic `number`; empty when the help file has none.
    QUrl TopicUrl(int number) const;
    // The first page of the first keyword (of a ";"-separated list) that the index knows; empty if none.
    QUrl KeywordUrl(const QString &keywords) const;
    QUrl HomeUrl() const;
    // Text number `id` of a ".topic <n>" popup file inside the help file; empty when missing.
    QString PopupText(const QString &file, int id) const;

    // A new window opens where the last one closed, else centred on `owner` (the program's main window
    // when null).
    void PlaceFirst(QWidget *owner);

    void ShowPage(const QUrl &url);
    void ShowMissingTopic(int number);
    void ShowTab(Tab tab);
    // Starts the full-text index when it is not built yet; the Search tab's query then works.
    void EnsureSearchIndex();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    // Marks the page on show in the contents tree.
    void SyncContents();

    QString source_;
    QHelpEngine *engine_ = nullptr;
    HelpBrowser *browser_ = nullptr;
    QTabWidget *tabs_ = nullptr;
    QLineEdit *indexFilter_ = nullptr;
    QString namespace_;
    bool valid_ = false;
    bool indexing_ = false;
};

// The per-user copy of a collection and its documentation files, refreshed when the built one changed.
QString WorkingCollection(const QString &collection);

} // namespace zvaddon
