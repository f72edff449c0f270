#pragma once
// The edit environment and the edit tasks of a map view, made by class
// identifier (registerEditTasks), and the few settings of their own that the
// view hands some of them.
#include <cstdint>

#include "engine/carto/IFeatureLayer.h"
#include "engine/editing/IEditTools.h"

// Modify Feature: the feature whose shape the sketch is (the view loaded
// it into the geometry editor). Without one the task takes the single
// selected feature of the layers being edited.
struct IModifyFeatureTask : IUnknown {
    static constexpr IID iid = kv::com::guid("{4B9E1F27-6C83-4D05-A2E7-1F8C3B5D9A64}");
    using Base = IUnknown;
    // None, or id below 0, forgets it.
    virtual void setModifiedFeature(IFeatureLayer* layer, int32_t id) = 0;
};

// Select Features by Polyline / by Polygon: how the features the sketch
// meets combine with what is selected: a combination code of
// IFeatureSelection::select (0 new selection, 1 select from it, 2 add, 3
// toggle) or kSketchSelectRemove. The view sets its interactive selection
// mode; 0 until then.
inline constexpr int32_t kSketchSelectRemove = 5;
struct ISketchSelectionTask : IUnknown {
    static constexpr IID iid = kv::com::guid("{D0C47A52-8E16-4F3B-9B21-7A5E6C8D3F90}");
    using Base = IUnknown;
    virtual int32_t selectionMethod() = 0;
    virtual void setSelectionMethod(int32_t method) = 0;
};

namespace kv::engine {

namespace clsid {
inline constexpr CLSID CreateNewFeatureTask = kv::com::guid("{C2D680ED-1A5E-4D92-850B-631590F15FF0}");
inline constexpr CLSID ModifyFeatureTask = kv::com::guid("{8DBBC18C-49A0-4B55-B9EF-964DB7EEAEF2}");
inline constexpr CLSID CutFeaturesTask = kv::com::guid("{D82A22C5-42C9-429A-A82A-CC4D155E78E8}");
inline constexpr CLSID SelectByPolylineTask = kv::com::guid("{8E3F5D5F-58B3-4263-87C7-3AABF4655EEC}");
inline constexpr CLSID SelectByPolygonTask = kv::com::guid("{CD599DEC-5756-46A5-9A2E-3BDBDD67FE69}");
inline constexpr CLSID ExtendTrimFeaturesTask = kv::com::guid("{6F853598-C477-4ACD-8F11-DB887B8F68A4}");
inline constexpr CLSID MirrorFeaturesTask = kv::com::guid("{2B9B7B02-4816-47B4-B3EE-F5316B31BB70}");
inline constexpr CLSID AutoCompletePolygonTask = kv::com::guid("{7DD6227A-1A5F-4B42-B67E-BDF6AB210D4D}");
inline constexpr CLSID ReshapeFeatureTask = kv::com::guid("{1EC1CDDB-4608-44AD-851F-30AE92BF448A}");
}  // namespace clsid

kv::com::ComPtr<IEditEnvironment> makeEditEnvironment();
kv::com::ComPtr<IEditTask> makeCreateNewFeatureTask();
kv::com::ComPtr<IEditTask> makeModifyFeatureTask();
kv::com::ComPtr<IEditTask> makeReshapeFeatureTask();
kv::com::ComPtr<IEditTask> makeCutFeaturesTask();
// Polygon false: by polyline.
kv::com::ComPtr<IEditTask> makeSelectByShapeTask(bool polygon);
kv::com::ComPtr<IEditTask> makeExtendTrimFeaturesTask();
kv::com::ComPtr<IEditTask> makeMirrorFeaturesTask();
kv::com::ComPtr<IEditTask> makeAutoCompletePolygonTask();

// Makes EditEnvironment and the nine task classes creatable by their
// identifiers (idempotent).
void registerEditTasks();

}  // namespace kv::engine
