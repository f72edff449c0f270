#pragma once
// A layer drawn alone through the engine into a picture, to compare an
// imported layer with the same layer made by hand.
#include <QImage>
#include <QSize>

#include "engine/carto/IMapLayer.h"
#include "engine/geometry/WksTypes.h"

namespace kv::test {

QImage drawLegacyLayer(IMapLayer* layer, const WKSEnvelope& extent, QSize size);

}  // namespace kv::test
