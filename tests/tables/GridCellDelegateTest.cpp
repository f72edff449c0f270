// The grid's cells painted from texts laid out once: what shows is what the
// window answers now, as the style itself would paint it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QStyledItemDelegate>
#include <QTableView>

#include "tables/CKvgrid.h"

namespace {

// A grid whose cells read from a table of texts that a test changes.
struct TextGrid {
    CKvgrid grid;
    std::vector<std::vector<QString>> texts;
    explicit TextGrid(std::vector<std::vector<QString>> cells) : texts(std::move(cells))
    {
        grid.resize(420, 200);
        grid.SetColumnCount(int(texts.front().size()) + 1);
        std::vector<int32_t> keys(texts.size());
        for (size_t i = 0; i < keys.size(); ++i) keys[i] = int32_t(i + 1);
        grid.SetRowKeys(keys);
        grid.SetColumnAlignment(2, 2);
        grid.SetColumnWidth(3, 60);
        grid.events.cellText = [this](int row, int column) {
            const int data = grid.GetDataColumn(column);
            if (row < 1 || data < 1) return QString::number(row);
            return texts[size_t(row - 1)][size_t(data - 1)];
        };
        grid.show();
        QApplication::processEvents();
    }
    // The cells as painted with the grid the active window (its current cell framed).
    QImage cells()
    {
        grid.activateWindow();
        grid.view()->setFocus();
        QApplication::processEvents();
        return grid.view()->viewport()->grab().toImage();
    }
};

std::vector<std::vector<QString>> someTexts()
{
    return {{QStringLiteral("Portugal"), QStringLiteral("10"), QStringLiteral("a text far longer than its column")},
            {QStringLiteral("Spain"), QStringLiteral("-3,5"), QStringLiteral("short")},
            {QStringLiteral("İzmir ışık"), QStringLiteral("1234567"), QString()}};
}

}  // namespace

// Left, right and elided texts, a marked row and a selected cell look as
// the style paints them.
TEST(GridCellDelegate, PaintsCellsAsTheStyleDoes)
{
    TextGrid ours(someTexts());
    TextGrid styles(someTexts());
    styles.grid.view()->setItemDelegate(new QStyledItemDelegate(styles.grid.view()));
    for (TextGrid* g : {&ours, &styles}) {
        g->grid.SetRowMark(2, true);
        g->grid.SetCurrentCell(3, 2);
    }
    EXPECT_EQ(ours.cells(), styles.cells());
}

// A value changed in the window (an undo step) shows at the next repaint
// though its cell's former text was laid out before.
TEST(GridCellDelegate, ARepaintShowsTheValuesOfNow)
{
    TextGrid grid(someTexts());
    const QImage before = grid.cells();
    grid.texts[1][1] = QStringLiteral("-4,5");
    grid.texts[0][2] = QStringLiteral("now short");
    grid.grid.RedrawRow(2);
    grid.grid.RedrawRow(1);
    const QImage after = grid.cells();
    auto changed = someTexts();
    changed[1][1] = QStringLiteral("-4,5");
    changed[0][2] = QStringLiteral("now short");
    TextGrid fresh(changed);
    EXPECT_NE(after, before);
    EXPECT_EQ(after, fresh.cells());
}
