#pragma once
// A grid of command pictures on the Buttons page of the Customize dialog:
// cell 0 at the top left, each next cell one cell width to the right, moving
// to the next row when its right edge would reach the area's edge. The
// pressed cell is framed by three nested focus rectangles.
#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <vector>

class CustomizeCellArea : public QWidget {
    Q_OBJECT
public:
    explicit CustomizeCellArea(QWidget* parent = nullptr);

    void setCells(std::vector<int> commands, std::vector<QIcon> pictures, QSize imageSize, double screenScale);
    const std::vector<int>& commands() const { return commands_; }
    QSize cellSize() const { return cell_; }
    QSize imageSize() const { return image_; }
    QRect GetCellRect(int index) const;
    // The cell under a point, or -1.
    int HitTest(const QPoint& p) const;
    int pressed() const { return pressed_; }
    void setPressed(int index);
    QPixmap picture(int index) const;

Q_SIGNALS:
    void cellPressed(int index);
    void dragStarted(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    std::vector<int> commands_;
    std::vector<QIcon> pictures_;
    QSize image_{16, 16};
    QSize cell_{22, 22};
    int pressed_ = -1;
    QPoint pressPos_;
};
