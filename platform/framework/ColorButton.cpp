/*
 * The button's icon shows the current colour, and its menu is built anew from the palette and
 * labels at each opening, so the setters for those need not touch it. The automatic entry, the
 * palette cells and the colour dialog all end in pick, which alone emits colorChanged.
 */
#include "platform/framework/ColorButton.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QWidgetAction>

#include "platform/framework/UiSeam.h"

namespace kv::framework {

namespace {

QIcon swatchIcon(const QColor& c, const QSize& size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0x80, 0x80, 0x80));
    if (c.isValid()) {
        p.setBrush(c);
    } else {
        p.setBrush(Qt::NoBrush);
    }
    // A one-pixel pen draws the right and bottom edges just outside the rectangle, so it is made
    // one smaller to keep them in the pixmap.
    p.drawRect(QRect(QPoint(0, 0), size).adjusted(0, 0, -1, -1));
    // No colour is shown as an empty box with a diagonal line.
    if (!c.isValid()) p.drawLine(0, size.height() - 1, size.width() - 1, 0);
    return QIcon(pm);
}

}  // namespace

ColorButton::ColorButton(QWidget* parent) : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(36, 14));
    menu_ = new QMenu(this);
    setMenu(menu_);
    connect(menu_, &QMenu::aboutToShow, this, &ColorButton::rebuildMenu);
    updateIcon();
}

// Sets the colour from code without emitting colorChanged; only the user's choices are announced.
void ColorButton::setColor(const QColor& color)
{
    color_ = color;
    updateIcon();
}

void ColorButton::setPalette(const std::vector<QColor>& colors, int columns)
{
    palette_ = colors;
    // At least one column, since rebuildMenu divides by this number.
    columns_ = columns > 0 ? columns : 1;
}

void ColorButton::setAutomatic(const QString& label, const QColor& color)
{
    automaticLabel_ = label;
    automaticColor_ = color;
}

QMenu* ColorButton::colorMenu()
{
    rebuildMenu();
    return menu_;
}

bool ColorButton::chooseOtherColor()
{
    QColorDialog dlg(color_.isValid() ? color_ : QColor(Qt::black), this);
    dlg.setWindowTitle(otherLabel_);
    if (UiSeam::runModal(dlg) != IDOK) return false;
    // Falls back to the colour shown in the dialog when none was recorded as selected, as when the
    // dialog was not closed through its own OK.
    pick(dlg.selectedColor().isValid() ? dlg.selectedColor() : dlg.currentColor());
    return true;
}

void ColorButton::rebuildMenu()
{
    menu_->clear();
    if (!automaticLabel_.isEmpty()) {
        QAction* a = menu_->addAction(swatchIcon(automaticColor_, QSize(14, 14)), automaticLabel_);
        a->setObjectName(QStringLiteral("automatic"));
        connect(a, &QAction::triggered, this, [this] { pick(automaticColor_); });
    }
    if (!palette_.empty()) {
        auto* grid = new QWidget(menu_);
        auto* layout = new QGridLayout(grid);
        layout->setSpacing(2);
        layout->setContentsMargins(4, 4, 4, 4);
        for (size_t i = 0; i < palette_.size(); ++i) {
            auto* cell = new QToolButton(grid);
            const QColor c = palette_[i];
            cell->setAutoRaise(true);
            cell->setIcon(swatchIcon(c, QSize(14, 14)));
            cell->setIconSize(QSize(14, 14));
            cell->setToolTip(c.name().toUpper());
            cell->setObjectName(QStringLiteral("palette%1").arg(i));
            connect(cell, &QToolButton::clicked, this, [this, c] {
                // A click on a widget inside the menu does not close the menu as an ordinary entry
                // does.
                menu_->close();
                pick(c);
            });
            // Cells fill row by row: with 9 columns, index 10 lands in row 1, column 1, counted
            // from 0.
            layout->addWidget(cell, static_cast<int>(i) / columns_, static_cast<int>(i) % columns_);
        }
        auto* action = new QWidgetAction(menu_);
        action->setDefaultWidget(grid);
        menu_->addAction(action);
    }
    QAction* other = menu_->addAction(otherLabel_);
    other->setObjectName(QStringLiteral("other"));
    connect(other, &QAction::triggered, this, [this] { chooseOtherColor(); });
}

void ColorButton::pick(const QColor& c)
{
    // Picking the colour already shown is no change and emits nothing.
    if (c == color_) return;
    color_ = c;
    updateIcon();
    Q_EMIT colorChanged(c);
}

void ColorButton::updateIcon() { setIcon(swatchIcon(color_, iconSize())); }

}  // namespace kv::framework
