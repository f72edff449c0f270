/*
 * Lays out one HTML help page in a frameless tool window next to the thing it explains. ShowTip
 * reads the page from disk and takes the size from its marker, while ShowHtml is handed both. The
 * two meet in place, which picks the corner, fits it to the screen and activates the window. One
 * browser widget is reused, so a new page replaces the last.
 */
#include "app/CTipWnd.h"

#include <QFile>
#include <QKeyEvent>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

// For layout="320x120" the quote sits 7 bytes after the match and the value starts at 8, giving
// 320 and 120. Without an x the height is 0; without a closing quote the value runs to the end of
// the 100 bytes.
QSize HelpPageSize(const QByteArray& start)
{
    const QByteArray head = start.left(100);
    const qsizetype at = head.indexOf("layout=");
    if (at < 0 || at + 8 > head.size()) return {200, 200};
    const char quote = head[at + 7];
    if (quote != '"' && quote != '\'') return {200, 200};
    QByteArray value = head.mid(at + 8);
    const qsizetype end = value.indexOf(quote);
    if (end >= 0) value.truncate(end);
    // Digits up to the first non-digit, as the C library reads a number.
    auto leading = [](const QByteArray& s) {
        long v = 0;
        for (char c : s) {
            // Stopping once v exceeds 100000 caps the result at 1000009, so long digit runs cannot
            // overflow.
            if (c < '0' || c > '9' || v > 100000) break;
            v = v * 10 + (c - '0');
        }
        return int(v);
    };
    const qsizetype x = value.indexOf('x');
    return {leading(value.left(x < 0 ? value.size() : x)), x < 0 ? 0 : leading(value.mid(x + 1))};
}

CTipWnd::CTipWnd(QWidget* parent) : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ContextHelpWindow"));
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    browser_ = new QTextBrowser(this);
    browser_->setFrameShape(QFrame::NoFrame);
    browser_->setContextMenuPolicy(Qt::NoContextMenu);
    browser_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    browser_->setOpenLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        hide();
        // Only links without a scheme count as help pages; others just close the window.
        if (url.scheme().isEmpty() && openTopic) openTopic(url.toString());
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(browser_);
}

void CTipWnd::ShowTip(QWidget* control, const QString& pagePath, QPoint at)
{
    QFile f(pagePath);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QByteArray page = f.read(1 << 20);
    browser_->setSearchPaths({pagePath.section(QLatin1Char('/'), 0, -2)});
    browser_->setHtml(QString::fromUtf8(page));
    place(control, HelpPageSize(page), at);
}

void CTipWnd::ShowHtml(QWidget* control, const QString& html, const QString& helpFolder, QSize size, QPoint at)
{
    browser_->setSearchPaths({helpFolder});
    browser_->setHtml(html);
    place(control, size, at);
}

void CTipWnd::place(QWidget* control, QSize size, QPoint at)
{
    QRect r = control ? QRect(control->mapToGlobal(QPoint(0, 0)), control->size()) : QRect(at, QSize(0, 0));
    r.translate(10, 0);
    QScreen* screen = control ? control->screen() : nullptr;
    if (!screen) screen = parentWidget() ? parentWidget()->screen() : nullptr;
    // QRect::right() is the last pixel inside, hence the + 1: a control at x 100, 50 wide, puts
    // the window at 160.
    QPoint topLeft(r.right() + 1, r.top());
    if (control == nullptr) topLeft = r.topLeft();
    if (screen) {
        const QRect s = screen->geometry();
        if (topLeft.y() + size.height() > s.bottom() + 1) topLeft.setY(s.bottom() + 1 - size.height());
        if (topLeft.x() + size.width() > s.right() + 1) topLeft.setX(s.right() + 1 - size.width());
    }
    setGeometry(QRect(topLeft, size));
    show();
    raise();
    // Without activation there would be no later WindowDeactivate event to hide the window.
    activateWindow();
}

bool CTipWnd::event(QEvent* e)
{
    if (e->type() == QEvent::WindowDeactivate) hide();
    return QFrame::event(e);
}

void CTipWnd::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        hide();
        return;
    }
    QFrame::keyPressEvent(e);
}
