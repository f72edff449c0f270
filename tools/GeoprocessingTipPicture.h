#pragma once
// The Geoprocessing Tool's tip picture: for each operation a small drawing of
// its inputs, an arrow and what it makes of them, painted by the program
// (stretched over the control whatever its size).
#include <QWidget>

class QPainter;

// Draws the picture of an operation (0 dissolve, 1 merge, 2 clip, 3 intersect,
// 4 union; any other: nothing) into a rectangle.
void PaintGeoprocessingTip(QPainter& painter, const QRectF& rect, int operation);

// The owner-drawn picture control of the tool.
class CGeoprocessingTipPicture : public QWidget {
    Q_OBJECT
public:
    explicit CGeoprocessingTipPicture(QWidget* parent = nullptr);
    void setTipOperation(int operation);
    int tipOperation() const { return operation_; }
    QSize sizeHint() const override { return {200, 70}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int operation_ = 0;
};
