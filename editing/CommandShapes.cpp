#include "editing/CommandShapes.h"

#include "app/AppStrings.h"
#include "document/CKestrava3View.h"
#include "engine/geometry/Geometries.h"
#include "platform/framework/UiSeam.h"

using kv::com::ComPtr;

bool ReadFeatureShape(IFeature* feature, kv::engine::GeometryBuffer& out)
{
    out.clear();
    auto geometry = feature ? feature->geometry() : nullptr;
    if (!geometry || geometry->isEmpty()) return false;
    return kv::engine::geometryToBuffer(geometry.get(), out) && !out.isEmpty();
}

ComPtr<IGeometry> ShapeGeometry(const kv::engine::GeometryBuffer& shape, IGeometry* like)
{
    return kv::engine::makeGeometry(shape, like ? like->spatialReference().get() : nullptr);
}

void StoreFeatureShape(CKestrava3View* view, IFeature* feature, IGeometry* before, IGeometry* after)
{
    if (view) view->FireDirtyArea(before);
    feature->setGeometry(after);
    if (view) view->FireDirtyArea(after);
    if (auto edit = kv::com::query<IFeatureEdit>(feature)) edit->store();
    else
        feature->store();
}

void ShowCommandMessage(uint32_t stringId, CKestrava3View* view)
{
    kv::framework::UiSeam::messageBox(kv::app::LoadAppString(stringId), QString(), kv::framework::MB_OK, view);
}
