#pragma once
// A raster layer on a GDAL dataset. Drawing reads the part in view at the
// screen's resolution (GDAL picks overviews), colours it through the renderer
// and resamples it onto the device by inverse mapping of each pixel, which
// also covers rotation and a display in another coordinate system.
#include <vector>

#include "engine/carto/CartoClassIds.h"
#include "engine/data/FieldInfos.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IRasterAdjustments.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/carto/ISurfaceLayer.h"
#include "engine/carto/LayerBase.h"
#include "engine/carto/LegendRows.h"
#include "engine/data/IFeature.h"
#include "engine/data/ITableSource.h"
#include "engine/display/IBackgroundDraw.h"
#include "engine/geometry/ICoordinateTransformer.h"
#include "engine/persist/StoredPaths.h"
#include "platform/com/ConnectionPoint.h"

class GDALDataset;
class GDALRasterBand;

namespace kv::engine {

class RasterDataset;

class RasterLayer : public RendererLegendGroup<LayerBase<CLSID_RasterLayer, IRasterLayer, IVovDataset, IBackgroundDraw,
                                                         ILegendGroup, IRendererLegend, ILayerSourceRepair,
                                                         ISurfaceLayer, IRasterAdjustment, IRasterResampling,
                                                         IFieldInfos, ITableSelection, IConnectionPointContainer>> {
public:
    RasterLayer();
    ~RasterLayer() override;

    void draw(int32_t phase, IDisplay* display, ICancelTracker* tracker) override;

    void open(const std::string& path) override;
    std::string path() override { return path_; }
    std::string dataSource() override { return path_; }
    int32_t bandCount() override;
    std::vector<RasterBandInfo> bandInfos() override { return bands_; }
    // Prepared for the raster's bands, so that it reads pixels as it draws them.
    kv::com::ComPtr<IRasterRenderer> renderer() override;
    void setRenderer(IRasterRenderer* renderer) override;
    kv::com::ComPtr<IUnknown> raster() override;
    // ILayerSourceRepair: another raster with the bands the renderer draws.
    void setDataSource(const std::string& path) override;

    // ISurfaceLayer: the first band as elevations.
    bool isSurface() override { return surface_; }
    void setSurface(bool surface) override;
    void surfaceAt(double x, double y, double* aspect, double* slope, double* elevation) override;

    // IRasterAdjustment: applied to the renderer's colours as the layer draws.
    int32_t brightness() override { return brightness_; }
    void setBrightness(int32_t value) override;
    int32_t contrast() override { return contrast_; }
    void setContrast(int32_t value) override;
    // IRasterResampling: how cells are read for the screen (none: nearest).
    kv::com::ComPtr<IUnknown> resampler() override { return resampler_; }
    void setResampler(IUnknown* resampler) override;

    // IFieldInfos: a raster has no fields of its own here; its map tips show
    // the pixel under the pointer as the renderer reads it.
    std::string displayField() override { return {}; }
    void setDisplayField(const std::string&) override {}
    bool mapTips() override { return fieldInfos_.mapTips; }
    void setMapTips(bool on) override
    {
        if (fieldInfos_.mapTips == on) return;
        fieldInfos_.mapTips = on;
        changed_ = true;
    }
    kv::com::ComPtr<IUnknown> fieldCollection() override { return {}; }
    kv::com::ComPtr<IFieldInfo> entry(int32_t) override { return {}; }
    kv::com::ComPtr<IFieldInfo> entryByName(const std::string&) override { return {}; }

    // ITableSelection: the cell values selected through the raster's attribute
    // table (its field "Value"); their cells draw in the selection colour.
    // Each change is told to the selection-event sinks, as a feature layer's.
    int32_t count() override { return int32_t(selectedValues_.size()); }
    void add(int32_t value) override;
    void clear() override;
    bool contains(int32_t value) override;
    void removeValue(int32_t value) override;

    // IConnectionPointContainer: _IFeatureSelectionEvents (selection changed).
    HRESULT EnumConnectionPoints(IUnknown** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    // IRendererLegend: the rows under the layer show the renderer's colours.
    kv::com::ComPtr<IUnknown> legendRenderer() override { return renderer_; }

protected:
    // A stretched raster shows its ramp; others their first colours side by side.
    bool paintSwatch(QPainter& painter, const QRectF& rect) override;
    LegendRows legendRows() override { return rasterLegendRows(renderer_.get(), bands_); }

public:
    kv::com::ComPtr<IEnvelope> extent(ISpatialReference* target) override;
    kv::com::ComPtr<ISpatialReference> workingSpatialReference() override { return sr_; }
    kv::com::ComPtr<ISpatialReference> spatialReference() override { return sr_; }
    void setSpatialReference(ISpatialReference* sr) override { sr_ = sr; }

    void Load(pugi::xml_node e) override;
    void Save(pugi::xml_node e) override;
    // IBackgroundDraw: a layer of its own over a reading copy of the raster.
    kv::com::ComPtr<IUnknown> drawCopy(IDisplayTransformation* view) override;

private:
    void close();
    // Opens the dataset and reads its georeference and bands; raises on failure.
    void openDataset(const std::string& path);
    void drawImage(IDisplay* display, ICancelTracker* tracker);
    // A colour per entry of a band's colour table (0xAARRGGBB entries).
    static kv::com::ComPtr<IRasterRenderer> colorTableRenderer(GDALRasterBand* band,
                                                               const std::vector<uint32_t>& palette);

    kv::com::ComPtr<RasterDataset> raster_;
    kv::com::ComPtr<kv::com::ConnectionPoint<_IFeatureSelectionEvents>> events_;
    // Held by raster_.
    GDALDataset* dataset_ = nullptr;
    std::string path_;
    // The path texts as the document stored them (see FeatureLayer).
    kv::persist::StoredDataPath storedPath_;
    double gt_[6] = {0, 1, 0, 0, 0, -1};
    double inv_[6] = {0, 1, 0, 0, 0, -1};
    kv::com::ComPtr<ISpatialReference> sr_;
    kv::com::ComPtr<IRasterRenderer> renderer_;

    std::vector<RasterBandInfo> bands_;
    bool surface_ = false;
    FieldInfoTable fieldInfos_;
    int32_t brightness_ = 0;
    int32_t contrast_ = 0;
    kv::com::ComPtr<IUnknown> resampler_;
    // A draw copy's transformer from its view's system into the raster's,
    // on systems of its own (set: the copy uses it, none meaning the same system).
    bool bound_ = false;
    // The selected cell values, ascending.
    std::vector<int32_t> selectedValues_;
    kv::com::ComPtr<ICoordinateTransformer> viewToRaster_;
};

}  // namespace kv::engine
