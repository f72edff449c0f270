#pragma once
// What a print of the map shows: a red square marker put on the map, the
// colour a layer draws with, and the pixels of a printed page that have a
// colour.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdlib>

#include "common/graphics/GraphicElements.h"
#include "document/CKestrava3View.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IFeatureRenderer.h"
#include "engine/carto/IMap.h"
#include "engine/carto/IMapElements.h"
#include "engine/carto/IMapLayer.h"
#include "engine/carto/ISymbol.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/elements/IElements.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/carto/CartoClassIds.h"
#include "platform/com/Activation.h"

namespace kv::test {

// A red square marker of the given size (points) at a map point.
inline kv::com::ComPtr<IMapElement> RedSquareMarkerAt(double x, double y, double points)
{
    auto symbol = kv::com::createInstance<ISimpleMarkerSymbol>(kv::engine::CLSID_SimpleMarkerSymbol);
    symbol->setStyle(kMarkerSquare);
    symbol->setSize(points);
    symbol->setColor(0x0000FF);
    symbol->setOutlineColor(kNoColor);
    auto element = kv::com::createInstance<IMapElement>(kv::engine::CLSID_MarkerElement);
    element.query<IMarkerElement>()->setPosition(x, y);
    element->setSymbol(symbol.query<ISymbol>().get());
    return element;
}

// Puts that marker at the centre of what the view shows, into the graphics of its active map.
inline bool AddMarkerAtViewCentre(CKestrava3View& view, double points)
{
    auto graphics = FindGraphicsLayer(view.GetActiveMap().query<IMapElements>().get());
    if (!graphics) return false;
    const WKSEnvelope shown = view.displayTransformation()->visibleBounds();
    graphics->add(RedSquareMarkerAt((shown.minx + shown.maxx) / 2, (shown.miny + shown.maxy) / 2, points).get());
    return true;
}

// The colour of a layer's one symbol (its simple renderer's); invalid for another renderer.
inline QColor LayerColour(IUnknown* layer)
{
    auto features = kv::com::query<IFeatureLayer>(layer);
    auto simple = features ? features->renderer().query<ISimpleRenderer>() : kv::com::ComPtr<ISimpleRenderer>();
    auto symbol = simple ? simple->symbol() : kv::com::ComPtr<ISymbol>();
    if (!symbol) return {};
    const uint32_t c = symbol->color();
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The pixels of a picture within `tolerance` of a colour in each channel.
inline int PixelsOf(const QImage& picture, const QColor& colour, int tolerance = 6)
{
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            n += std::abs(qRed(p) - colour.red()) <= tolerance && std::abs(qGreen(p) - colour.green()) <= tolerance &&
                 std::abs(qBlue(p) - colour.blue()) <= tolerance;
        }
    return n;
}

// The rectangle around the pure red pixels of a picture (a red marker); empty when there are none.
inline QRect RedBox(const QImage& picture)
{
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (qRed(p) > 240 && qGreen(p) < 20 && qBlue(p) < 20) box |= QRect(x, y, 1, 1);
        }
    return box;
}

// A page printed from the map view, read back at `dpi`: the layer's features
// cover a good part of it in their colour, and the red square marker of
// `points` put at the centre of the view is there at its size, in the
// middle of the page.
inline void ExpectPrintedMapWithMarker(const QImage& page, int dpi, const QColor& features, double points)
{
    ASSERT_FALSE(page.isNull()) << "nothing printed";
    ASSERT_TRUE(features.isValid());
    const int all = page.width() * page.height();
    EXPECT_GT(PixelsOf(page, features), all / 30) << "the features drawn in their colour";
    const QRect marker = RedBox(page);
    ASSERT_FALSE(marker.isEmpty()) << "the marker is printed";
    const double across = points * dpi / 72;
    EXPECT_NEAR(marker.width(), across, 2);
    EXPECT_NEAR(marker.height(), across, 2);
    // The map is centred in the printable area; margins may differ by a little.
    const QPointF middle(page.width() / 2.0, page.height() / 2.0);
    EXPECT_NEAR(marker.center().x(), middle.x(), dpi / 4.0);
    EXPECT_NEAR(marker.center().y(), middle.y(), dpi / 4.0);
}

}  // namespace kv::test
