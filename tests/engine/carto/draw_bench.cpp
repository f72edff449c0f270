// Drawing speed of feature layers beside a plain loop (OGR read + QPainter
// draw) on the same data, drawn into 1920x1080 with antialiasing off (arg 0)
// and on (arg 1): generated 50k polygons of 33 vertices and 1M points; a
// generated country with a detailed coastline (about 200,000 rings and 1.4
// million vertices, islands mostly under a pixel, lakes); the sample world
// countries and 171k cities. Each at its full extent and zoomed to 1/20.
// The cities labelled by name (centred on the point, one label per free
// place) beside a plain loop that reads, measures, checks a 4-pixel occupancy
// grid and draws the same names.
#include <cstdlib>
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/carto/FeatureRenderers.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/ILabels.h"
#include "engine/carto/LineSymbols.h"
#include "engine/carto/Map.h"
#include "engine/carto/MarkerSymbols.h"
#include "engine/display/ScreenDisplay.h"
#include "tests/support/RealisticPolygons.h"

using namespace kv::engine;
using kv::com::ComPtr;

namespace {
constexpr int W = 1920, H = 1080;
// The height is 562.5, which gives the view the shape of the frame: 1.92 pixels a unit both across
// and down.
const WKSEnvelope kFull{0, 0, 1000, 1000 * 1080.0 / 1920};
// 20 by 11.25 units at 96 pixels each, so a generated polygon 4 units wide grows from about 8
// pixels to 384.
const WKSEnvelope kZoom{100, 100, 120, 100 + 20 * 1080.0 / 1920};

// Made on first use and kept until the program exits, when QTemporaryDir removes the directory
// with the generated files in it.
QTemporaryDir* dataDir()
{
    static QTemporaryDir dir;
    return &dir;
}

// Writes count features at random centres into a GeoPackage and returns its path. The fixed seed
// gives repeated runs of one build the same features, so their times can be compared. The dataset
// closes as the function returns, so the caller gets a finished file.
std::string makeData(const char* name, bool polygons, int count)
{
    GDALAllRegister();
    const std::string path = dataDir()->filePath(name).toStdString();
    GDALDriver* drv = GetGDALDriverManager()->GetDriverByName("GPKG");
    // A raster size and band count of zero with an unknown cell type is how GDAL is asked for a
    // purely vector dataset.
    GDALDatasetUniquePtr ds(drv->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    OGRLayer* layer = ds->CreateLayer("data", nullptr, polygons ? wkbPolygon : wkbPoint, nullptr);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> ux(0, 1000), uy(0, 562.5);
    // One transaction spans all the inserts; committing them singly would make a million points
    // very slow to write.
    ds->StartTransaction();
    for (int i = 0; i < count; ++i) {
        OGRFeature f(layer->GetLayerDefn());
        const double cx = ux(rng), cy = uy(rng);
        if (polygons) {
            OGRLinearRing ring;
            for (int k = 0; k <= 32; ++k) {
                // The remainder brings the last step, k = 32, back to angle 0, so the 33rd vertex
                // equals the first exactly. Computing the sine of a full turn instead would leave
                // a tiny rounding gap.
                const double a = 2 * M_PI * (k % 32) / 32;
                ring.addPoint(cx + 2 * std::cos(a), cy + 2 * std::sin(a));
            }
            OGRPolygon poly;
            poly.addRing(&ring);
            f.SetGeometry(&poly);
        } else {
            OGRPoint p(cx, cy);
            f.SetGeometry(&p);
        }
        // Timings over a partly written file would mean nothing, so a failed insert ends the
        // program.
        if (layer->CreateFeature(&f) != OGRERR_NONE) std::abort();
    }
    ds->CommitTransaction();
    return path;
}

// The static keeps the file for later calls, and it is generated only if a benchmark asks for it.
// Callers evaluate the path as an argument, before their timed loop starts, so generation is not
// measured.
const std::string& polygonsPath()
{
    static std::string p = makeData("polygons.gpkg", true, 50000);
    return p;
}
const std::string& pointsPath()
{
    static std::string p = makeData("points.gpkg", false, 1000000);
    return p;
}

const std::string& coastlinePath()
{
    static std::string p = kv::test::coastlineFile(dataDir()->filePath("coastline.gpkg").toStdString());
    return p;
}

// Takes the box through the helper's own type to adapt it to the W by H frame, then back to the
// engine's envelope.
WKSEnvelope fitted(const kv::test::LonLatBox& box)
{
    const kv::test::LonLatBox b = kv::test::fittedTo(box, W, H);
    return {b.minx, b.miny, b.maxx, b.maxy};
}
const WKSEnvelope kCoastFull = fitted(kv::test::coastlineBox());
const WKSEnvelope kCoastZoom = fitted(kv::test::coastlineZoomBox());
// This is twice as wide as high, unlike the frame. The plain loops scale each axis by itself, so
// they draw it at 5.33 pixels a degree across and 6 down.
const WKSEnvelope kWorldFull{-180, -90, 180, 90};
// Western Europe at 1/20 of the world's width.
const WKSEnvelope kWorldZoom = fitted({0, 40, 18, 50});

// KESTRAVA_DATA names the base directory, and an empty value counts as unset. With /data,
// world.gpkg is looked for at /data/samples/world.gpkg; otherwise the cache under the home
// directory is used.
std::string sample(const char* name)
{
    const char* env = std::getenv("KESTRAVA_DATA");
    const std::string base = env && *env ? env : std::string(std::getenv("HOME")) + "/.cache/kestrava/sample-data";
    return base + "/samples/" + name;
}

// The plain loop: read every feature in view with OGR and draw it with
// drawFeature(painter, geometry, map -> device).
template <class Draw>
void plainRun(benchmark::State& state, const std::string& path, const WKSEnvelope& view, Draw drawFeature)
{
    // Opening happens once, ahead of the timed loop, as openData does on the engine's side; only
    // reading and drawing are measured.
    GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
    OGRLayer* layer = ds->GetLayer(0);
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    const double sx = W / (view.maxx - view.minx), sy = H / (view.maxy - view.miny);
    // Map y grows upwards and device y downwards, hence maxy - y. In kFull the point (500, 562.5)
    // lands on (960, 0) and (500, 0) on (960, 1080).
    auto toDevice = [&](double x, double y) { return QPointF((x - view.minx) * sx, (view.maxy - y) * sy); };
    for (auto _ : state) {
        // Clearing the image is timed here and in displayRun alike, so it weighs on both sides of
        // a comparison.
        img.fill(Qt::white);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, state.range(0) != 0);
        // Width 0 makes a cosmetic pen, one pixel wide at any scale.
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(QColor(200, 180, 140));
        layer->SetSpatialFilterRect(view.minx, view.miny, view.maxx, view.maxy);
        // The previous round read to the end of the layer; reading has to start over or this round
        // would draw nothing.
        layer->ResetReading();
        while (OGRFeature* f = layer->GetNextFeature()) {
            if (const OGRGeometry* g = f->GetGeometryRef()) drawFeature(p, *g, toDevice);
            // The geometry belongs to the feature, so the feature is freed after drawing, and also
            // when it had no geometry to draw.
            OGRFeature::DestroyFeature(f);
        }
    }
}

// Multi-part polygons: every ring of a feature one subpath of a path filled
// even-odd with a hairline outline, every vertex transformed.
void plainPolygonLoop(benchmark::State& state, const std::string& path, const WKSEnvelope& view)
{
    // Declared outside the callback so that clearing it between features can reuse the memory of
    // earlier rings.
    QPainterPath shape;
    plainRun(state, path, view, [&](QPainter& p, const OGRGeometry& g, auto toDevice) {
        auto addRing = [&](const OGRLinearRing* ring) {
            for (int i = 0; i < ring->getNumPoints(); ++i) {
                const QPointF d = toDevice(ring->getX(i), ring->getY(i));
                if (i == 0) shape.moveTo(d);
                else
                    shape.lineTo(d);
            }
            shape.closeSubpath();
        };
        auto addPolygon = [&](const OGRPolygon* poly) {
            addRing(poly->getExteriorRing());
            for (int i = 0; i < poly->getNumInteriorRings(); ++i) addRing(poly->getInteriorRing(i));
        };
        shape.clear();
        // Under the even-odd rule interior rings become holes whichever way their vertices run, so
        // lakes stay unfilled.
        shape.setFillRule(Qt::OddEvenFill);
        // wkbFlatten drops the Z and M variants of a type, so polygons with heights match too. Any
        // other geometry leaves the path empty and nothing is drawn.
        if (wkbFlatten(g.getGeometryType()) == wkbPolygon) addPolygon(g.toPolygon());
        else if (wkbFlatten(g.getGeometryType()) == wkbMultiPolygon)
            for (const OGRPolygon* poly : *g.toMultiPolygon()) addPolygon(poly);
        p.drawPath(shape);
    });
}

// Single-ring polygons or points.
void plainLoop(benchmark::State& state, const std::string& path, bool polygons, const WKSEnvelope& view)
{
    QPolygonF poly;
    plainRun(state, path, view, [&](QPainter& p, const OGRGeometry& g, auto toDevice) {
        if (polygons) {
            // Only the outer ring is read, and toPolygon is a plain cast, so data with holes or
            // several parts has to go through plainPolygonLoop instead.
            const OGRLinearRing* ring = g.toPolygon()->getExteriorRing();
            // resize(0) empties the polygon but keeps its buffer for the next feature.
            poly.resize(0);
            for (int i = 0; i < ring->getNumPoints(); ++i) poly.append(toDevice(ring->getX(i), ring->getY(i)));
            p.drawPolygon(poly);
        } else {
            const QPointF d = toDevice(g.toPoint()->getX(), g.toPoint()->getY());
            p.fillRect(QRectF(d.x() - 2, d.y() - 2, 4, 4), Qt::black);
        }
    });
}

// The engine's loop: draw(display) into a fresh 1920x1080 image each round.
template <class Draw>
void displayRun(benchmark::State& state, const WKSEnvelope& view, Draw draw)
{
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    auto display = kv::com::make<ScreenDisplay>();
    // The frame and the visible bounds together fix the map-to-device scale, so both are set
    // before the first drawing; they stay the same for all rounds.
    display->transformation()->setDeviceFrame(QRect(0, 0, W, H));
    display->transformation()->setVisibleBounds(view);
    for (auto _ : state) {
        img.fill(Qt::white);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, state.range(0) != 0);
        // The display draws with a painter that lives for this round only, so finishDrawing has to
        // come before the painter goes out of scope.
        display->startDrawing(&p, QRect());
        draw(static_cast<IDisplay*>(display.get()));
        display->finishDrawing();
    }
}

// Builds a map of one layer with a simple renderer, all before the timed loop, and times
// Map::drawLayers. It stands against plainLoop, or against plainPolygonLoop where hairline asks
// for an outline like that loop's pen.
void engineDraw(benchmark::State& state, const std::string& path, bool polygons, const WKSEnvelope& view,
                bool hairline = false)
{
    registerCartoClasses();
    auto map = kv::com::make<Map>();
    auto layer = kv::com::make<FeatureLayer>();
    layer->openData(path);
    auto r = kv::com::make<SimpleRenderer>();
    if (polygons) {
        auto f = kv::com::make<SimpleFillSymbol>();
        // Red is in the low byte: 0xC8, 0xB4 and 0x8C are 200, 180 and 140, the brush colour of
        // plainRun.
        f->setColor(0x8CB4C8);
        if (hairline) {
            auto line = kv::com::make<SimpleLineSymbol>();
            line->setColor(0);
            // Black at width 0, the counterpart of the cosmetic pen in plainRun.
            line->setWidth(0);
            f->setOutline(static_cast<ILineSymbol*>(static_cast<ISimpleLineSymbol*>(line.get())));
        }
        r->setSymbol(static_cast<ISymbol*>(static_cast<ISimpleFillSymbol*>(f.get())));
    } else {
        auto m = kv::com::make<SimpleMarkerSymbol>();
        m->setStyle(kMarkerSquare);
        m->setSize(3);
        r->setSymbol(static_cast<ISymbol*>(static_cast<ISimpleMarkerSymbol*>(m.get())));
    }
    layer->setRenderer(static_cast<IFeatureRenderer*>(r.get()));
    map->add(layer.get());
    displayRun(state, view, [&](IDisplay* d) { map->drawLayers(d, nullptr); });
}

// Point labels by hand: OGR names, Qt metrics, a grid of 4-pixel cells.
void plainLabels(benchmark::State& state, const std::string& path, const WKSEnvelope& view)
{
    GDALAllRegister();
    GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
    OGRLayer* layer = ds->GetLayer(0);
    // The field is looked up once by name, and the timed loop then reads it by index.
    const int name = layer->GetLayerDefn()->GetFieldIndex("name");
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    const double sx = W / (view.maxx - view.minx), sy = H / (view.maxy - view.miny);
    // Rounding up would count a partly covered cell at the edge; here 1920 and 1080 divide evenly
    // into 480 columns and 270 rows.
    constexpr int cell = 4, cols = (W + cell - 1) / cell, rows = (H + cell - 1) / cell;
    std::vector<char> grid;
    for (auto _ : state) {
        img.fill(Qt::white);
        // Each round starts with every cell free; with the marks of the round before, the same
        // labels would find their places taken.
        grid.assign(static_cast<size_t>(cols) * rows, 0);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, state.range(0) != 0);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(8.25);
        p.setFont(font);
        p.setPen(Qt::black);
        const QFontMetricsF fm(font);
        layer->SetSpatialFilterRect(view.minx, view.miny, view.maxx, view.maxy);
        layer->ResetReading();
        while (OGRFeature* f = layer->GetNextFeature()) {
            const OGRGeometry* g = f->GetGeometryRef();
            const QString text = QString::fromUtf8(f->GetFieldAsString(name));
            if (g && !text.isEmpty()) {
                const QPointF d((g->toPoint()->getX() - view.minx) * sx, (view.maxy - g->toPoint()->getY()) * sy);
                // The box has the measured size of the text and is centred on the point, and the
                // same box serves for the occupancy test and for drawing.
                const QRectF r(d.x() - fm.horizontalAdvance(text) / 2, d.y() - fm.height() / 2,
                               fm.horizontalAdvance(text), fm.height());
                // floor matters left of and above the image: an edge at -1.5 pixels gives cell -1,
                // where a bare cast would give 0 and let a cut-off label pass as fitting.
                const int x0 = static_cast<int>(std::floor(r.left() / cell)), y0 = static_cast<int>(std::floor(r.top() / cell));
                const int x1 = static_cast<int>(std::floor(r.right() / cell)), y1 = static_cast<int>(std::floor(r.bottom() / cell));
                // A label has to lie wholly inside the image. This also keeps the grid indexes
                // below in range, as the search runs only while free holds, and it stops at the
                // first taken cell.
                bool free = x0 >= 0 && y0 >= 0 && x1 < cols && y1 < rows;
                for (int y = y0; free && y <= y1; ++y)
                    for (int x = x0; free && x <= x1; ++x) free = !grid[static_cast<size_t>(y) * cols + x];
                if (free) {
                    // Places go to whichever feature is read first; a later label that touches one
                    // of these cells is dropped, not moved.
                    for (int y = y0; y <= y1; ++y)
                        for (int x = x0; x <= x1; ++x) grid[static_cast<size_t>(y) * cols + x] = 1;
                    // drawText takes the baseline, which is the box top plus the ascent. With
                    // ascent 10 and descent 2 the box starts 6 above the point and the baseline
                    // falls 4 below it, which is (10 - 2) / 2.
                    p.drawText(QPointF(r.left(), d.y() + (fm.ascent() - fm.descent()) / 2), text);
                }
            }
            OGRFeature::DestroyFeature(f);
        }
    }
}

// The same cities labelled by a feature layer: its label phase alone.
void engineLabels(benchmark::State& state, const std::string& path, const WKSEnvelope& view)
{
    registerCartoClasses();
    auto layer = kv::com::make<FeatureLayer>();
    layer->openData(path);
    auto props = layer->labels()->properties();
    props->setEnabled(true);
    props->setFieldName("name");
    // This is a copy of the symbol's font, so the changes count only once setFont hands it back.
    // Face and size are those of plainLabels, so both sides set the same text.
    TextFont font = props->textSymbol()->font();
    font.name = "DejaVu Sans";
    font.size = 8.25;
    props->textSymbol()->setFont(font);
    // Only the annotation phase is asked for, straight from the layer without a map, as
    // plainLabels draws no markers either.
    displayRun(state, view, [&](IDisplay* d) { layer->draw(kDrawPhaseAnnotation, d, nullptr); });
}

// The benchmarks come in pairs, Plain and Map, that share data and view; a change to one of a pair
// has to be made to the other, or their times no longer compare.
void BM_PlainPolygons(benchmark::State& s) { plainLoop(s, polygonsPath(), true, kFull); }
void BM_MapPolygons(benchmark::State& s) { engineDraw(s, polygonsPath(), true, kFull); }
void BM_PlainPolygonsZoomed(benchmark::State& s) { plainLoop(s, polygonsPath(), true, kZoom); }
void BM_MapPolygonsZoomed(benchmark::State& s) { engineDraw(s, polygonsPath(), true, kZoom); }
void BM_PlainPoints(benchmark::State& s) { plainLoop(s, pointsPath(), false, kFull); }
void BM_MapPoints(benchmark::State& s) { engineDraw(s, pointsPath(), false, kFull); }
void BM_PlainPointsZoomed(benchmark::State& s) { plainLoop(s, pointsPath(), false, kZoom); }
void BM_MapPointsZoomed(benchmark::State& s) { engineDraw(s, pointsPath(), false, kZoom); }

// Coastline and countries have lakes and several parts, so the plain side uses plainPolygonLoop,
// and the engine side passes true for the hairline outline.
void BM_PlainCoastline(benchmark::State& s) { plainPolygonLoop(s, coastlinePath(), kCoastFull); }
void BM_MapCoastline(benchmark::State& s) { engineDraw(s, coastlinePath(), true, kCoastFull, true); }
void BM_PlainCoastlineZoomed(benchmark::State& s) { plainPolygonLoop(s, coastlinePath(), kCoastZoom); }
void BM_MapCoastlineZoomed(benchmark::State& s) { engineDraw(s, coastlinePath(), true, kCoastZoom, true); }
void BM_PlainWorld(benchmark::State& s) { plainPolygonLoop(s, sample("world.gpkg"), kWorldFull); }
void BM_MapWorld(benchmark::State& s) { engineDraw(s, sample("world.gpkg"), true, kWorldFull, true); }
void BM_PlainWorldZoomed(benchmark::State& s) { plainPolygonLoop(s, sample("world.gpkg"), kWorldZoom); }
void BM_MapWorldZoomed(benchmark::State& s) { engineDraw(s, sample("world.gpkg"), true, kWorldZoom, true); }
// Cities are points, so both sides draw small squares: polygons is false and no outline applies.
void BM_PlainCities(benchmark::State& s) { plainLoop(s, sample("cities.gpkg"), false, kWorldFull); }
void BM_MapCities(benchmark::State& s) { engineDraw(s, sample("cities.gpkg"), false, kWorldFull); }
void BM_PlainCitiesZoomed(benchmark::State& s) { plainLoop(s, sample("cities.gpkg"), false, kWorldZoom); }
void BM_MapCitiesZoomed(benchmark::State& s) { engineDraw(s, sample("cities.gpkg"), false, kWorldZoom); }
void BM_PlainCityLabels(benchmark::State& s) { plainLabels(s, sample("cities.gpkg"), kWorldFull); }
void BM_MapCityLabels(benchmark::State& s) { engineLabels(s, sample("cities.gpkg"), kWorldFull); }
void BM_PlainCityLabelsZoomed(benchmark::State& s) { plainLabels(s, sample("cities.gpkg"), kWorldZoom); }
void BM_MapCityLabelsZoomed(benchmark::State& s) { engineLabels(s, sample("cities.gpkg"), kWorldZoom); }
}  // namespace

// The argument reaches the loops as state.range(0), which switches antialiasing off for 0 and on
// for 1. Each Plain benchmark is registered just before its Map partner, so the two appear next to
// each other in the report.
BENCHMARK(BM_PlainPolygons)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapPolygons)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPolygonsZoomed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapPolygonsZoomed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPoints)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapPoints)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPointsZoomed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapPointsZoomed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Whichever coastline benchmark runs first generates the file, and the rest reuse it, also when
// only some are selected by a filter.
BENCHMARK(BM_PlainCoastline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapCoastline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCoastlineZoomed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapCoastlineZoomed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWorld)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapWorld)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWorldZoomed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapWorldZoomed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCities)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapCities)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCitiesZoomed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapCitiesZoomed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// The label pairs time reading names, measuring, placing and drawing text; at full extent many
// more cities compete for the same 1920 by 1080 pixels than in the zoomed pair.
BENCHMARK(BM_PlainCityLabels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapCityLabels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCityLabelsZoomed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapCityLabelsZoomed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
