/*
 * Keeps copied features as three parallel lists, where one index names the same feature in each,
 * and four flags that sum up the layer kinds seen so far. Adding only sets flags and clearing
 * resets them together with the lists, so the compatibility answer needs no walk over the entries.
 */
#include "editing/FeatureCopyBuffer.h"

#include "common/layers/LayerFunctions.h"
#include "platform/com/ComError.h"

using kv::com::ComPtr;

void FeatureCopyBuffer::Add(IGeometry* geometry, IFeature* feature, IFeatureLayer* layer)
{
    geometries_.emplace_back(geometry);
    features_.emplace_back(feature);
    layers_.emplace_back(layer);
    // The low byte is the basic kind: a code of 257 masks to 1 and lands in the point case, where
    // the multipoint test follows. Without a layer the value is 0 and no flag is set.
    switch (layer ? layer->geometryKind() & 0xFF : 0) {
    case 1:
        hasPoints_ = true;
        if (IsMultiPointLayer(layer)) hasMultipoints_ = true;
        break;
    case 2: hasLines_ = true; break;
    case 3: hasPolygons_ = true; break;
    default: break;
    }
}

void FeatureCopyBuffer::Clear()
{
    geometries_.clear();
    features_.clear();
    layers_.clear();
    hasPoints_ = hasMultipoints_ = hasLines_ = hasPolygons_ = false;
}

void FeatureCopyBuffer::check(int32_t i) const
{
    if (i < 0 || i >= size()) throw kv::com::ComError(E_INVALIDARG, IGeometry::iid, "No copied feature at this index.");
}

ComPtr<IGeometry> FeatureCopyBuffer::GetGeometry(int32_t i) const
{
    check(i);
    return geometries_[static_cast<size_t>(i)];
}

ComPtr<IFeature> FeatureCopyBuffer::GetFeature(int32_t i) const
{
    check(i);
    return features_[static_cast<size_t>(i)];
}

ComPtr<IFeatureLayer> FeatureCopyBuffer::layerAt(int32_t i) const
{
    check(i);
    return layers_[static_cast<size_t>(i)];
}

bool FeatureCopyBuffer::IsCompatibleWith(int32_t targetKind) const
{
    switch (targetKind) {
    // A buffer with no flag set, such as an empty one, passes here and for no other kind.
    case 1 + 256: return !hasLines_ && !hasPolygons_;
    case 1: return hasPoints_ && !hasMultipoints_ && !hasLines_ && !hasPolygons_;
    case 2: return (hasLines_ || hasPolygons_) && !hasPoints_;
    case 3: return hasPolygons_ && !hasLines_ && !hasPoints_;
    default: return false;
    }
}
