#pragma once
// A tip window of one or several lines in the tool-tip colours, placed at a
// screen point: the map view shows map tips with it, the layout rulers the
// pointer position. Show does nothing while the tip is shown, so a shown tip
// stays where it is until hidden; only its text changes.
#include <QFont>
#include <QPoint>
#include <QString>
#include <QWidget>

class CToolTipEx : public QWidget {
    Q_OBJECT
public:
    CToolTipEx();

    // Keeps the owner, makes the font and the (hidden) window.
    bool Create(QWidget* owner);
    // Stores the text without trailing white space and shows it at once in
    // one line at the stored point.
    void SetText(const QString& text);
    QString text() const { return text_; }
    // False, doing nothing, when the text is empty or the tip is shown; else
    // shows it at the point (several lines when the text holds a line feed).
    bool Show(const QPoint& screenPoint);
    void Hide();
    void ShowSingleLine(const QPoint& screenPoint);
    void ShowMultiLine(const QPoint& screenPoint);
    bool shown() const { return shown_; }
    QPoint point() const { return point_; }
    // The lines of the last drawing (a show or a repaint).
    QStringList drawnLines() const { return lines_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void place(const QPoint& screenPoint, const QStringList& lines);

    QWidget* owner_ = nullptr;
    QString text_;
    QStringList lines_;
    QPoint point_;
    bool shown_ = false;
};
