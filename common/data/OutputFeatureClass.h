#pragma once
// New feature classes for the results of analysis tools, shape-type codes of
// existing data, and styles of the style gallery.
#include <QString>
#include <cstdint>

#include "engine/data/IFeature.h"
#include "engine/data/IFields.h"
#include "engine/geometry/ISpatialReference.h"
#include "platform/com/ComPtr.h"

// kind: 0 as the source, 1 point (multipoint with the flag), 2 line, 3 polygon.
// fields/sr none = the source's; codePage 0 = the source's, < 0 = the system's;
// zFlag 1 = with Z, 0 = with Z when the source has Z. None when it fails, with
// the reason in words in *reason for the caller's message.
kv::com::ComPtr<IFeatureClass> CreateOutputFeatureClass(bool multipoint, IFeatureClass* source, const QString& path,
                                                        int32_t kind, IFields* fields, ISpatialReference* sr,
                                                        int32_t codePage, int32_t zFlag, QString* reason = nullptr);
// The shapefile shape-type code of a layer's or class's data; flavour (when
// given) receives code / 10.
int32_t GetShapefileShapeType(IUnknown* layerOrClass, int32_t* flavour = nullptr);
kv::com::ComPtr<IUnknown> FindGalleryStyle(const QString& className, const QString& itemName);
