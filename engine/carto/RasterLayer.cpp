/*
 * Opens a raster through GDAL, keeps its georeference, band statistics and renderer, and draws it
 * into any view, reprojecting where the systems differ. The path runs from open through
 * openDataset, which fills the state that extent, renderer and drawImage read. Drawing works
 * backwards: drawImage reads a window of cells, colours it, then looks up a cell for each device
 * pixel. drawCopy makes a separate layer already bound to one view, for drawing on another thread.
 * A source that cannot be opened leaves the layer in place with its error recorded, so Load and
 * Save still work on it.
 */
#include "engine/carto/RasterLayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gdal_priv.h>
#include <QImage>
#include <QLinearGradient>

#include "engine/carto/FeatureDrawer.h"
#include "engine/carto/LayerList.h"
#include "engine/carto/LayerSource.h"
#include "engine/carto/RasterDisplayFilter.h"
#include "engine/carto/RasterRenderers.h"
#include "engine/carto/SymbolBase.h"
#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/formats/raster/RasterDataset.h"
#include "engine/formats/raster/RasterSurface.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/SpatialReferences.h"
#include "engine/persist/StoredPaths.h"
#include "platform/com/ComError.h"

namespace kv::engine {

namespace {
// Cells of a selected value: opaque cyan (premultiplied ARGB), as selected features draw.
constexpr uint32_t kRasterSelectedCellColour = 0xFF00FFFFu;
}  // namespace

RasterLayer::RasterLayer() : events_(kv::com::make<kv::com::ConnectionPoint<_IFeatureSelectionEvents>>()) {}
RasterLayer::~RasterLayer()
{
    close();
    events_->clear();
}

// dataset_ is a plain pointer obtained from raster_, so the two are dropped together and dataset_
// must not be used after raster_ goes.
void RasterLayer::close()
{
    dataset_ = nullptr;
    raster_ = nullptr;
}

int32_t RasterLayer::bandCount() { return dataset_ ? dataset_->GetRasterCount() : 0; }

kv::com::ComPtr<IUnknown> RasterLayer::raster()
{
    return raster_ ? kv::com::ComPtr<IUnknown>(static_cast<IRasterDataset*>(raster_.get())) : nullptr;
}

// The old raster is let go first, so a failure leaves the layer with the new path, no dataset and
// the error recorded, and the caller gets the exception as well. bands_ must be emptied here
// because openDataset appends to it.
void RasterLayer::open(const std::string& path)
{
    ensureGdal();
    close();
    path_ = path;
    storedPath_.clear();
    bands_.clear();
    try {
        openLayerSource(path, IRasterLayer::iid, [&] { openDataset(path); });
    } catch (const kv::com::ComError& e) {
        setError(e);
        throw;
    }
}

// Keeps selectedValues_ sorted and free of duplicates, which the binary searches in contains and
// drawImage rely on. Adding 5 to {2, 7} gives {2, 5, 7}; adding 7 again changes nothing and fires
// no event.
void RasterLayer::add(int32_t value)
{
    auto at = std::lower_bound(selectedValues_.begin(), selectedValues_.end(), value);
    if (at != selectedValues_.end() && *at == value) return;
    selectedValues_.insert(at, value);
    fireDispatch(*events_, kDispIdSelectionChanged, nullptr);
}

void RasterLayer::clear()
{
    if (selectedValues_.empty()) return;
    selectedValues_.clear();
    fireDispatch(*events_, kDispIdSelectionChanged, nullptr);
}

void RasterLayer::removeValue(int32_t value)
{
    // Erasing keeps the order of the rest, and listeners hear of it only when a value was really
    // removed.
    if (std::erase(selectedValues_, value) > 0) fireDispatch(*events_, kDispIdSelectionChanged, nullptr);
}

HRESULT RasterLayer::EnumConnectionPoints(IUnknown** ppEnum)
{
    if (ppEnum) *ppEnum = nullptr;
    return E_NOTIMPL;
}

HRESULT RasterLayer::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP)
{
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    if (riid != _IFeatureSelectionEvents::iid) return CONNECT_E_NOCONNECTION;
    *ppCP = static_cast<IConnectionPoint*>(events_.copy());
    return S_OK;
}

bool RasterLayer::contains(int32_t value)
{
    return std::binary_search(selectedValues_.begin(), selectedValues_.end(), value);
}

// Builds a layer with its own reading copy of the raster and its own renderer, resampler and
// filter, so that drawing it does not touch those of this layer. Returns none when there is no
// open raster, renderer or view, or when the raster or renderer cannot be copied.
kv::com::ComPtr<IUnknown> RasterLayer::drawCopy(IDisplayTransformation* view)
{
    if (!raster_ || !renderer_ || !view) return {};
    auto copied = raster_->readingCopy();
    auto* raster = dynamic_cast<RasterDataset*>(copied.query<IRasterDataset>().get());
    auto renderer = cartoxml::copyAs<IRasterRenderer>(renderer_.get());
    if (!raster || !renderer) return {};
    auto copy = kv::com::make<RasterLayer>();
    copy->takeCommon(*this);
    copy->raster_ = raster;
    copy->dataset_ = raster->dataset();
    copy->path_ = path_;
    std::copy(std::begin(gt_), std::end(gt_), copy->gt_);
    std::copy(std::begin(inv_), std::end(inv_), copy->inv_);
    copy->bands_ = bands_;
    copy->renderer_ = renderer;
    copy->sr_ = raster->spatialReference();
    // Tells drawImage to use viewToRaster_ as prepared here and not to ask the display for its
    // spatial reference.
    copy->bound_ = true;
    copy->brightness_ = brightness_;
    copy->contrast_ = contrast_;
    copy->selectedValues_ = selectedValues_;
    // A resampler is nothing but its kind, so a new object of the same kind serves as the copy.
    copy->resampler_ = MakeResampler(ResamplingKind(resampler_.get()));
    // The copy draws on another thread: a filter of its own.
    if (filter_) copy->filter_ = cartoxml::copyAs<IUnknown>(filter_.get());
    auto dsr = view->spatialReference();
    // When the systems are the same or one is unknown, viewToRaster_ stays null and drawImage uses
    // the view's coordinates unchanged. Otherwise both references are built afresh from their
    // text, so the transformer holds none of the view's or this layer's objects.
    if (dsr && sr_ && !dsr->isSame(sr_.get())) {
        copy->viewToRaster_ = makeCoordinateTransformer();
        copy->viewToRaster_->setSource(spatialReferenceFromText(dsr->wkt()).get());
        copy->viewToRaster_->setTarget(spatialReferenceFromText(sr_->wkt()).get());
    }
    return kv::com::ComPtr<IUnknown>(static_cast<IMapLayer*>(copy.get()));
}

// Fills the state of the layer from the file: transform and inverse, spatial reference, band
// information, and a name and renderer where none suitable is there. Expects bands_ to be empty,
// as open leaves it.
void RasterLayer::openDataset(const std::string& path)
{
    raster_ = openRasterDataset(path);
    GDALDataset* ds = dataset_ = raster_->dataset();
    clearError();
    if (ds->GetGeoTransform(gt_) != CE_None) {
        // No georeference: pixel space with y up.
        const double g[6] = {0, 1, 0, static_cast<double>(ds->GetRasterYSize()), 0, -1};
        // For 100 rows, the top left corner lies at (0, 100) and the bottom edge at y = 0, so the
        // picture stands upright on a map whose y grows upwards.
        std::copy(g, g + 6, gt_);
    }
    // drawImage needs the inverse to get from map coordinates to cells; a transform that collapses
    // the raster to a line or point has none.
    if (!GDALInvGeoTransform(gt_, inv_)) {
        close();
        throw kv::com::ComError(E_FAIL, IRasterLayer::iid, "the georeference is degenerate");
    }
    sr_ = nullptr;
    if (const OGRSpatialReference* srs = ds->GetSpatialRef()) {
        OGRSpatialReference copy(*srs);
        // The code passes x before y throughout. Without this, GDAL may follow the authority's
        // axis order, which puts latitude first for systems such as EPSG:4326.
        copy.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        sr_ = makeSpatialReference(copy);
    }
    for (int b = 1; b <= ds->GetRasterCount(); ++b) {
        GDALRasterBand* band = ds->GetRasterBand(b);
        RasterBandInfo info;
        double mn = 0, mx = 0, mean = 0, sd = 0;
        // Approximate statistics are accepted, and computed if the file has none. On failure the
        // band keeps the defaults of RasterBandInfo and the layer still opens.
        if (band->GetStatistics(TRUE, TRUE, &mn, &mx, &mean, &sd) == CE_None) {
            info.minimum = mn;
            info.maximum = mx;
            info.mean = mean;
            info.stdDev = sd;
        }
        int has = 0;
        const double nd = band->GetNoDataValue(&has);
        info.hasNoData = has != 0;
        info.noData = nd;
        if (const GDALColorTable* table = band->GetColorTable())
            for (int i = 0; i < table->GetColorEntryCount(); ++i) {
                const GDALColorEntry* c = table->GetColorEntry(i);
                // Packs red, green, blue and alpha as 0xAARRGGBB: the entry (255, 128, 0, 255)
                // becomes 0xFFFF8000. The position in the palette is the cell value.
                info.palette.push_back(uint32_t(c->c4 & 0xFF) << 24 | uint32_t(c->c1 & 0xFF) << 16 |
                                       uint32_t(c->c2 & 0xFF) << 8 | uint32_t(c->c3 & 0xFF));
            }
        // Band b lands at index b - 1, which drawImage counts on.
        bands_.push_back(info);
    }
    // Only a nameless layer is named after its file (dem.tif gives dem), so a name already set
    // survives a new data source.
    if (name_.empty()) name_ = std::string(CPLGetBasename(path.c_str()));
    // A renderer that was loaded or set earlier is kept unless it wants more channels than there
    // are bands. The default is RGB for three bands or more, the colour table when the first band
    // has one, and a stretch otherwise.
    if (!renderer_ || renderer_->channelCount() > bandCount()) {
        if (bandCount() >= 3) {
            auto r = kv::com::make<RasterRGBRenderer>();
            renderer_ = kv::com::ComPtr<IRasterRenderer>(static_cast<IRasterRenderer*>(r.get()));
        } else if (!bands_.empty() && !bands_[0].palette.empty()) {
            renderer_ = colorTableRenderer(ds->GetRasterBand(1), bands_[0].palette);
        } else {
            auto r = kv::com::make<RasterStretchRenderer>();
            renderer_ = kv::com::ComPtr<IRasterRenderer>(static_cast<IRasterRenderer*>(r.get()));
        }
    }
}

// Moves the layer to another file only after a trial opening has shown that the file can be read
// and has every band the renderer draws. A refusal therefore leaves the present source untouched.
// The trial dataset is released at the end of its block, before open reads the file again.
void RasterLayer::setDataSource(const std::string& path)
{
    {
        kv::com::ComPtr<RasterDataset> probe;
        openLayerSource(path, ILayerSourceRepair::iid, [&] { probe = openRasterDataset(path); });
        const int bands = probe->dataset()->GetRasterCount();
        for (int32_t c = 0; renderer_ && c < renderer_->channelCount(); ++c)
            if (renderer_->band(c) > bands)
                throw kv::com::ComError(E_INVALIDARG, ILayerSourceRepair::iid,
                                        "\"" + dataSourceName(path) + "\" has " + std::to_string(bands) +
                                            " band(s); the layer \"" + title() + "\" draws band " +
                                            std::to_string(renderer_->band(c)) + ".");
    }
    open(path);
    changed_ = true;
}

kv::com::ComPtr<IRasterRenderer> RasterLayer::colorTableRenderer(GDALRasterBand* band, const std::vector<uint32_t>& palette)
{
    // The legend lists the entries the cells use, when a histogram of the
    // band (approximate, from overviews where there are some) tells which.
    const int n = static_cast<int>(palette.size());
    std::vector<GUIntBig> counts(palette.size(), 0);
    // Limits of -0.5 and n - 0.5 with n buckets centre each bucket on a whole number: bucket 5
    // holds 4.5 to 5.5, that is palette entry 5.
    const bool counted = band->GetHistogram(-0.5, n - 0.5, n, counts.data(), FALSE, TRUE, GDALDummyProgress,
                                            nullptr) == CE_None;
    // If the histogram fails or counts nothing, usage is unknown and every entry that is not
    // transparent is listed.
    const bool anyCounted = counted && std::any_of(counts.begin(), counts.end(), [](GUIntBig c) { return c > 0; });
    auto r = kv::com::make<RasterValueRenderer>();
    for (int i = 0; i < n; ++i) {
        const uint32_t argb = palette[static_cast<size_t>(i)];
        // Transparent entries and unused ones stay out: their cells are not drawn.
        if ((argb >> 24) == 0 || (anyCounted && counts[static_cast<size_t>(i)] == 0)) continue;
        // Swaps red and blue, since the renderer's colours hold red in the low byte: 0xFFFF8000
        // becomes 0x000080FF.
        r->addValue(i, (argb >> 16 & 0xFF) | (argb & 0xFF00) | (argb & 0xFF) << 16);
    }
    r->setDefaultColor(kNoColor);
    return kv::com::ComPtr<IRasterRenderer>(static_cast<IRasterRenderer*>(r.get()));
}

kv::com::ComPtr<IRasterRenderer> RasterLayer::renderer()
{
    // Hands the renderer the band information first, so that callers get it fitted to this raster.
    // Without bands it is returned as it is.
    if (renderer_ && !bands_.empty()) renderer_->prepare(bands_);
    return renderer_;
}

void RasterLayer::setBrightness(int32_t value)
{
    if (value < -100 || value > 100)
        throw kv::com::ComError(E_INVALIDARG, IRasterAdjustment::iid, "The brightness is -100 to 100, not " + std::to_string(value) + ".");
    // Setting the same value again does not mark the layer as changed.
    if (brightness_ == value) return;
    brightness_ = value;
    changed_ = true;
}

void RasterLayer::setContrast(int32_t value)
{
    if (value < -100 || value > 100)
        throw kv::com::ComError(E_INVALIDARG, IRasterAdjustment::iid, "The contrast is -100 to 100, not " + std::to_string(value) + ".");
    if (contrast_ == value) return;
    contrast_ = value;
    changed_ = true;
}

// Null is accepted and means nearest neighbour, which is how ResamplingKind reads it.
void RasterLayer::setResampler(IUnknown* resampler)
{
    resampler_ = resampler;
    changed_ = true;
}

void RasterLayer::setSurface(bool surface)
{
    if (surface_ == surface) return;
    surface_ = surface;
    changed_ = true;
}

void RasterLayer::surfaceAt(double x, double y, double* aspect, double* slope, double* elevation)
{
    if (!aspect || !slope || !elevation) throw kv::com::ComError(E_POINTER, ISurfaceLayer::iid, "No place for the values.");
    SurfaceSample s;
    // Without an open raster the results are the defaults of SurfaceSample, not an error.
    if (raster_) s = kv::engine::surfaceAt(static_cast<IRasterDataset*>(raster_.get()), x, y);
    *aspect = s.aspect;
    *slope = s.slope;
    *elevation = s.elevation;
}

void RasterLayer::setRenderer(IRasterRenderer* r)
{
    if (!r) throw kv::com::ComError(E_POINTER, IRasterLayer::iid, "A raster layer needs a renderer.");
    // The bands can be checked only against an open raster. A layer without one takes any
    // renderer; openDataset then compares the channel count, and drawImage checks each band number
    // again.
    if (dataset_) {
        for (int32_t c = 0; c < r->channelCount(); ++c)
            if (r->band(c) > bandCount())
                throw kv::com::ComError(E_INVALIDARG, IRasterLayer::iid,
                                        r->channelCount() == 3 ? "An RGB renderer needs three bands."
                                                               : "The renderer names a band the raster lacks.");
    }
    renderer_ = r;
    changed_ = true;
}

kv::com::ComPtr<IEnvelope> RasterLayer::extent(ISpatialReference* target)
{
    if (!dataset_) return {};
    const double w = dataset_->GetRasterXSize(), h = dataset_->GetRasterYSize();
    // The four corners, from x = gt[0] + column * gt[1] + row * gt[2] and likewise for y. All four
    // are needed because a rotated raster may have its extremes at any of them. With {500, 10, 0,
    // 900, 0, -10} and 20 by 30 cells, x runs from 500 to 700 and y from 600 to 900.
    double xy[8] = {gt_[0], gt_[3], gt_[0] + w * gt_[1], gt_[3] + w * gt_[4], gt_[0] + h * gt_[2],
                    gt_[3] + h * gt_[5], gt_[0] + w * gt_[1] + h * gt_[2], gt_[3] + w * gt_[4] + h * gt_[5]};
    // A raster without a spatial reference is not transformed: its coordinates are taken to be in
    // the target's system already.
    if (target && sr_ && !sr_->isSame(target)) {
        auto t = makeCoordinateTransformer();
        t->setSource(sr_.get());
        t->setTarget(target);
        if (t->transform(4, xy) != 0) return {};
    }
    double minx = xy[0], maxx = xy[0], miny = xy[1], maxy = xy[1];
    for (int i = 1; i < 4; ++i) {
        minx = std::min(minx, xy[2 * i]);
        maxx = std::max(maxx, xy[2 * i]);
        miny = std::min(miny, xy[2 * i + 1]);
        maxy = std::max(maxy, xy[2 * i + 1]);
    }
    return makeEnvelope(minx, miny, maxx, maxy, target ? target : sr_.get());
}

void RasterLayer::draw(int32_t phase, IDisplay* display, ICancelTracker* tracker)
{
    // At a transparency of 100 nothing would show, so the reading is spared as well.
    if (!(phase & kDrawPhaseGeography) || !dataset_ || !renderer_ || !drawsOn(display) || transparency_ >= 100) return;
    // A ComError ends here as a message on this layer and does not reach the caller.
    try {
        drawImage(display, tracker);
    } catch (const kv::com::ComError& e) {
        drawFailed("Layer \"" + title() + "\" could not be drawn: " + e.text());
    }
}

// Draws in four steps: find the cells the view covers, read them into a buffer of bw by bh for
// each channel, colour the buffer, and fill an image of the frame by mapping each device pixel
// back to a cell. Going from pixel to cell leaves no gaps under rotation or reprojection.
void RasterLayer::drawImage(IDisplay* display, ICancelTracker* tracker)
{
    auto dt = display->transformation();
    const QRect frame = dt->deviceFrame();
    const int W = frame.width(), H = frame.height();
    if (W <= 0 || H <= 0) return;
    const QTransform toMap = dt->mapToDeviceTransform().inverted();
    // From the display's system into the raster's.
    kv::com::ComPtr<ICoordinateTransformer> t = viewToRaster_;
    auto dsr = bound_ ? nullptr : dt->spatialReference();
    if (dsr && sr_ && !dsr->isSame(sr_.get())) {
        t = makeCoordinateTransformer();
        t->setSource(dsr.get());
        t->setTarget(sr_.get());
    }
    const int RX = dataset_->GetRasterXSize(), RY = dataset_->GetRasterYSize();
    // Raster pixel window of the view, from samples along the frame's edges.
    double px0 = 1e300, py0 = 1e300, px1 = -1e300, py1 = -1e300;
    {
        std::vector<double> xy;
        // Seventeen steps along each of the four edges give 68 points. Corners alone would not do,
        // because a straight edge of the view can become a curve in the raster's system and bulge
        // past them.
        for (int i = 0; i <= 16; ++i) {
            const double fx = frame.left() + W * i / 16.0, fy = frame.top() + H * i / 16.0;
            for (QPointF d : {QPointF(fx, frame.top()), QPointF(fx, frame.top() + H), QPointF(frame.left(), fy),
                              QPointF(frame.left() + W, fy)}) {
                const QPointF m = toMap.map(d);
                xy.push_back(m.x());
                xy.push_back(m.y());
            }
        }
        const int n = static_cast<int>(xy.size() / 2);
        if (t && t->transform(n, xy.data()) != 0) return;
        for (int i = 0; i < n; ++i) {
            // Points that have no place in the raster's system must not spoil the minimum and
            // maximum.
            if (!std::isfinite(xy[2 * i]) || !std::isfinite(xy[2 * i + 1])) continue;
            const double px = inv_[0] + inv_[1] * xy[2 * i] + inv_[2] * xy[2 * i + 1];
            const double py = inv_[3] + inv_[4] * xy[2 * i] + inv_[5] * xy[2 * i + 1];
            px0 = std::min(px0, px);
            px1 = std::max(px1, px);
            py0 = std::min(py0, py);
            py1 = std::max(py1, py);
        }
    }
    // One cell is added on each side, then the window is cut to the raster: px0 = 12.4 gives 11,
    // and px1 = 80.2 gives 82, or 50 in a raster 50 cells wide. A view beside the raster ends with
    // an empty window and draws nothing.
    const int x0 = std::clamp(static_cast<int>(std::floor(px0)) - 1, 0, RX);
    const int y0 = std::clamp(static_cast<int>(std::floor(py0)) - 1, 0, RY);
    const int x1 = std::clamp(static_cast<int>(std::ceil(px1)) + 1, 0, RX);
    const int y1 = std::clamp(static_cast<int>(std::ceil(py1)) + 1, 0, RY);
    const int ww = x1 - x0, wh = y1 - y0;
    if (ww <= 0 || wh <= 0) return;
    // Nearest neighbour reads at most the screen's resolution (GDAL uses
    // overviews for it) and repeats cells when zoomed in. The other methods
    // read at the screen's resolution of the window, so that GDAL resamples
    // the cells both ways with the method.
    int bw = std::min(ww, W), bh = std::min(wh, H);
    GDALRIOResampleAlg method = GRIORA_NearestNeighbour;
    switch (ResamplingKind(resampler_.get())) {
    case kResampleBilinear: method = GRIORA_Bilinear; break;
    case kResampleCubic: method = GRIORA_Cubic; break;
    case kResampleMajority: method = GRIORA_Mode; break;
    default: break;
    }
    if (method != GRIORA_NearestNeighbour) {
        // Pixels per cell: 800 pixels over cells 10 to 210 make 4. The window with its margin is
        // 202 cells wide, so the buffer gets 808 columns. The upper limit of twice the frame
        // bounds the memory, and 1e-9 guards the division for a view of no width.
        const double perCellX = W / std::max(1e-9, px1 - px0), perCellY = H / std::max(1e-9, py1 - py0);
        bw = std::clamp(static_cast<int>(std::ceil(ww * perCellX)), 1, 2 * W);
        bh = std::clamp(static_cast<int>(std::ceil(wh * perCellY)), 1, 2 * H);
    }
    const int channels = renderer_->channelCount();
    std::vector<std::vector<double>> data(static_cast<size_t>(channels));
    std::vector<const double*> ptrs;
    // One mask serves all channels: a cell without data in any of them is invalid for the whole
    // pixel.
    std::vector<uint8_t> valid(static_cast<size_t>(bw) * bh, 1);
    for (int c = 0; c < channels; ++c) {
        const int b = renderer_->band(c);
        // Needed even after the check in openDataset, which compares the number of channels and
        // not the band numbers.
        if (b < 1 || b > bandCount())
            throw kv::com::ComError(E_INVALIDARG, IRasterLayer::iid, "The renderer names a band the raster lacks.");
        data[c].resize(static_cast<size_t>(bw) * bh);
        GDALRasterIOExtraArg extra;
        INIT_RASTERIO_EXTRA_ARG(extra);
        extra.eResampleAlg = method;
        GDALRasterBand* band = dataset_->GetRasterBand(b);
        // GDAL scales the window of ww by wh cells to bw by bh values with the chosen method. The
        // two zeros ask for tightly packed rows, which the index by * bw + bx below relies on.
        if (band->RasterIO(GF_Read, x0, y0, ww, wh, data[c].data(), bw, bh, GDT_Float64, 0, 0, &extra) != CE_None)
            throw kv::com::ComError(E_FAIL, IRasterLayer::iid, lastGdalError("Reading the raster failed."));
        const RasterBandInfo& info = bands_[b - 1];
        if (info.hasNoData)
            for (size_t i = 0; i < data[c].size(); ++i)
                if (data[c][i] == info.noData || std::isnan(data[c][i])) valid[i] = 0;
        ptrs.push_back(data[c].data());
    }
    renderer_->prepare(bands_);
    std::vector<uint32_t> colours(static_cast<size_t>(bw) * bh);
    renderer_->colorize(ptrs.data(), valid.data(), bw * bh, colours.data());
    // Runs after colouring and before the selection, so the selection colour is not altered by
    // brightness or contrast.
    if (brightness_ != 0 || contrast_ != 0) ApplyAdjustment(AdjustmentTable(brightness_, contrast_), colours.data(), colours.size());
    // Cells of a selected value (the first channel's band) show the selection colour.
    if (!selectedValues_.empty() && !ptrs.empty())
        for (size_t i = 0; i < colours.size(); ++i) {
            const double v = ptrs[0][i];
            // Only whole numbers can match, so 7.5 does not count as 7. The limits come before the
            // cast because converting a double outside int32_t is undefined; NaN fails them too.
            if (valid[i] && v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max() && v == std::floor(v) &&
                std::binary_search(selectedValues_.begin(), selectedValues_.end(), int32_t(v)))
                colours[i] = kRasterSelectedCellColour;
        }

    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    // Pixels that are skipped below stay transparent and let the layers underneath show.
    img.fill(Qt::transparent);
    // Buffer columns and rows per cell. With 808 columns for 202 cells from x0 = 9, sx is 4, and
    // px = 15.3 falls in column int(6.3 * 4) = 25.
    const double sx = static_cast<double>(bw) / ww, sy = static_cast<double>(bh) / wh;
    std::vector<double> row(static_cast<size_t>(W) * 2);
    for (int y = 0; y < H; ++y) {
        // Asked once in 64 rows to keep the cost low. A stopped drawing returns before the painter
        // is touched, so no half picture appears.
        if ((y & 63) == 0 && tracker && !tracker->continueDrawing()) return;
        for (int x = 0; x < W; ++x) {
            // The added 0.5 samples the middle of the pixel and not its corner.
            const QPointF m = toMap.map(QPointF(frame.left() + x + 0.5, frame.top() + y + 0.5));
            row[2 * x] = m.x();
            row[2 * x + 1] = m.y();
        }
        // A row that cannot be transformed is left transparent, and the rest of the picture is
        // still drawn.
        if (t && t->transform(W, row.data()) != 0) continue;
        uint32_t* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < W; ++x) {
            const double mx = row[2 * x], my = row[2 * x + 1];
            const double px = inv_[0] + inv_[1] * mx + inv_[2] * my;
            const double py = inv_[3] + inv_[4] * mx + inv_[5] * my;
            // Written as a negation so that NaN coordinates are skipped too. The window test also
            // keeps the offsets below from being negative.
            if (!(px >= x0 && px < x1 && py >= y0 && py < y1)) continue;
            // The min catches a product that rounds up to bw at the right edge.
            const int bx = std::min(bw - 1, static_cast<int>((px - x0) * sx));
            const int by = std::min(bh - 1, static_cast<int>((py - y0) * sy));
            line[x] = colours[static_cast<size_t>(by) * bw + bx];
        }
    }
    // The picture is already one image: it is laid down at the layer's
    // opacity, through the layer's display filter when it has one.
    QPainter* painter = display->painter();
    painter->save();
    // The layer's transparency is in percent and multiplies what the painter has: 40 leaves 0.6. A
    // filter multiplies once more, so one that leaves 0.8 brings it to 0.48.
    painter->setOpacity(painter->opacity() * (100 - transparency_) / 100.0);
    if (auto filter = filter_.query<IDisplayFilter>())
        filter->apply(painter, img, frame.topLeft());
    else
        painter->drawImage(frame.topLeft(), img);
    painter->restore();
}

void RasterLayer::Save(pugi::xml_node e)
{
    saveCommon(e);
    storedPath_.write(e.append_child("DataSource"), path_, dataset_ != nullptr);
    cartoxml::saveChild(e, "Renderer", renderer_.get());
    // Values at their defaults are not written; Load reads a missing attribute as that same
    // default.
    if (surface_) e.append_attribute("surface") = true;
    if (brightness_ != 0) e.append_attribute("brightness") = brightness_;
    if (contrast_ != 0) e.append_attribute("contrast") = contrast_;
    // A resampler or filter that cannot be persisted is left out of the document, and the layer
    // loads without it.
    if (resampler_.query<IPersistXML>()) cartoxml::saveChild(e, "Resampler", resampler_.get());
    if (filter_.query<IPersistXML>()) cartoxml::saveChild(e, "DisplayFilter", filter_.get());
    fieldInfos_.save(e);
    changed_ = false;
}

void RasterLayer::Load(pugi::xml_node e)
{
    loadCommon(e);
    surface_ = cartoxml::readBool(e, "surface", false);
    const int32_t brightness = cartoxml::readInt(e, "brightness", 0), contrast = cartoxml::readInt(e, "contrast", 0);
    // Checked while both are still local, so a bad document does not put values into the layer
    // that the setters would refuse.
    if (brightness < -100 || brightness > 100 || contrast < -100 || contrast > 100)
        cartoxml::fail("<" + std::string(e.name()) + ">: brightness and contrast must be -100 to 100.");
    FieldInfoTable fieldInfos;
    fieldInfos.load(e);
    brightness_ = brightness;
    contrast_ = contrast;
    fieldInfos_ = std::move(fieldInfos);
    resampler_ = cartoxml::loadChild(e, "Resampler", IResampler::iid);
    filter_ = cartoxml::loadChild(e, "DisplayFilter", IDisplayFilter::iid);
    auto renderer = cartoxml::loadChildAs<IRasterRenderer>(e, "Renderer");
    // Must be in place before open below, because openDataset keeps a fitting renderer and makes a
    // default one only when there is none.
    if (renderer) renderer_ = renderer;
    kv::persist::StoredDataPath stored;
    const std::string path = stored.read(e.child("DataSource"));
    if (!stored.text.empty()) {
        try {
            open(path);
        } catch (const kv::com::ComError&) {
            // Stays in the map, marked broken.
        }
        // Set after the attempt, since open clears storedPath_. It is kept for a broken source as
        // well, so the next Save has it.
        storedPath_ = stored;
    } else {
        error_ = kNoStoredDataSource;
    }
    // Opening and reading count as no change, so a layer just loaded is not taken for an edited
    // one.
    changed_ = false;
}

// Shows a stretch as a gradient from left to right and other renderers by their first colour rows.
// False means there was no colour to show and nothing was painted.
bool RasterLayer::paintSwatch(QPainter& painter, const QRectF& rect)
{
    if (auto s = renderer_.query<IRasterStretchRenderer>()) {
        QLinearGradient g(rect.topLeft(), rect.topRight());
        std::vector<uint32_t> stops = s->rampColors();
        // A ramp of fewer than two colours falls back to the two end colours, which also keeps
        // size() - 1 below from being zero. Three stops sit at 0, 0.5 and 1.
        if (stops.size() < 2) stops = {s->fromColor(), s->toColor()};
        for (size_t i = 0; i < stops.size(); ++i)
            g.setColorAt(static_cast<double>(i) / static_cast<double>(stops.size() - 1), qcolor(stops[i]));
        painter.fillRect(rect, g);
        return true;
    }
    // The first colour rows, at most three, side by side.
    LegendRows coloured;
    for (auto& row : legendRows())
        if (row.query<IColorLegendItem>() && coloured.size() < 3) coloured.push_back(row);
    if (coloured.empty()) return false;
    // The rows share the width equally: three in a rectangle 30 wide get 10 each.
    const double w = rect.width() / static_cast<double>(coloured.size());
    for (size_t i = 0; i < coloured.size(); ++i) {
        const QRectF part(rect.left() + w * static_cast<double>(i), rect.top(), w, rect.height());
        coloured[i]->drawSwatch(&painter, part.toAlignedRect());
    }
    return true;
}

}  // namespace kv::engine
