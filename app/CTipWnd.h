#pragma once
// The context-help window: a small page beside the control or at the cursor
// that asked for help, sized by the page's marker layout="WIDTHxHEIGHT" (in
// its first 100 bytes; 200 by 200 without one). It hides itself when another
// window becomes active, on Escape or Enter, and a link in it opens the help
// window at that page.
#include <QFrame>
#include <QSize>
#include <functional>

class QTextBrowser;

class CTipWnd : public QFrame {
    Q_OBJECT
public:
    explicit CTipWnd(QWidget* parent = nullptr);

    // Shows a page file beside `control` (its right edge, shifted 10 pixels),
    // or at the screen point `at` when there is no control, kept on the screen.
    void ShowTip(QWidget* control, const QString& pagePath, QPoint at);
    // The same for a page made by the program (the help folder resolves its links).
    void ShowHtml(QWidget* control, const QString& html, const QString& helpFolder, QSize size, QPoint at);

    // Where a link of the page leads: the help window opens its page.
    std::function<void(const QString& page)> openTopic;
    QTextBrowser* browser() const { return browser_; }

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void place(QWidget* control, QSize size, QPoint at);
    QTextBrowser* browser_ = nullptr;
};

// The size a page asks for: the marker layout="320x120" within its first 100
// bytes; 200 by 200 without one. Missing digits count as 0.
QSize HelpPageSize(const QByteArray& start);
