#pragma once
// The Processing operations of the image analysis pane: Filter, Clip, Mask,
// Stack Bands, NDVI, Colormap to RGB, Difference and Pan-sharpening on the
// pane's selected raster layers. Each runs off the interface thread under a
// progress dialog with Cancel, writes its results into the user's image
// analysis folder and adds each to the active map as a raster layer.
#include <QString>
#include <string>
#include <vector>

#include "engine/carto/IRasterLayer.h"
#include "platform/com/ComPtr.h"

class CKestrava3View;
class QWidget;

namespace kv::windows {

// Export opens the Export Raster dialog for the first layer, proposing a
// ".kvr" name in the results folder; the dialog writes the file and offers
// it to the map.
enum class ImageOperation { Filter, Clip, Mask, StackBands, Ndvi, ColormapToRgb, Difference, PanSharpen, Export };

// The options the settings sheet keeps, and the Filter list's choice.
struct ImageOperationOptions {
    int filterIndex = 0;
    int panSharpenMode = 2;   // 0 Brovey, 1 IHS, else Mean
    int stackBandMethod = 0;  // 0 nearest, 1 bilinear, 2 cubic, 3 majority, else nearest
    int redBand = 3;          // NDVI of one raster, bands from 1
    int infraredBand = 4;
    double weightR = 0.334;
    double weightG = 0.333;
    double weightB = 0.333;
    double weightI = 1.0;
};

// Runs op on layers (the selected items in list order) and returns the number
// of result layers added to the view's active map; the map is redrawn when
// any was added, else the user is told "No output result!" (unless the run was
// cancelled or refused with its own message). listLayerNames are the names of
// every layer in the pane's list: result names avoid them. The call returns
// when the run has ended; the interface stays responsive meanwhile (a modal
// progress dialog with Cancel). Clip and Mask cut with the selected polygon
// graphics of the map, else the selected features of visible polygon layers,
// else the visible extent.
int RunImageOperation(CKestrava3View* view, ImageOperation op,
                      const std::vector<kv::com::ComPtr<IRasterLayer>>& layers,
                      const std::vector<std::string>& listLayerNames, const ImageOperationOptions& options,
                      QWidget* parent = nullptr);

// The folder the results go into ("Image Analysis" in the user's data folder),
// created when missing.
QString ImageAnalysisResultFolder();

}  // namespace kv::windows
