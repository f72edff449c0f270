#include "layout/DefaultPage.h"

#include <algorithm>
#include <cmath>

#include "common/strings/LocalizedStrings.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/LineSymbols.h"
#include "engine/elements/AreaElements.h"
#include "engine/elements/LegendElement.h"
#include "engine/elements/MapFrameElement.h"
#include "engine/elements/NorthArrowElement.h"
#include "engine/elements/PointElements.h"
#include "engine/elements/ScaleBarElement.h"
#include "engine/geometry/Geometries.h"
#include "layout/DefaultPageLayout.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;

namespace kv::layout {

namespace {

ComPtr<IMapElement> frameElement(const WKSEnvelope& box, CMapFrameData* frame,
                                 const std::function<void(IMapElement*, CMapFrameData*)>& bind)
{
    auto element = kv::com::make<kv::engine::MapFrameElement>();
    element->setGeometry(kv::engine::makeEnvelope(box.minx, box.miny, box.maxx, box.maxy).get());
    ComPtr<IMapElement> e(static_cast<IMapElement*>(element.get()));
    if (frame && bind) bind(e.get(), frame);
    return e;
}

}  // namespace

double SheetScaleToA4(double width, double height)
{
    const double w = std::abs(width), h = std::abs(height);
    if (h < w) return std::min(w / 297.0, h / 210.0);
    return std::min(w / 210.0, h / 297.0);
}

void LayDefaultPage(IGraphicsLayer* layer, double width, double height, const DefaultPageMaps& maps,
                    const std::function<void(IMapElement*, CMapFrameData*)>& bind)
{
    layer->removeAll();
    const double factor = SheetScaleToA4(width, height);
    const DefaultPageLayout d = ComputeDefaultPageLayout({0, height, width, 0, 0}, width, height, factor);

    // Border: a hollow rectangle with a 2-point outline.
    auto border = kv::com::make<kv::engine::RectangleElement>();
    border->setBox(d.border);
    auto fill = kv::com::make<kv::engine::SimpleFillSymbol>();
    fill->setStyle(kFillHollow);
    auto outline = kv::com::make<kv::engine::SimpleLineSymbol>();
    outline->setWidth(2.0);
    fill->setOutline(outline.get());
    border->setSymbol(fill.get());
    layer->add(border.get());

    // The main map frame shows the active map.
    auto main = frameElement(d.frame, maps.main, bind);
    main.query<IMapFrameElement>()->setMapExtent(maps.mainExtent);
    layer->add(main.get());

    // The title, centred over the frame in the band below the border's top
    // (a text element stands on its centre).
    auto title = kv::com::make<kv::engine::TextElement>();
    title->setText(LoadLocalizedString(kv::ids::IDS_LAYOUT).toStdString());
    title->setAnchor(d.titleAnchor.x, (d.frame.maxy + d.border.maxy) / 2);
    TextFont font = title->font();
    font.size = d.titlePoints;
    title->setFont(font);
    layer->add(title.get());

    // The north arrow, scale bar and legend in the band below the frame
    // follow the main frame.
    auto arrow = kv::com::make<kv::engine::NorthArrowElement>();
    arrow->setGeometry(kv::engine::makeEnvelope(d.northArrow.minx, d.northArrow.miny, d.northArrow.maxx, d.northArrow.maxy).get());
    arrow->setSize(arrow->size() * factor);
    arrow->setMapFrame(main.get());
    layer->add(arrow.get());

    auto bar = kv::com::make<kv::engine::ScaleBarElement>();
    bar->setGeometry(kv::engine::makeEnvelope(d.scaleBar.minx, d.scaleBar.miny, d.scaleBar.maxx, d.scaleBar.maxy).get());
    bar->setSizeFactor(factor);
    bar->setMapFrame(main.get());
    layer->add(bar.get());

    // The legend hangs from its place down to the border, in as many
    // columns as its rows need to keep their type sizes.
    auto legend = kv::com::make<kv::engine::LegendElement>();
    legend->setSizeFactor(factor);
    legend->setMapFrame(main.get());
    const double gap = (d.legend.miny - d.border.miny) / 4;
    legend->fitInto({d.legend.minx, d.border.miny + gap, d.legend.maxx, d.legend.maxy});
    layer->add(legend.get());

    // Every other map gets a frame of its own beside the sheet.
    double x = d.firstExtraFrame.x, y = d.firstExtraFrame.y;
    for (CMapFrameData* f : maps.others) {
        if (!f || f == maps.main) continue;
        auto extra = frameElement({x, y - 100, x + 100, y}, f, bind);
        if (f->DisplayTransformation)
            extra.query<IMapFrameElement>()->setMapExtent(f->DisplayTransformation->visibleBounds());
        layer->add(extra.get());
        x += d.extraFrameStep;
        y -= d.extraFrameStep;
    }
}

}  // namespace kv::layout
