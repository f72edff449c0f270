#pragma once
// Output files that tools propose next to the data they read, and the save
// dialog for output feature files (".kvg" or ".shp").
#include <QString>

#include "platform/com/Unknown.h"

namespace kv::files {

// The proposed output path from what a layer tells: the folder of its data
// source (up to the last separator; the user's home folder when that gives
// nothing) and its name ("tmp" without a layer; "\" and "/" inside the name
// become "_", leading ones are dropped). The result is made unique with
// MakeUniqueFileName(path, suffix, 1).
QString defaultOutputPath(bool hasLayer, const QString& dataSourcePath, const QString& layerName,
                          const QString& extension, const QString& suffix);

// The path chosen in the output-feature-file dialog, which opens showing the
// proposed path's type; its ending follows the chosen type; empty when the
// user cancelled.
// withDatabase: the database format that holds feature classes (GeoPackage)
// and comma-separated files are offered as well (Export Features).
QString askOutputFeatureFile(const QString& proposedPath, bool withDatabase = false);

}  // namespace kv::files

// The proposed output path of a tool for a layer (none: "tmp" in the home
// folder): beside the layer's data, named after the layer, made unique with
// the suffix and numbers from 2 (MakeUniqueFileName with start number 1).
QString MakeDefaultOutputPath(IUnknown* layer, const QString& extension, const QString& suffix);

// The path that the user chose in the save dialog for an output feature file
// (KVG or shapefile), or an empty text when the dialog was cancelled.
QString AskOutputFeatureFile(const QString& proposedPath);
// The same, working on its own copy of the path.
QString AskOutputFeatureFileFor(QString proposedPath);
// The same with a feature class in a GeoPackage database offered as well
// (Export Features: in place of a personal database, which has no writer).
QString AskOutputFeatureFileOrDatabase(const QString& proposedPath);
