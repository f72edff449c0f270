// Draws layers into a picture the way the map view does, several times, and
// prints how long each drawing took and how much memory drawing took on top
// of the loaded layers (one line of JSON). The drawing is sequential (every
// layer on this thread, through IMapDraw) unless --background is given.
// With --cancel-after MS each drawing runs in the background and is cancelled
// MS milliseconds after its start; the times are then those from the cancel
// until the drawing stopped.
// With --zooms N it goes through what a user does with a large layer
// instead, once: the layers opened (timed, and the memory held then), a
// drawing of the extent, N drawings each at 0.7 of the last one's width
// about the extent's centre, all in the background as the map view draws,
// and the layers removed from the map and let go; it prints the times and
// the memory after each stage: resident in all (VmRSS), the process's own
// (RssAnon) and pages of mapped files, mostly library code (RssFile). The
// memory after removal is read once the events are served and 3 s have
// passed, as what the removal lets go is partly given back on other threads.
//
//   kvdrawtime --size 1920x1080 --extent MINX,MINY,MAXX,MAXY --aa 1 --repeat 5 LAYER...
//   kvdrawtime --size 1920x1080 --extent MINX,MINY,MAXX,MAXY --zooms 10 LAYER...
//
// LAYER is a data file, optionally with "|layername=NAME". Polygons are filled
// tan (210,180,140) with a black hairline outline, lines are blue hairlines,
// points red squares of 4 pixels without outline; the background is white.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/carto/FeatureRenderers.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/LineSymbols.h"
#include "engine/carto/Map.h"
#include "engine/carto/MapDrawTasks.h"
#include "engine/carto/MarkerSymbols.h"
#include "engine/display/BackgroundDrawing.h"
#include "engine/display/Display.h"
#include "engine/display/DisplayTransformation.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/elements/ElementClassIds.h"
#include "platform/com/NumberChars.h"
#include "tests/support/ProcessStatus.h"

using kv::com::ComPtr;
using namespace kv::engine;

namespace {

struct Options {
    int width = 1920, height = 1080;
    WKSEnvelope extent;
    bool antialiasing = true;
    bool background = false;
    int cancelAfterMs = -1;  // no cancel
    int repeat = 5;
    int zooms = -1;  // no zooming session
    std::vector<std::string> layers;
};

[[noreturn]] void usage(const std::string& why)
{
    std::fputs((why + "\nusage: kvdrawtime --size WxH --extent MINX,MINY,MAXX,MAXY [--aa 0|1] [--repeat N] "
                      "[--background] [--cancel-after MS] [--zooms N] LAYER...\n")
                   .c_str(),
               stderr);
    std::exit(2);
}

std::vector<double> numbers(const std::string& text, char sep)
{
    std::vector<double> out;
    size_t i = 0;
    while (i <= text.size()) {
        const size_t j = std::min(text.find(sep, i), text.size());
        const auto v = kv::com::doubleFromChars(std::string_view(text).substr(i, j - i));
        if (!v) usage("not a number list: " + text);
        out.push_back(*v);
        i = j + 1;
    }
    return out;
}

Options parse(int argc, char** argv)
{
    Options o;
    bool haveExtent = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        std::string inlineValue;  // --name=value
        if (const size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = a.substr(eq + 1);
            a.resize(eq);
        }
        auto value = [&] {
            if (!inlineValue.empty()) return inlineValue;
            if (i + 1 >= argc) usage(a + " needs a value");
            return std::string(argv[++i]);
        };
        if (a == "--size") {
            const auto wh = numbers(value(), 'x');
            if (wh.size() != 2 || wh[0] < 1 || wh[1] < 1) usage("bad size");
            o.width = static_cast<int>(wh[0]);
            o.height = static_cast<int>(wh[1]);
        } else if (a == "--extent") {
            const auto e = numbers(value(), ',');
            if (e.size() != 4) usage("bad extent");
            o.extent = {e[0], e[1], e[2], e[3]};
            haveExtent = true;
        } else if (a == "--aa") {
            o.antialiasing = value() != "0";
        } else if (a == "--repeat") {
            o.repeat = std::max(1, static_cast<int>(numbers(value(), ',').at(0)));
        } else if (a == "--background") {
            o.background = true;
        } else if (a == "--cancel-after") {
            o.background = true;
            o.cancelAfterMs = std::max(0, static_cast<int>(numbers(value(), ',').at(0)));
        } else if (a == "--zooms") {
            o.background = true;
            o.zooms = std::max(0, static_cast<int>(numbers(value(), ',').at(0)));
        } else if (!a.empty() && a[0] == '-') {
            usage("unknown option " + a);
        } else {
            o.layers.push_back(a);
        }
    }
    if (!haveExtent || o.layers.empty()) usage("an extent and at least one layer are needed");
    return o;
}

template <class S, class I>
ComPtr<ISymbol> symbolOf(const ComPtr<S>& s)
{
    return ComPtr<ISymbol>(static_cast<ISymbol*>(static_cast<I*>(s.get())));
}

ComPtr<ISymbol> symbolFor(int32_t kind)
{
    if (kind == kGeometryPoint) {
        auto m = kv::com::make<SimpleMarkerSymbol>();
        m->setStyle(kMarkerSquare);
        m->setColor(0x0000FF);
        m->setSize(3);  // 4 pixels at 96 dpi
        return symbolOf<SimpleMarkerSymbol, ISimpleMarkerSymbol>(m);
    }
    auto line = kv::com::make<SimpleLineSymbol>();
    line->setWidth(0);
    if (kind == kGeometryLine) {
        line->setColor(0xFF0000);
        return symbolOf<SimpleLineSymbol, ISimpleLineSymbol>(line);
    }
    line->setColor(0x000000);
    auto fill = kv::com::make<SimpleFillSymbol>();
    fill->setColor(0x8CB4D2);
    fill->setOutline(static_cast<ILineSymbol*>(static_cast<ISimpleLineSymbol*>(line.get())));
    return symbolOf<SimpleFillSymbol, ISimpleFillSymbol>(fill);
}

using kv::test::statusKb;

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options o = parse(argc, argv);
    registerCartoClasses();
    registerElementClasses();
    auto map = kv::com::make<Map>();
    // The start figure is taken with GDAL's drivers registered, as a peer
    // program's is once it has started: the memory over it is the layer's.
    kv::engine::ensureGdal();
    using kv::com::doubleToChars;
    auto fixed1 = [](double v) { return doubleToChars(v, std::chars_format::fixed, 1); };
    // The JSON of the memory at one stage: "<stage>_mb", "<stage>_anon_mb", "<stage>_file_mb".
    auto memoryAt = [&](const char* stage) {
        const std::string s = stage;
        return ", \"" + s + "_mb\": " + fixed1(statusKb("VmRSS:") / 1024.0) + ", \"" + s +
               "_anon_mb\": " + fixed1(statusKb("RssAnon:") / 1024.0) + ", \"" + s +
               "_file_mb\": " + fixed1(statusKb("RssFile:") / 1024.0);
    };
    const std::string startMemory = memoryAt("start");
    QElapsedTimer openClock;
    openClock.start();
    try {
        for (const std::string& spec : o.layers) {
            const size_t bar = spec.find("|layername=");
            auto layer = kv::com::make<FeatureLayer>();
            layer->openData(spec.substr(0, bar), bar == std::string::npos ? std::string() : spec.substr(bar + 11));
            auto r = kv::com::make<SimpleRenderer>();
            r->setSymbol(symbolFor(layer->geometryKind()).get());
            layer->setRenderer(static_cast<IFeatureRenderer*>(r.get()));
            map->add(static_cast<IMapLayer*>(layer.get()));
        }
    } catch (const kv::com::ComError& e) {
        std::fputs((e.text() + "\n").c_str(), stderr);
        return 1;
    }
    const double openMs = openClock.nsecsElapsed() / 1e6;
    auto t = kv::com::make<DisplayTransformation>();
    t->setDeviceFrame(QRect(0, 0, o.width, o.height));
    t->setSpatialReference(map->spatialReference().get());
    t->setVisibleBounds(o.extent);
    IDisplayTransformation* view = static_cast<IDisplayTransformation*>(t.get());
    QImage picture(o.width, o.height, QImage::Format_ARGB32_Premultiplied);
    // The time a drawing took, or from its cancel to its stop.
    auto draw = [&]() -> double {
        QElapsedTimer clock;
        clock.start();
        picture.fill(Qt::white);
        if (o.background) {
            BackgroundDrawing::Setup setup;
            setup.view = view;
            setup.antialiasing = o.antialiasing;
            auto d = BackgroundDrawing::start(setup, mapDrawTasks(static_cast<IMap*>(map.get()), view));
            if (o.cancelAfterMs >= 0) {
                QThread::msleep(static_cast<unsigned long>(o.cancelAfterMs));
                clock.restart();
                d->cancel();
            }
            d->wait();
            const double ms = clock.nsecsElapsed() / 1e6;
            d->compose(picture, Qt::white);
            return ms;
        }
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing, o.antialiasing);
        auto display = kv::com::make<kv::engine::Display>();
        display->setTransformation(view);
        display->startDrawing(&p, QRect());
        map->drawLayers(display.get(), nullptr);
        display->finishDrawing();
        return clock.nsecsElapsed() / 1e6;
    };
    if (o.zooms >= 0) {
        const std::string openedMemory = memoryAt("opened");
        const double fullMs = draw();
        std::vector<double> zoomMs;
        const double cx = (o.extent.minx + o.extent.maxx) / 2, cy = (o.extent.miny + o.extent.maxy) / 2;
        double w = o.extent.maxx - o.extent.minx, h = o.extent.maxy - o.extent.miny;
        for (int i = 0; i < o.zooms; ++i) {
            w *= 0.7;
            h *= 0.7;
            t->setVisibleBounds({cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2});
            zoomMs.push_back(draw());
        }
        // The picture is this tool's, not the map's: let go of as a peer's
        // drawing job lets go of its picture.
        picture = QImage();
        const std::string zoomedMemory = memoryAt("zoomed");
        map->removeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QThread::msleep(3000);
        QCoreApplication::processEvents();
        const std::string removedMemory = memoryAt("removed");
        std::sort(zoomMs.begin(), zoomMs.end());
        const double zoomMedian = zoomMs.empty() ? 0 : zoomMs[zoomMs.size() / 2];
        const double zoomMax = zoomMs.empty() ? 0 : zoomMs.back();
        const std::string json = "{\"open_ms\": " + fixed1(openMs) + ", \"full_ms\": " + fixed1(fullMs) +
                                 ", \"zoom_median_ms\": " + fixed1(zoomMedian) + ", \"zoom_max_ms\": " + fixed1(zoomMax) +
                                 startMemory + openedMemory + zoomedMemory + removedMemory + ", \"peak_mb\": " + fixed1(statusKb("VmHWM:") / 1024.0) + "}\n";
        std::fputs(json.c_str(), stdout);
        return 0;
    }
    // The memory drawing takes: the peak over the drawings above what the
    // loaded layers hold (the peak is reset first).
    const long before = statusKb("VmRSS:");
    {
        std::ofstream("/proc/self/clear_refs") << "5";
    }
    std::vector<double> ms;
    for (int i = 0; i < o.repeat; ++i) ms.push_back(draw());
    const long peak = statusKb("VmHWM:");
    std::sort(ms.begin(), ms.end());
    const std::string json = "{\"min_ms\": " + doubleToChars(ms.front(), std::chars_format::fixed, 1) +
                             ", \"median_ms\": " + doubleToChars(ms[ms.size() / 2], std::chars_format::fixed, 1) +
                             ", \"max_ms\": " + doubleToChars(ms.back(), std::chars_format::fixed, 1) +
                             ", \"draw_mb\": " + doubleToChars((peak - before) / 1024.0, std::chars_format::fixed, 1) +
                             ", \"peak_mb\": " + doubleToChars(peak / 1024.0, std::chars_format::fixed, 1) + "}\n";
    std::fputs(json.c_str(), stdout);
    if (const char* out = std::getenv("KV_DRAWTIME_PICTURE")) picture.save(QString::fromLocal8Bit(out));
    return 0;
}
