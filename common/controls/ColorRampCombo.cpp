/*
 * Offers colour ramps as a list of small pictures with names. ramps_ and the combo entries run in
 * step, so an index means the same in both; entries must be added through addRamp to keep that
 * true.
 */
#include "common/controls/ColorRampCombo.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

using kv::engine::ColorRamp;

namespace {
// Red is in the low byte, and the top byte is ignored.
QColor qcolor(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
constexpr QSize kSwatch(112, 14);
}  // namespace

ColorRampCombo::ColorRampCombo(QWidget* parent, Kinds kinds) : QComboBox(parent)
{
    setIconSize(kSwatch);
    for (const ColorRamp& r : ColorRamp::presets()) {
        if (kinds == Kinds::Smooth && r.isPalette()) continue;
        if (kinds == Kinds::Palettes && !r.isPalette()) continue;
        addRamp(r);
    }
    // Connected after the filling, so the first entry becoming current does not emit rampChanged.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { Q_EMIT rampChanged(); });
}

ColorRamp ColorRampCombo::ramp() const { return rampAt(currentIndex()); }

ColorRamp ColorRampCombo::rampAt(int index) const
{
    // With nothing selected the index is -1, which gives a default ramp.
    return index >= 0 && size_t(index) < ramps_.size() ? ramps_[size_t(index)] : ColorRamp();
}

// The first ramp of that name wins; an unknown name leaves the selection alone.
bool ColorRampCombo::setRamp(const std::string& name)
{
    for (size_t i = 0; i < ramps_.size(); ++i)
        if (ramps_[i].name() == name) {
            setCurrentIndex(int(i));
            return true;
        }
    return false;
}

int ColorRampCombo::addRamp(const ColorRamp& ramp)
{
    QPixmap picture(kSwatch);
    picture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the picture is made into an icon.
        QPainter p(&picture);
        paintRamp(p, picture.rect(), ramp);
    }
    // Stored before addItem, which can change the current index and so make a listener call
    // ramp().
    ramps_.push_back(ramp);
    addItem(QIcon(picture), QString::fromStdString(ramp.name()));
    return count() - 1;
}

void ColorRampCombo::paintRamp(QPainter& painter, const QRect& rect, const ColorRamp& ramp)
{
    if (rect.width() <= 0 || ramp.isEmpty()) return;
    painter.save();
    if (ramp.isPalette()) {
        // A palette shows its colours side by side.
        const auto colours = ramp.colors(int(ramp.stops().size()));
        const int n = int(colours.size());
        for (int i = 0; i < n; ++i) {
            // Each strip starts where the last one ended, so rounding leaves no gaps: width 112 in
            // 5 colours gives edges at 0, 22, 44, 67, 89 and 112.
            const int x0 = rect.left() + rect.width() * i / n, x1 = rect.left() + rect.width() * (i + 1) / n;
            painter.fillRect(QRect(x0, rect.top(), x1 - x0, rect.height()), qcolor(colours[size_t(i)]));
        }
    } else {
        QLinearGradient g(rect.topLeft(), rect.topRight());
        for (const ColorRamp::Stop& s : ramp.stops()) g.setColorAt(s.position, qcolor(s.color));
        painter.fillRect(rect, g);
    }
    painter.setPen(QColor(96, 96, 96));
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}
