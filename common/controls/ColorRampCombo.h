#pragma once
// A drop-down list of colour ramps, each item painted as its ramp. The
// current ramp gives the colours of classes:
//   ColorRampCombo* ramps = new ColorRampCombo(parent);
//   std::vector<uint32_t> colours = ramps->ramp().colors(classCount);  // 0x00BBGGRR
#include <QComboBox>
#include <vector>

#include "engine/carto/ColorRamp.h"

class QPainter;

class ColorRampCombo : public QComboBox {
    Q_OBJECT
public:
    // Which presets the list offers at first.
    enum class Kinds { All,
                       Smooth,
                       Palettes };
    explicit ColorRampCombo(QWidget* parent = nullptr, Kinds kinds = Kinds::All);

    // The current ramp (empty when the list is).
    kv::engine::ColorRamp ramp() const;
    // Makes the ramp of that name current; false when the list has none.
    bool setRamp(const std::string& name);
    // Appends a ramp of the caller's own; its index.
    int addRamp(const kv::engine::ColorRamp& ramp);
    kv::engine::ColorRamp rampAt(int index) const;

    // Paints the ramp across rect, start on the left.
    static void paintRamp(QPainter& painter, const QRect& rect, const kv::engine::ColorRamp& ramp);

Q_SIGNALS:
    // The user or the program chose another ramp.
    void rampChanged();

private:
    std::vector<kv::engine::ColorRamp> ramps_;
};
