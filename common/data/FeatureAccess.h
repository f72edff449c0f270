#pragma once
// Reaching rows: cursors that honour a layer's definition query, feature
// counts, selection filters and opening table files.
#include <QString>
#include <cstdint>
#include <string>

#include "engine/data/IFeature.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/data/ISelectionSet.h"
#include "engine/data/ITableSource.h"
#include "platform/com/ComPtr.h"

// subFields: the fields to read ("[NAME]" for one), empty for what the filter says.
kv::com::ComPtr<IFeatureCursor> OpenFeatureCursor(IFeatureClass* featureClass, IFeatureFilter* filter,
                                                  IUnknown* layer, const std::string& subFields = {});
// -1 when no cursor could be opened.
int32_t CountFeatures(IUnknown* layer, IFeatureClass* featureClass, IFeatureFilter* filter);
// The same with the layer's definition query given (where), for a reader on
// another thread that took it from the layer beforehand.
int32_t CountFeaturesWhere(IFeatureClass* featureClass, IFeatureFilter* filter, const std::string& where);
kv::com::ComPtr<IFeatureFilter> GetSelectionFilter(IFeatureSelection* selection);
kv::com::ComPtr<IFeatureFilter> MakeIdFilterFromRows(ISelectionSet* idSet);
// The envelope enclosing the shapes of the layer's features that pass the
// filter, in the layer's coordinate system (which it carries); none when no
// such feature has a shape. GetLayerSelectionEnvelope: of the selected ones.
kv::com::ComPtr<IEnvelope> GetFilteredEnvelope(IFeatureLayer* layer, IFeatureFilter* filter);
kv::com::ComPtr<IEnvelope> GetLayerSelectionEnvelope(IFeatureLayer* layer);
// None when no opener takes the file; when one failed to read it, its reason
// is kept for the caller (kv::com::takeErrorInfo).
kv::com::ComPtr<ITableSource> OpenTableFile(const QString& path);
