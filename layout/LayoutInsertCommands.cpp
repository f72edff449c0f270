// The page's Insert commands: legend, north arrow, scale bar, scale text
// and picture. New elements appear where the user looks: a legend, scale
// bar or scale text hangs from the centre of the visible part of the page
// (its top-left corner there), the others are centred on it; each is selected.
#include <cmath>

#include "document/PictureFile.h"
#include "document/IDocumentFrame.h"
#include "document/tools/CGraphicTool.h"
#include "engine/elements/LegendElement.h"
#include "engine/elements/NorthArrowElement.h"
#include "engine/elements/PictureElement.h"
#include "engine/elements/ScaleBarElement.h"
#include "engine/elements/ScaleTextElement.h"
#include "engine/geometry/Geometries.h"
#include "layout/CLayoutView.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

template <class T>
ComPtr<IMapElement> asElement(const ComPtr<T>& e)
{
    return ComPtr<IMapElement>(static_cast<IMapElement*>(e.get()));
}

}  // namespace

void CLayoutView::registerInsertCommands()
{
    // A new surround opens its properties at once; Cancel there takes it away.
    onCommand(ID_INSERT_LEGEND, [this] { insertWithProperties(&CLayoutView::OnInsertLegend); });
    onCommand(ID_INSERT_NORTH_ARROW, [this] { insertWithProperties(&CLayoutView::OnInsertNorthArrow); });
    onCommand(ID_INSERT_SCALE_BAR, [this] { insertWithProperties(&CLayoutView::OnInsertScaleBar); });
    onCommand(ID_INSERT_SCALE_TEXT, [this] { insertWithProperties(&CLayoutView::OnInsertScaleText); });
    onCommand(ID_DRAW_PICTURE, [this] { OnInsertPicture(); });
    // The surrounds need a map frame on the page to follow.
    for (int id : {ID_INSERT_LEGEND, ID_INSERT_NORTH_ARROW, ID_INSERT_SCALE_BAR, ID_INSERT_SCALE_TEXT})
        onUpdate(id, [this](kv::framework::CmdUI& ui) { ui.Enable(canInsert() && surroundFrame()); });
    onUpdate(ID_DRAW_PICTURE, [this](kv::framework::CmdUI& ui) {
        ui.Enable(canInsert());
        ui.SetCheck(false);
    });
}

bool CLayoutView::canInsert() const { return graphicsLayer_ && pageSetUp(); }

ComPtr<IMapElement> CLayoutView::surroundFrame() const
{
    if (auto current = GetMapFrameElement()) return current;
    const auto frames = CollectMapFrameElements();
    return frames.empty() ? ComPtr<IMapElement>() : frames.front();
}

WKSEnvelope CLayoutView::centredBox(double width, double height) const
{
    const double cx = (visible_.left + visible_.right) / 2, cy = (visible_.top + visible_.bottom) / 2;
    return {cx - width / 2, cy - height / 2, cx + width / 2, cy + height / 2};
}

WKSEnvelope CLayoutView::boxFromCentre(double width, double height) const
{
    const double cx = (visible_.left + visible_.right) / 2, cy = (visible_.top + visible_.bottom) / 2;
    return {cx, cy - height, cx + width, cy};
}

void CLayoutView::insertElement(IMapElement* element)
{
    // One undo step: Undo takes the element away with its selection.
    const bool outer = editOpen_;
    if (!outer) BeginPageEdit();
    graphicsLayer_->add(element);
    if (auto selection = graphicsLayer_.query<IElementSelection>()) {
        selection->clearSelection();
        selection->select(element);
    }
    if (!outer) EndPageEdit();
    RefreshPage(false);
    markModified();
}

ComPtr<IMapElement> CLayoutView::OnInsertLegend()
{
    auto frame = surroundFrame();
    if (!canInsert() || !frame) return {};
    auto legend = kv::com::make<kv::engine::LegendElement>();
    legend->setSizeFactor(GetPageScaleToA4());
    legend->setMapFrame(frame.get());
    // As large as its rows in their type sizes on the paper.
    const QSizeF size = legend->naturalSize();
    const WKSEnvelope box = boxFromCentre(size.width(), size.height());
    legend->setGeometry(kv::engine::makeEnvelope(box.minx, box.miny, box.maxx, box.maxy).get());
    // Framed in the default fill's outline, not filled.
    if (const CGraphicTool* styles = documentFrame().graphicStyles()) {
        auto background = styles->makeFillSymbol();
        if (auto simple = background.query<ISimpleFillSymbol>()) simple->setStyle(kFillHollow);
        legend->setSymbol(background.query<ISymbol>().get());
    }
    insertElement(legend.get());
    return asElement(legend);
}

ComPtr<IMapElement> CLayoutView::OnInsertNorthArrow()
{
    auto frame = surroundFrame();
    if (!canInsert() || !frame) return {};
    // The square the default page gives its arrow.
    const double side = 0.105 * std::abs(page_.top - page_.bottom);
    auto arrow = kv::com::make<kv::engine::NorthArrowElement>();
    const WKSEnvelope box = centredBox(side, side);
    arrow->setGeometry(kv::engine::makeEnvelope(box.minx, box.miny, box.maxx, box.maxy).get());
    arrow->setSize(arrow->size() * GetPageScaleToA4());
    arrow->setMapFrame(frame.get());
    insertElement(arrow.get());
    return asElement(arrow);
}

ComPtr<IMapElement> CLayoutView::OnInsertScaleBar()
{
    auto frame = surroundFrame();
    if (!canInsert() || !frame) return {};
    const double w = std::abs(page_.right - page_.left), h = std::abs(page_.top - page_.bottom);
    auto bar = kv::com::make<kv::engine::ScaleBarElement>();
    const WKSEnvelope box = boxFromCentre(0.85 * w / 3, 0.14 * h / 5);
    bar->setGeometry(kv::engine::makeEnvelope(box.minx, box.miny, box.maxx, box.maxy).get());
    bar->setSizeFactor(GetPageScaleToA4());
    bar->setMapFrame(frame.get());
    insertElement(bar.get());
    return asElement(bar);
}

ComPtr<IMapElement> CLayoutView::OnInsertScaleText()
{
    auto frame = surroundFrame();
    if (!canInsert() || !frame) return {};
    const double w = std::abs(page_.right - page_.left), h = std::abs(page_.top - page_.bottom);
    auto text = kv::com::make<kv::engine::ScaleTextElement>();
    const WKSEnvelope box = boxFromCentre(0.85 * w / 3, 0.14 * h / 5);
    text->setGeometry(kv::engine::makeEnvelope(box.minx, box.miny, box.maxx, box.maxy).get());
    text->setSizeFactor(GetPageScaleToA4());
    text->setMapFrame(frame.get());
    insertElement(text.get());
    return asElement(text);
}

ComPtr<IMapElement> CLayoutView::OnInsertPicture()
{
    if (!canInsert()) return {};
    const QString path = ChoosePictureFile(this);
    return path.isEmpty() ? ComPtr<IMapElement>() : InsertPictureFile(path);
}

ComPtr<IMapElement> CLayoutView::InsertPictureFile(const QString& path)
{
    if (!canInsert()) return {};
    auto picture = ReadPictureFile(path, this);
    if (!picture) return {};
    // A quarter of the visible width, keeping the picture's own shape.
    const QSizeF natural = picture->naturalSize();
    const double w = std::abs(visible_.right - visible_.left) / 4;
    const double h = natural.width() > 0 ? w * natural.height() / natural.width() : w;
    const WKSEnvelope box = centredBox(w, h);
    picture->setGeometry(kv::engine::makeEnvelope(box.minx, box.miny, box.maxx, box.maxy).get());
    insertElement(picture.get());
    return asElement(picture);
}
