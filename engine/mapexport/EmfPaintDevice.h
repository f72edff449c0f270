#pragma once
// A painter's device whose drawing becomes an enhanced metafile of vectors
// on an output device: width x height pixels at dpi.
#include <QIODevice>
#include <QPaintDevice>
#include <memory>

#include "engine/mapexport/EmfPaintEngine.h"
#include "engine/mapexport/MetafileWriter.h"

namespace kv::engine {

class EmfPaintDevice : public QPaintDevice {
public:
    EmfPaintDevice(QIODevice& out, int width, int height, int dpi);
    ~EmfPaintDevice() override;

    QPaintEngine* paintEngine() const override;
    // False when the output refused a record; the metafile is then incomplete.
    bool ok() const { return engine_->ok(); }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    int width_;
    int height_;
    int dpi_;
    MetafileWriter writer_;
    std::unique_ptr<EmfPaintEngine> engine_;
};

}  // namespace kv::engine
