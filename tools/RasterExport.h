#pragma once
// The raster export: the cells of a raster inside an extent, at a cell size,
// written strip by strip into a new raster file through the writer its ending
// names, as the cells' own values or as the colours the layer draws them in;
// then the coordinate system's ".prj" side file and a world file. The output
// appears complete or not at all: a failure or a Cancel leaves no file behind
// (and an older file of that name as it was). Runs on any thread.
#include <functional>
#include <string>
#include <vector>

#include "engine/carto/IRasterLayer.h"
#include "platform/com/ComPtr.h"

namespace kv::tools {

struct RasterExportRequest {
    std::string source;  // the raster file
    std::string output;
    // The output grid: its upper left corner, its cell size (positive) and size in cells.
    double left = 0, top = 0;
    double cellWidth = 0, cellHeight = 0;
    int columns = 0, rows = 0;
    // The map's coordinate system (well-known text); "" keeps the raster's.
    // A raster in another system is projected into it.
    std::string mapWkt;
    // The colours as drawn (one grey band, or three when forceRgb or the
    // raster has three bands or more) instead of the values.
    bool displayed = false;
    bool forceRgb = false;
    // For the colours: a renderer of this export's own (it is prepared for
    // the raster and used off the interface thread), and the layer's
    // brightness and contrast.
    kv::com::ComPtr<IRasterRenderer> renderer;
    int brightness = 0, contrast = 0;
    // What the layer already knows of the raster's bands (statistics and the
    // like), for the renderer; empty: learnt from the raster (computing
    // statistics it lacks, a pass over every cell).
    std::vector<RasterBandInfo> bands;
};

struct RasterExportResult {
    bool ok = false;
    bool cancelled = false;
    std::string error;  // in words, naming the file, when neither ok nor cancelled
    // How the rows went: the writer's way and the strip plan used.
    bool bandSequential = false;
    int rowsPerStrip = 0;
    bool spooled = false;  // the colours went through a temporary file
};

// Called now and then with the share done (0 to 1); false asks to stop.
using RasterExportProgress = std::function<bool(double done)>;

RasterExportResult RunRasterExport(const RasterExportRequest& request, const RasterExportProgress& progress = {});

// The refusal of the request's output before any work ("" when it may be
// written): the ending names no writer, or the writer cannot hold the cells.
std::string RasterExportRefusal(const RasterExportRequest& request);

}  // namespace kv::tools
