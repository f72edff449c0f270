#pragma once
// The help window of Help > Help Topics: the program's help pages with their
// contents, keyword index and a search through the pages' text, and Back,
// Forward and Contents buttons.
#include <QWidget>

#include "app/HelpContents.h"

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // The window reads its contents from the help folder; when that fails the
    // reason (naming the file) is shown in the page area and returned by loadError().
    explicit HelpWindow(const QString& helpFolder, QWidget* parent = nullptr);

    // Shows a page of the help folder ("adding-data.htm", with an optional "#anchor").
    void showPage(const QString& page);
    // The first topic of the contents.
    void showContents();
    // Fills the Search tab with the topics whose page holds every word of the text.
    void search(const QString& text);

    const HelpContents& contents() const { return contents_; }
    const QString& loadError() const { return loadError_; }
    QTextBrowser* browser() const { return browser_; }
    QTreeWidget* contentsTree() const { return tree_; }
    QListWidget* indexList() const { return indexList_; }
    QListWidget* searchResults() const { return results_; }
    QLineEdit* indexFilter() const { return indexFilter_; }
    QTabWidget* tabs() const { return tabs_; }

private:
    void buildContents();
    void filterIndex(const QString& text);

    HelpContents contents_;
    QString loadError_;
    QTextBrowser* browser_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QLineEdit* indexFilter_ = nullptr;
    QListWidget* indexList_ = nullptr;
    QLineEdit* searchText_ = nullptr;
    QListWidget* results_ = nullptr;
};
