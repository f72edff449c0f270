/*
 * Shows text in a small frameless window that never takes the focus. Create sets the font and must
 * come before the first showing, since place measures the lines with it. SetText and Show both end
 * in place, which sizes and shows the window, and paintEvent splits the text afresh.
 */
#include "common/controls/CToolTipEx.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QToolTip>

CToolTipEx::CToolTipEx() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
}

bool CToolTipEx::Create(QWidget* owner)
{
    owner_ = owner;
    // The system's tip font, at 15 pixels as the tip was designed for.
    QFont f = QToolTip::font();
    f.setPixelSize(15);
    f.setWeight(QFont::Normal);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    setFont(f);
    hide();
    return true;
}

void CToolTipEx::SetText(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    text_ = text.left(end);
    // This leaves shown_ alone, so a first Show after it still takes its own point and lays out
    // line feeds.
    ShowSingleLine(point_);
}

bool CToolTipEx::Show(const QPoint& screenPoint)
{
    if (text_.isEmpty() || shown_) return false;
    // Kept so that a later SetText puts the changed text at the same spot.
    point_ = screenPoint;
    shown_ = true;
    if (text_.contains(QLatin1Char('\n'))) ShowMultiLine(screenPoint);
    else
        ShowSingleLine(screenPoint);
    return true;
}

void CToolTipEx::Hide()
{
    hide();
    shown_ = false;
}

void CToolTipEx::ShowSingleLine(const QPoint& screenPoint) { place(screenPoint, QStringList{text_}); }

void CToolTipEx::ShowMultiLine(const QPoint& screenPoint) { place(screenPoint, text_.split(QLatin1Char('\n'))); }

void CToolTipEx::place(const QPoint& screenPoint, const QStringList& lines)
{
    lines_ = lines;
    const QFontMetrics fm(font());
    int w = 0;
    for (const QString& line : lines) w = std::max(w, fm.horizontalAdvance(line));
    const int h = fm.height() * static_cast<int>(lines.size());
    // The extra pixels leave room for the frame and the text offset of 3 and 1 used in paintEvent:
    // a widest line of 100 and two lines of height 18 give 107 by 38.
    setGeometry(screenPoint.x() + 1, screenPoint.y() + 1, w + 7, h + 2);
    show();
    raise();
    update();
}

void CToolTipEx::paintEvent(QPaintEvent*)
{
    // Drawn again in the form the text calls for.
    const QStringList lines = text_.contains(QLatin1Char('\n')) ? text_.split(QLatin1Char('\n')) : QStringList{text_};
    lines_ = lines;
    QPainter p(this);
    p.setPen(Qt::black);
    p.setBrush(palette().color(QPalette::ToolTipBase));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::ToolTipText));
    const QFontMetrics fm(font());
    for (int i = 0; i < lines.size(); ++i) p.drawText(QPoint(3, 1 + i * fm.height() + fm.ascent()), lines[i]);
}
