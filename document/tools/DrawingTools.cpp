#include "document/tools/DrawingTools.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <cmath>

#include "engine/display/IDisplay.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/Activation.h"

using kv::com::ComPtr;

namespace kv::draw {

namespace {

// A drag shorter than this (pixels) is a click: no box is drawn.
constexpr int kClickSlop = 3;
// Ellipse outlines of the rubber band.
constexpr int kEllipseSteps = 48;

bool near(QPoint a, QPoint b, int slop) { return std::abs(a.x() - b.x()) <= slop && std::abs(a.y() - b.y()) <= slop; }

// A one-line editor that reports Escape.
class TextEditor : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> onEscape;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape && onEscape) {
            onEscape();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
};

}  // namespace

bool DrawingToolBase::deactivate()
{
    reset();
    return true;
}

void DrawingToolBase::reset()
{
    if (ctrl_) ctrl_->clearOverlay();
}

WKSPoint DrawingToolBase::toMap(QPoint p) const
{
    auto display = ctrl_ ? ctrl_->display() : ComPtr<IScreenDisplay>();
    auto t = display ? display->transformation() : ComPtr<IDisplayTransformation>();
    return t ? t->deviceToMap(p.x(), p.y()) : WKSPoint{double(p.x()), double(p.y())};
}

void DrawingToolBase::showBand(const std::vector<QPoint>& points, bool closed)
{
    if (!ctrl_) return;
    MapOverlayItem item;
    item.points.reserve(points.size());
    for (QPoint p : points) item.points.push_back(toMap(p));
    item.closed = closed;
    item.color = 0x0000FF;
    ctrl_->setOverlay({std::move(item)});
}

void DrawingToolBase::hand(IMapElement* element)
{
    if (ctrl_) ctrl_->clearOverlay();
    if (element && sink_) sink_(element);
}

DrawShapeTool::DrawShapeTool(const CGraphicTool& styles, ElementSink sink)
    : DrawingToolBase("Rectangle", "Draw a rectangle", styles, std::move(sink))
{
}

void DrawShapeTool::setKind(int32_t kind)
{
    reset();
    kind_ = kind;
}

void DrawShapeTool::reset()
{
    points_.clear();
    dragging_ = false;
    DrawingToolBase::reset();
}

void DrawShapeTool::mouseDown(int32_t button, int32_t, int32_t x, int32_t y)
{
    if (button != kButtonLeft || !ctrl_) return;
    const QPoint p(x, y);
    moving_ = p;
    if (dragKind()) {
        points_.assign(1, p);
        dragging_ = true;
        band();
        return;
    }
    // The press that opens a double click adds no second vertex.
    if (points_.empty() || !near(points_.back(), p, 1)) points_.push_back(p);
    band();
}

void DrawShapeTool::mouseMove(int32_t, int32_t, int32_t x, int32_t y)
{
    const QPoint p(x, y);
    if (points_.empty()) return;
    moving_ = p;
    if (kind_ == kDrawFreehand && dragging_ && !near(points_.back(), p, 1)) points_.push_back(p);
    band();
}

void DrawShapeTool::mouseUp(int32_t button, int32_t, int32_t x, int32_t y)
{
    if (button != kButtonLeft || !dragging_) return;
    dragging_ = false;
    moving_ = QPoint(x, y);
    if (kind_ == kDrawFreehand) {
        if (!near(points_.back(), moving_, 0)) points_.push_back(moving_);
        finishPath();
    } else {
        finishBox();
    }
}

void DrawShapeTool::doubleClick()
{
    if (kind_ != kDrawPolyline && kind_ != kDrawPolygon) return;
    // The double click's own place, where the pointer stands, is the last
    // vertex (whether or not its press came as a press of its own).
    if (!points_.empty() && !near(points_.back(), moving_, 1)) points_.push_back(moving_);
    finishPath();
}

void DrawShapeTool::keyDown(int32_t key, int32_t)
{
    // Escape drops the shape being drawn.
    if (key == 0x1B) reset();
}

void DrawShapeTool::band()
{
    if (points_.empty()) return;
    if (kind_ == kDrawRectangle || kind_ == kDrawEllipse) {
        const QRect r = QRect(points_.front(), moving_).normalized();
        std::vector<QPoint> outline;
        if (kind_ == kDrawRectangle) {
            outline = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
        } else {
            const double cx = r.center().x(), cy = r.center().y(), rx = r.width() / 2.0, ry = r.height() / 2.0;
            outline.reserve(kEllipseSteps);
            for (int i = 0; i < kEllipseSteps; ++i) {
                const double a = 2 * M_PI * i / kEllipseSteps;
                outline.emplace_back(int(std::lround(cx + rx * std::cos(a))), int(std::lround(cy + ry * std::sin(a))));
            }
        }
        showBand(outline, true);
        return;
    }
    std::vector<QPoint> path = points_;
    if (kind_ != kDrawFreehand && !near(path.back(), moving_, 0)) path.push_back(moving_);
    showBand(path, kind_ == kDrawPolygon);
}

void DrawShapeTool::finishBox()
{
    const QPoint a = points_.empty() ? moving_ : points_.front();
    points_.clear();
    if (near(a, moving_, kClickSlop)) {
        reset();
        return;
    }
    const WKSPoint p = toMap(a), q = toMap(moving_);
    auto box = kv::engine::makeEnvelope(std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y));
    auto element = kv::com::createInstance<IMapElement>(kv::engine::CLSID_RectangleElement);
    element->setGeometry(box.query<IGeometry>().get());
    element.query<IRectangleElement>()->setShape(kind_ == kDrawEllipse ? kShapeEllipse : kShapeRectangle);
    element->setSymbol(styles_.makeFillSymbol().get());
    hand(element.get());
}

void DrawShapeTool::finishPath()
{
    const bool area = kind_ == kDrawPolygon;
    std::vector<QPoint> points;
    points.swap(points_);
    dragging_ = false;
    if (points.size() < (area ? 3u : 2u)) {
        reset();
        return;
    }
    std::vector<WKSPoint> map;
    map.reserve(points.size());
    for (QPoint p : points) map.push_back(toMap(p));
    auto element = kv::com::createInstance<IMapElement>(kv::engine::CLSID_GeometryElement);
    element.query<IGeometryElement>()->setShape(kv::engine::makePath(map, area).get());
    if (area) element->setSymbol(styles_.makeFillSymbol().get());
    else
        element->setSymbol(styles_.makeLineSymbol().get());
    hand(element.get());
}

DrawMarkerTool::DrawMarkerTool(const CGraphicTool& styles, ElementSink sink)
    : DrawingToolBase("Marker", "Draw a marker", styles, std::move(sink))
{
}

void DrawMarkerTool::mouseDown(int32_t button, int32_t, int32_t x, int32_t y)
{
    if (button != kButtonLeft || !ctrl_) return;
    const WKSPoint p = toMap(QPoint(x, y));
    auto element = kv::com::createInstance<IMapElement>(kv::engine::CLSID_MarkerElement);
    element.query<IMarkerElement>()->setPosition(p.x, p.y);
    element->setSymbol(styles_.makeMarkerSymbol().get());
    hand(element.get());
}

DrawTextTool::DrawTextTool(const CGraphicTool& styles, ElementSink sink)
    : DrawingToolBase("Text", "Draw a text", styles, std::move(sink))
{
}

DrawTextTool::~DrawTextTool()
{
    if (editor_) delete editor_.data();
}

void DrawTextTool::mouseDown(int32_t button, int32_t, int32_t x, int32_t y)
{
    if (button != kButtonLeft || !ctrl_ || !ctrl_->widget()) return;
    // A click elsewhere first places the text being typed.
    commit();
    anchor_ = toMap(QPoint(x, y));
    auto* editor = new TextEditor(ctrl_->widget());
    editor->setObjectName(QStringLiteral("drawTextEditor"));
    editor->setFont(QFont(QString::fromStdString(styles_.fontName), std::max(6, styles_.fontSize)));
    editor->setMinimumWidth(120);
    editor->adjustSize();
    editor->move(x - editor->width() / 2, y - editor->height() / 2);
    editor->onEscape = [this] { reset(); };
    QObject::connect(editor, &QLineEdit::editingFinished, editor, [this] { commit(); });
    editor_ = editor;
    editor->show();
    editor->setFocus();
}

void DrawTextTool::reset()
{
    if (QLineEdit* editor = editor_) {
        editor_ = nullptr;
        QObject::disconnect(editor, nullptr, nullptr, nullptr);
        editor->hide();
        editor->deleteLater();
    }
    DrawingToolBase::reset();
}

void DrawTextTool::commit()
{
    QLineEdit* editor = editor_;
    if (!editor) return;
    const std::string text = editor->text().trimmed().toStdString();
    reset();
    if (text.empty()) return;
    auto element = kv::com::createInstance<IMapElement>(kv::engine::CLSID_TextElement);
    auto textElement = element.query<ITextElement>();
    textElement->setText(text);
    textElement->setAnchor(anchor_.x, anchor_.y);
    element->setSymbol(styles_.makeTextSymbol().get());
    hand(element.get());
}

}  // namespace kv::draw
