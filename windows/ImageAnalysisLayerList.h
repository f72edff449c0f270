#pragma once
// The raster layer list of the image analysis pane: one check box per item.
// A click on a check box (or the space bar) changes the check of the item, and
// of every selected item when the item is selected, without touching the
// selection; the list then reports the item.
#include <QListWidget>

class CCheckListBox2 : public QListWidget {
    Q_OBJECT
public:
    explicit CCheckListBox2(QWidget* parent = nullptr);

    bool isRowChecked(int row) const;
    void setChecked(int row, bool checked);
    // The check box of a row, in viewport coordinates.
    QRect checkBoxRect(int row) const;

Q_SIGNALS:
    // The check of this row (and maybe others) changed by the user.
    void checkChanged(int row);
    // A right button press on an enabled row.
    void rowRightClicked(int row);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Advances the row's check and gives the state to the selected rows.
    void toggle(int row);
    bool onCheckBox(const QPoint& pos, int& row) const;
    bool swallowRelease_ = false;
};
