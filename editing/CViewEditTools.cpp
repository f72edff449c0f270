// The map view's edit tools and tasks, the Select Features (for Edit) box,
// the sketch feedback and the drawing over the map picture.
#include "editing/CViewEditTools.h"

#include <QAction>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "common/data/FeatureAccess.h"
#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "common/values/Angles.h"
#include "common/values/NumberText.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/MapEditState.h"
#include "document/CMapFrameData.h"
#include "document/EditUndoGroup.h"
#include "document/EventSink.h"
#include "document/IDocumentFrame.h"
#include "editing/CEditSession.h"
#include "editing/CEditTarget.h"
#include "editing/EditPanes.h"
#include "editing/EditorMenuButton.h"
#include "editing/EditingFrames.h"
#include "engine/control/IMapOverlayHost.h"
#include "engine/geometry/ISpatialReference.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/EventApplication.h"
#include "engine/editing/EditTasks.h"
#include "engine/editing/TaskFeatures.h"
#include "editing/CEditUndoRedo.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

struct ToolClass {
    int id;
    CLSID clsid;
};
// The tool objects of the editing component, one per tool command.
const ToolClass kToolClasses[] = {
    {ID_EDITOR_SKETCH_TOOL, kv::com::guid("{382A36C3-6151-4F85-97D4-460FAEC12C4E}")},
    {ID_EDITOR_MIDPOINT_TOOL, kv::com::guid("{68C4733D-17F3-44B6-B20A-FFD246EBD7AC}")},
    {ID_EDITOR_NEAREST_DISTANCE_TOOL, kv::com::guid("{19567A9C-FE41-4752-B3E4-CBF2CEC45F15}")},
    {ID_EDITOR_RECTANGLE_TOOL, kv::com::guid("{29C6CCAB-0C37-4792-B0B8-C056238C04E6}")},
    {ID_EDITOR_CIRCLE_TOOL, kv::com::guid("{FD74ECBE-3C65-4042-81DD-E264BC239689}")},
    {ID_EDITOR_ARC_TOOL, kv::com::guid("{59BC7DA0-111C-4184-9FA2-BBAB69A9F4F1}")},
    {ID_EDITOR_INTERSECTION_TOOL, kv::com::guid("{05D8EE75-2024-4E66-AAA0-90A534B79314}")},
    {ID_EDITOR_DISTANCE_DISTANCE_TOOL, kv::com::guid("{C0F6BA81-AD07-4752-8F7A-E8A78BD34378}")},
    {ID_EDITOR_DIRECTION_DISTANCE_TOOL, kv::com::guid("{069DDEC5-BF2D-42B9-9887-825D3DCB320A}")},
    {ID_EDITOR_SPLIT_TOOL, kv::com::guid("{FC13D331-9143-47AF-B8E4-439598AA3895}")},
    {ID_EDITOR_SCALE_TOOL, kv::com::guid("{0FF8D3DC-BC83-46C4-A0C0-00404313C181}")},
    {ID_EDITOR_EXTEND_TOOL, kv::com::guid("{6078CB73-B3B3-40D3-A856-B5B61B58020D}")},
    {ID_EDITOR_TRIM_TOOL, kv::com::guid("{D57E7494-FB9E-4ADA-B6B8-A2D9D7610545}")},
    {ID_EDITOR_SELECT_FEATURES, kv::com::guid("{4C5EE839-399D-4B7F-8864-12A2365517F0}")},
    {ID_EDITOR_ROTATE_FEATURES, kv::com::guid("{AABDB90C-97D3-42C8-AFD4-6E7194D2F814}")},
    {ID_EDITOR_TRACE_TOOL, kv::com::guid("{602D52F5-2077-4145-91B9-EC903F4C5732}")},
};

// The task objects, made anew each time a task is chosen, and the kind of
// sketch each works on (-1: the target's, -2: the modified feature's).
// Reshape names no kind, yet its task takes only a line: the geometry
// editor is asked for one (it would keep the kind of the sketch before).
struct TaskClass {
    int id;
    CLSID clsid;
    int sketchKind;
    int drawnKind = 0;
};
const TaskClass kTaskClasses[] = {
    {ID_EDITOR_CREATE_NEW_FEATURE, kv::com::guid("{C2D680ED-1A5E-4D92-850B-631590F15FF0}"), -1},
    {ID_EDITOR_MODIFY_FEATURE, kv::com::guid("{8DBBC18C-49A0-4B55-B9EF-964DB7EEAEF2}"), -2},
    {ID_EDITOR_CUT_FEATURES, kv::com::guid("{D82A22C5-42C9-429A-A82A-CC4D155E78E8}"), 2},
    {ID_EDITOR_SELECT_BY_POLYLINE, kv::com::guid("{8E3F5D5F-58B3-4263-87C7-3AABF4655EEC}"), 2},
    {ID_EDITOR_SELECT_BY_POLYGON, kv::com::guid("{CD599DEC-5756-46A5-9A2E-3BDBDD67FE69}"), 3},
    {ID_EDITOR_EXTEND_TRIM_FEATURES, kv::com::guid("{6F853598-C477-4ACD-8F11-DB887B8F68A4}"), 2},
    {ID_EDITOR_MIRROR_FEATURES, kv::com::guid("{2B9B7B02-4816-47B4-B3EE-F5316B31BB70}"), 2},
    {ID_EDITOR_AUTO_COMPLETE_POLYGON, kv::com::guid("{7DD6227A-1A5F-4B42-B67E-BDF6AB210D4D}"), 2},
    {ID_EDITOR_RESHAPE_FEATURE, kv::com::guid("{1EC1CDDB-4608-44AD-851F-30AE92BF448A}"), 0, 2},
};

const TaskClass* taskClass(int id)
{
    for (const TaskClass& t : kTaskClasses)
        if (t.id == id) return &t;
    return nullptr;
}

// An object of a class this program may lack: none when it is not there.
template <class I>
ComPtr<I> makeOptional(const CLSID& clsid)
{
    void* pv = nullptr;
    if (FAILED(kv::com::createInstance(clsid, I::iid, &pv)) || !pv) return {};
    ComPtr<I> object;
    *object.put() = static_cast<I*>(pv);
    return object;
}

// The pointer of each kind of tool: the construction cross, the arrow of
// Select Features (for Edit), the turning hand of Rotate Features.
QCursor toolCursor(int id)
{
    if (id == 0) return QCursor(Qt::ArrowCursor);
    if (id == ID_EDITOR_SELECT_FEATURES) return QCursor(Qt::PointingHandCursor);
    if (id == ID_EDITOR_ROTATE_FEATURES) return QCursor(Qt::OpenHandCursor);
    return QCursor(Qt::CrossCursor);
}

QColor colorOf(uint32_t colorref)
{
    return QColor(int(colorref & 0xFF), int((colorref >> 8) & 0xFF), int((colorref >> 16) & 0xFF));
}

// The tools whose double click finishes the sketch through Finish Sketch.
bool finishesOnDoubleClick(int id)
{
    return id == ID_EDITOR_SKETCH_TOOL || id == ID_EDITOR_MIDPOINT_TOOL || id == ID_EDITOR_NEAREST_DISTANCE_TOOL ||
           id == ID_EDITOR_ARC_TOOL || id == ID_EDITOR_TRACE_TOOL;
}

// The Selection Mode menu's choice as the combination code of Select
// Features by Polyline and by Polygon.
int32_t sketchSelectionMethod(const CKestrava3View& view)
{
    const CKestrava3Doc* doc = view.document();
    switch (doc ? doc->interactiveSelectionMode : ID_SELECTION_MODE_NEW) {
    case ID_SELECTION_MODE_APPEND: return kSelectAdd;
    case ID_SELECTION_MODE_REMOVE: return kSketchSelectRemove;
    case ID_SELECTION_MODE_SELECT_FROM: return kSelectKeepCommon;
    default: return kSelectReplace;
    }
}

// A measurement in the program's number of decimal places, without trailing zeros.
QString measureText(double value)
{
    QString text = QString::number(value, 'f', std::clamp(mapViewSettings().decimalplace, 0, 15));
    TrimTrailingZeros(text);
    return text;
}

}  // namespace

CViewEditTools::CViewEditTools(CKestrava3View* view) : QObject(view), view_(view) {}

void CViewEditTools::installPainter()
{
    if (painterInstalled_ || !view_) return;
    if (auto host = view_->mapControl().query<IMapOverlayHost>()) {
        QPointer<CViewEditTools> self(this);
        host->setOverlayPainter([self](QPainter& p) {
            if (self) self->PaintOverlay(p);
        });
        painterInstalled_ = true;
    }
}

// The object goes with its view, as the view's child, after the view's own
// part is gone: it touches the view no more (the overlay painter holds it by
// a guarded pointer and paints nothing once it is gone).
CViewEditTools::~CViewEditTools()
{
    if (editorSink_) editorSink_->unadvise();
}

CViewEditTools* CViewEditTools::of(CKestrava3View* view)
{
    if (!view) return nullptr;
    if (auto* tools = view->findChild<CViewEditTools*>(QString(), Qt::FindDirectChildrenOnly)) return tools;
    return new CViewEditTools(view);
}

CMapFrameData* CViewEditTools::activeFrame() const { return kv::editing::ActiveFrame(view_); }
CEditSession* CViewEditTools::session() const { return CEditSession::of(view_); }
MapEditState& CViewEditTools::editState() const { return view_->editState(); }

bool CViewEditTools::editing() const
{
    CMapFrameData* frame = activeFrame();
    return frame && frame->IsEditing;
}

bool CViewEditTools::isEditTool(int id)
{
    return (id >= ID_EDITOR_SKETCH_TOOL && id <= ID_EDITOR_SPLIT_TOOL) || id == ID_EDITOR_SCALE_TOOL ||
           id == ID_EDITOR_EXTEND_TOOL || id == ID_EDITOR_TRIM_TOOL || id == ID_EDITOR_ROTATE_FEATURES ||
           id == ID_EDITOR_TRACE_TOOL;
}

void CViewEditTools::makeObjects()
{
    if (made_ || !view_) return;
    made_ = true;
    editState().setEditEnvironment(makeOptional<IEditEnvironment>(kv::engine::clsid::EditEnvironment));
    IGeometryEditTool* editor = editState().geometryEditTool().get();
    if (editState().editEnvironment() && editor) editState().editEnvironment()->setGeometryEditor(editor);
    for (const ToolClass& c : kToolClasses) {
        auto tool = makeOptional<IEditTool>(c.clsid);
        if (!tool) continue;
        tool->bind(editor, editState().editEnvironment().get());
        tools_[c.id] = tool;
    }
    // The sketch shown over the map follows every change of it.
    if (editor) {
        QPointer<CViewEditTools> self(this);
        auto sink = kv::com::make<EventSink<_IGeometryModifiedEvents>>([self](DISPID, DISPPARAMS*) {
            if (self) self->repaint();
        });
        if (sink->advise(editor)) editorSink_ = sink;
    }
}

ComPtr<IEditTool> CViewEditTools::tool(int id)
{
    makeObjects();
    auto it = tools_.find(id);
    return it == tools_.end() ? ComPtr<IEditTool>() : it->second;
}

void CViewEditTools::repaint()
{
    if (!view_) return;
    if (auto host = view_->mapControl().query<IMapOverlayHost>()) host->repaintOverlay();
}

void CViewEditTools::setStatus(const QString& text)
{
    feedback_ = text;
    documentFrame().setStatusText(text);
}

bool CViewEditTools::runCommand(int id)
{
    CKestrava3App* app = CKestrava3App::theApp();
    CMainFrame* frame = app ? app->mainFrame() : nullptr;
    return frame && frame->router() && frame->router()->execute(id);
}

void CViewEditTools::OnSketchTool(int id)
{
    if (!view_) return;
    makeObjects();
    if (auto arc = editState().currentEditTool().query<IArcTool>()) arc->leave();
    auto& settings = mapViewSettings();
    settings.currentToolId = 0;
    view_->SetCurrentMapTool(nullptr);
    settings.currentToolId = id;
    // The pointer stays with the map window until the next switch.
    if (auto control = view_->mapControl()) {
        control->setMouseIcon(toolCursor(id));
        if (QWidget* w = control->widget()) w->setCursor(toolCursor(id));
    }
    if (editState().currentEditTool()) editState().currentEditTool()->deactivate();
    editState().setCurrentEditTool(id ? tool(id) : nullptr);
    boxing_ = false;
    if (editState().currentEditTool()) {
        editState().currentEditTool()->bind(editState().geometryEditTool().get(), editState().editEnvironment().get());
        auto target = view_->GetCommandTarget();
        if (auto command = editState().currentEditTool().query<IKvCommand>())
            command->onCreate(target.get());
        else
            editState().currentEditTool()->setHook(target.get());
        BindSnapping();
    }
    if (marker_ != QPoint(-1, -1)) {
        marker_ = QPoint(-1, -1);
        repaint();
    }
    if (view_->isVisible()) view_->setFocus();
}

void CViewEditTools::BindSnapping()
{
    if (!view_) return;
    CMapFrameData* frame = activeFrame();
    if (editState().currentEditTool()) editState().currentEditTool()->setSnapEnvironment(frame ? frame->LayerSnap.get() : nullptr);
}

void CViewEditTools::OnEditTask(int id)
{
    if (!view_) return;
    makeObjects();
    CEditSession* edits = session();
    edits->setCurrentEditTask(id);
    // The task button shows the task in force, however it was chosen (a
    // double click on a feature, the bus, the menu).
    if (id != 0) kv::editing::ShowOnEditorMenuButton(id);
    if ((edits->modifiedKind() & 0xFF) == 1 && (id == ID_EDITOR_CUT_FEATURES || id == ID_EDITOR_EXTEND_TRIM_FEATURES))
        OnSketchTool(ID_EDITOR_SELECT_FEATURES);
    const TaskClass* cls = taskClass(id);
    ComPtr<IEditTask> task = cls ? makeOptional<IEditTask>(cls->clsid) : nullptr;
    CMapFrameData* frame = activeFrame();
    bool loaded = false;
    if (id == ID_EDITOR_MODIFY_FEATURE && frame) {
        std::vector<ComPtr<IMapLayer>> layers;
        // With more or fewer than one selected feature the feature modified
        // before stays.
        if (frame->CountSelectedFeatures(&layers) == 1 && !layers.empty()) {
            auto layer = layers.front().query<IFeatureLayer>();
            auto selection = layers.front().query<IFeatureSelection>();
            auto filter = selection ? GetSelectionFilter(selection.get()) : nullptr;
            auto featureClass = layer ? layer->featureClass() : nullptr;
            ComPtr<IFeature> feature;
            if (filter && featureClass)
                if (auto cursor = OpenFeatureCursor(featureClass.get(), filter.get(), layers.front().get()))
                    feature = cursor->next();
            if (feature) {
                edits->setModifiedFeature(feature, layer->geometryKind() + (IsMultiPointLayer(layer.get()) ? 256 : 0),
                                          layer.get());
                SetEditVertexFeature(feature->geometry().get());
                loaded = true;
            }
        }
        // The sketch of the task before is no shape of the kept feature:
        // the sketch shows that feature as it is now, or nothing.
        if (!loaded) SetEditVertexFeature(ModifiedFeatureShape().get());
    }
    // Every other task starts from an empty sketch of the kind it draws (the
    // target's kind with Create New Feature, multipoints included), in the
    // map's system: a shape drawn or loaded for the task before would
    // otherwise be taken as this task's cutter, axis or new feature.
    if (IGeometryEditTool* editor = editState().geometryEditTool().get(); editor && id != ID_EDITOR_MODIFY_FEATURE) {
        int kind = GetSketchGeometryType();
        if (id == ID_EDITOR_CREATE_NEW_FEATURE && frame) kind = frame->EditTargetKind;
        if (const TaskClass* drawn = taskClass(id); drawn && drawn->drawnKind > 0) kind = drawn->drawnKind;
        auto t = view_->displayTransformation();
        if (kind > 0)
            editor->startSketch(kind, false, false, t ? t->spatialReference().get() : nullptr);
        else
            editor->setGeometry(nullptr);
        ResetFeedback();
    }
    // The task works on the frame's target with the view's editor and map.
    if (task) {
        task->setTargetLayer(frame ? frame->EditTargetLayer.get() : nullptr);
        task->bind(editState().geometryEditTool().get(), view_->GetCommandTarget().get());
    }
    if (editState().editEnvironment()) editState().editEnvironment()->setCurrentTask(task.get());
    edits->TellModifyTask();
    TellSelectionMethod();
    repaint();
    if (view_->isVisible()) view_->setFocus();
}

int CViewEditTools::RebindModifyTask()
{
    CEditSession* edits = session();
    if (!view_ || !edits || edits->currentEditTask() != ID_EDITOR_MODIFY_FEATURE || !editState().editEnvironment()) return 0;
    auto task = editState().editEnvironment()->currentTask();
    if (!task) return 0;
    CMapFrameData* frame = activeFrame();
    task->setTargetLayer(frame ? frame->EditTargetLayer.get() : nullptr);
    task->bind(editState().geometryEditTool().get(), view_->GetCommandTarget().get());
    return 0;
}

int CViewEditTools::GetSketchGeometryType() const
{
    CEditSession* edits = session();
    const int task = edits ? edits->currentEditTask() : 0;
    const TaskClass* cls = taskClass(task);
    if (!cls) return 0;
    if (cls->sketchKind == -1) {
        CMapFrameData* frame = activeFrame();
        return frame ? frame->EditTargetKind & 0xFF : 0;
    }
    if (cls->sketchKind == -2) return edits->modifiedFeature() ? edits->modifiedKind() & 0xFF : 0;
    return cls->sketchKind;
}

void CViewEditTools::FinishSketchOnDblClick()
{
    if (!view_) return;
    if (!finishesOnDoubleClick(mapViewSettings().currentToolId)) return;
    CEditSession* edits = session();
    const bool shift = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    const int command = edits && edits->currentEditTask() == ID_EDITOR_CREATE_NEW_FEATURE && shift ? ID_SKETCH_FINISH_PART
                                                                                                    : ID_SKETCH_FINISH;
    if (runCommand(command)) return;
    // Without the sketch commands the sketch is finished here: the tool hears
    // of the double click, the current task takes the sketch as one undo step.
    if (editState().currentEditTool()) editState().currentEditTool()->doubleClick();
    if (command == ID_SKETCH_FINISH_PART) {
        if (editState().geometryEditTool()) editState().geometryEditTool()->finishPart();
        return;
    }
    if (!editState().editEnvironment()) return;
    bool changed = false;
    {
        EditUndoGroup step;
        changed = editState().editEnvironment()->finishSketch();
    }
    if (changed)
        if (auto target = view_->GetCommandTarget()) target->refresh();
    repaint();
}

bool CViewEditTools::SelectFeaturesByClickOrBox(const QRect& pixels, int shift)
{
    if (!view_) return false;
    auto target = view_->GetCommandTarget();
    auto group = view_->GetActiveMap().query<ILayerGroup>();
    if (!group || group->count() == 0) {
        if (target) target->refresh();
        return false;
    }
    // While the frame is editing, the tool selects what can be edited: the
    // features of the layers in the session that are drawn, a click the edit
    // target's before the others'.
    CMapFrameData* frame = activeFrame();
    view_->SelectFeaturesByClickOrBox(pixels, (shift & 1) != 0, editing(),
                                      editing() && frame ? frame->EditTargetLayer.get() : nullptr);
    if (CEditSession* edits = session()) edits->OnEditSelectionChanged(true);
    return true;
}

void CViewEditTools::DrawSketchFeedback(int x, int y)
{
    if (!view_) return;
    QString text;
    CMapFrameData* frame = activeFrame();
    IGeometryEditTool* editor = editState().geometryEditTool().get();
    auto t = view_->displayTransformation();
    if (mapViewSettings().currentToolId == ID_EDITOR_SKETCH_TOOL && editor && t && frame &&
        (frame->EditTargetKind & 0xFF) != 1) {
        const int32_t parts = editor->partCount();
        const int32_t part = parts - 1;
        const int32_t count = parts > 0 ? editor->vertexCount(part) : 0;
        int kind = editor->geometryKind() & 0xFF;
        if (kind == 0) kind = GetSketchGeometryType();
        if (count >= 1 && (kind == 2 || kind == 3)) {
            // Measured from the sketch itself: its current part's last and
            // first vertices and that part's length.
            const WKSPoint cursor = t->deviceToMap(x, y);
            const SketchVertex last = editor->vertex(part, count - 1);
            const SketchVertex first = editor->vertex(part, 0);
            double partLength = 0;
            SketchVertex prev = first;
            for (int32_t i = 1; i < count; ++i) {
                const SketchVertex v = editor->vertex(part, i);
                partLength += std::hypot(v.x - prev.x, v.y - prev.y);
                prev = v;
            }
            const double segment = std::hypot(cursor.x - last.x, cursor.y - last.y);
            double total = partLength + segment;
            if (kind == 3) total += std::hypot(first.x - cursor.x, first.y - cursor.y);
            QString length = measureText(segment);
            if (kv::com::query<IProjectedCoordinateSystem>(t->spatialReference().get()))
                length += LoadLocalizedString(IDS_METERS_ABBREV);
            // The helper measures the vector from its second point to its first.
            const QString direction = measureText(AzimuthDegrees(cursor.x, cursor.y, last.x, last.y));
            text = LoadLocalizedString(kind == 3 ? IDS_MEASURE_POLYGON : IDS_MEASURE_POLYLINE);
            const QString totalText = measureText(total);
            // The labels carry three %s in the order length, direction, total.
            for (const QString& arg : {length, direction, totalText}) {
                const int at = text.indexOf(QStringLiteral("%s"));
                if (at < 0) break;
                text.replace(at, 2, arg);
            }
        }
    }
    // The snap tip leads the status bar while the tips are on.
    if (editor && editor->snapTips())
        if (auto draw = kv::com::query<ISketchDraw>(editState().currentEditTool().get())) {
            const QString tip = QString::fromStdString(draw->snapTip());
            if (!tip.isEmpty()) text = text.isEmpty() ? tip : tip + QStringLiteral("    ") + text;
        }
    setStatus(text);
    marker_ = QPoint(x, y);
    repaint();
}

void CViewEditTools::installSketchKeys()
{
    if (keysInstalled_ || !view_) return;
    CKestrava3App* app = CKestrava3App::theApp();
    CMainFrame* frame = app ? app->mainFrame() : nullptr;
    kv::framework::CommandRouter* router = frame ? frame->router() : nullptr;
    if (!router) return;
    keysInstalled_ = true;
    // Finish Sketch and Remove Sketch take the keys the sketch menus show
    // while the map has the keyboard. Only there: elsewhere in the window
    // F2 renames and Ctrl+Delete deletes a word, and those widgets keep them.
    for (int id : {ID_SKETCH_FINISH, ID_SKETCH_REMOVE}) {
        QAction* command = router->action(id);
        auto* key = new QAction(view_);
        key->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        key->setShortcuts(command->shortcuts());
        // Keys given anew (Customize, the restored workspace) follow.
        connect(command, &QAction::changed, key, [key, command] {
            if (key->shortcuts() != command->shortcuts()) key->setShortcuts(command->shortcuts());
        });
        connect(key, &QAction::triggered, this, [this, command, id] {
            CKestrava3App* app = CKestrava3App::theApp();
            CMainFrame* main = app ? app->mainFrame() : nullptr;
            if (!main || !main->router()) return;
            // As the menus offer it: nothing while there is no sketch to finish or remove.
            main->router()->updateAction(command);
            if (command->isEnabled()) runCommand(id);
        });
        view_->addAction(key);
    }
}

void CViewEditTools::CaptureMapBackBuffer()
{
    installPainter();
    installSketchKeys();
    captured_ = true;
    BindSnapping();
    repaint();
}

void CViewEditTools::FreeMapBackBuffer()
{
    captured_ = false;
    marker_ = QPoint(-1, -1);
    boxing_ = vertexHeld_ = false;
    featureDrag_.drop();
    repaint();
}

bool CViewEditTools::RestoreMapBackBuffer()
{
    if (!captured_ || !view_) return false;
    // The feedback goes; while a map viewer holds the view, its window is left alone.
    marker_ = QPoint(-1, -1);
    if (!view_->viewerData()) repaint();
    return true;
}

void CViewEditTools::RestoreMapImageAndVertices()
{
    if (RestoreMapBackBuffer()) DrawVertexSelection();
}

bool CViewEditTools::DrawVertexSelection()
{
    IGeometryEditTool* editor = view_ ? editState().geometryEditTool().get() : nullptr;
    if (!editor || editor->partCount() < 1) return false;
    // The highlight is painted over the sketch on the repaint.
    repaint();
    return true;
}

void CViewEditTools::StartTargetSketch(int kind)
{
    IGeometryEditTool* editor = view_ ? editState().geometryEditTool().get() : nullptr;
    if (!editor || kind <= 0) return;
    auto t = view_->displayTransformation();
    editor->startSketch(kind, false, false, t ? t->spatialReference().get() : nullptr);
    ResetFeedback();
}

void CViewEditTools::ResetFeedback()
{
    marker_ = QPoint(-1, -1);
    // The measurements leave the status bar; another text there stays.
    if (!feedback_.isEmpty()) setStatus(QString());
    repaint();
}

void CViewEditTools::SetEditVertexFeature(IGeometry* shape)
{
    CEditSession* edits = session();
    if (!shape && !(edits && edits->currentEditTask() == ID_EDITOR_MODIFY_FEATURE)) return;
    SetSketchGeometry(shape);
}

ComPtr<IGeometry> CViewEditTools::ModifiedFeatureShape() const
{
    CEditSession* edits = session();
    if (!edits || !edits->modifiedFeature() || !edits->modifiedLayer()) return {};
    auto featureClass = edits->modifiedLayer()->featureClass();
    auto feature = featureClass ? kv::engine::featureById(featureClass.get(), edits->modifiedFeature()->oid()) : nullptr;
    return feature ? feature->geometry() : nullptr;
}

void CViewEditTools::FollowModifiedFeature()
{
    CEditSession* edits = session();
    if (!view_ || !edits || edits->currentEditTask() != ID_EDITOR_MODIFY_FEATURE || !edits->modifiedFeature()) return;
    SetSketchGeometry(ModifiedFeatureShape().get());
    kv::editing::RefreshVertexPane(*view_);
}

void CViewEditTools::TellSelectionMethod()
{
    if (!view_ || !editState().editEnvironment()) return;
    auto task = editState().editEnvironment()->currentTask();
    if (auto selecting = task ? task.query<ISketchSelectionTask>() : nullptr)
        selecting->setSelectionMethod(sketchSelectionMethod(*view_));
}

void CViewEditTools::SetSketchGeometry(IGeometry* geometry)
{
    if (!view_ || !editState().geometryEditTool()) return;
    // The sketch is drawn, hit and dragged in the map's system, as a new one
    // is started; a feature kept in another system is shown where the map
    // shows it (the tasks take the sketch back into the layer's system).
    ComPtr<IGeometry> shown(geometry);
    auto t = view_->displayTransformation();
    auto mapSystem = t ? t->spatialReference() : nullptr;
    auto own = geometry ? geometry->spatialReference() : nullptr;
    if (mapSystem && own && own.get() != mapSystem.get() && !own->isSame(mapSystem.get())) {
        try {
            if (auto projected = geometry->project(mapSystem.get())) shown = projected;
        } catch (const kv::com::ComError&) {
            // No place of the map's system (beyond its bounds): loaded as stored.
        }
    }
    editState().geometryEditTool()->setGeometry(shown.get());
    repaint();
}

void CViewEditTools::ResetArcTool()
{
    if (auto arc = tool(ID_EDITOR_ARC_TOOL).query<IArcTool>()) arc->reset();
}

void CViewEditTools::PaintOverlay(QPainter& painter)
{
    if (!view_) return;
    // While the active frame edits, every paint takes the map picture
    // again: Save Edits lets the last one go and the session goes on, and
    // the sketch must go on being drawn over the new one.
    if (!captured_) {
        if (!editing()) return;
        captured_ = true;
    }
    auto t = view_->displayTransformation();
    if (t) {
        ComPtr<ISketchDraw> taskDraw;
        if (editState().editEnvironment())
            if (auto task = editState().editEnvironment()->currentTask()) taskDraw = task.query<ISketchDraw>();
        auto toolDraw = editState().currentEditTool().query<ISketchDraw>();
        if (taskDraw) taskDraw->drawSketch(painter, t.get());
        if (toolDraw && toolDraw.get() != taskDraw.get()) toolDraw->drawSketch(painter, t.get());
        // The vertex pane's part and rows, highlighted over the sketch by the
        // task, or by the current tool where the task draws nothing itself
        // (the edit tasks leave their sketch to the tools).
        int part = -1;
        std::vector<int32_t> rows;
        ISketchDraw* highlight = taskDraw ? taskDraw.get() : toolDraw.get();
        if (highlight && kv::editing::VertexPaneSelection(part, rows) && part >= 0) {
            highlight->drawPart(painter, t.get(), part);
            std::sort(rows.begin(), rows.end());
            if (!rows.empty()) highlight->drawVertices(painter, t.get(), part, rows.data(), int32_t(rows.size()));
        }
    }
    // The marker follows the cursor of an editing tool only.
    if (marker_ != QPoint(-1, -1) && isEditTool(mapViewSettings().currentToolId)) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colorOf(0x800000), 1));
        painter.setBrush(colorOf(0x00FFFF));
        painter.drawEllipse(QRect(marker_.x() - 5, marker_.y() - 5, 11, 11));
        painter.restore();
    }
    featureDrag_.paint(painter);
    if (boxing_ && boxStart_ != boxEnd_) {
        painter.save();
        painter.setPen(QPen(colorOf(0x800000), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(boxStart_, boxEnd_).normalized());
        painter.restore();
    }
}

bool CViewEditTools::OnToolMouse(IMapViewEditTools::ToolEvent event, int32_t button, int32_t shift, int32_t x, int32_t y)
{
    using Event = IMapViewEditTools::ToolEvent;
    // What the sketch goes through from a press of the left button to its
    // release is one step of the sketch's undo.
    if (view_ && event == Event::MouseDown && (button & kButtonLeft)) {
        mouseStep_.reset();
        mouseStep_.emplace(editState().geometryEditTool().get());
    }
    struct CloseOnRelease {
        std::optional<SketchStep>& step;
        bool release;
        ~CloseOnRelease()
        {
            if (release) step.reset();
        }
    } close{mouseStep_, event == Event::MouseUp && (button & kButtonLeft)};
    // The map control's event sinks only log what escapes them: a tool that
    // fails (data that cannot be edited, a store refused) is told here, or
    // the click would seem to have done nothing.
    try {
        return toolMouse(event, button, shift, x, y);
    } catch (...) {
        kv::framework::EventApplication::ReportCaughtError();
        return true;
    }
}

bool CViewEditTools::toolMouse(IMapViewEditTools::ToolEvent event, int32_t button, int32_t shift, int32_t x, int32_t y)
{
    using Event = IMapViewEditTools::ToolEvent;
    if (!view_) return false;
    const int id = mapViewSettings().currentToolId;
    if (id == ID_EDITOR_SELECT_FEATURES) {
        selectToolMouse(event, button, shift, x, y);
        return true;
    }
    if (!isEditTool(id)) return false;
    CMapFrameData* frame = activeFrame();
    switch (event) {
    case Event::MouseDown:
        if (id == ID_EDITOR_SPLIT_TOOL && (button & kButtonLeft))
            splitFrom_ = frame && frame->UndoRedo ? frame->UndoRedo->position() : -1;
        if (!editState().currentEditTool() || !(button & (kButtonLeft | kButtonRight))) break;
        if (const std::optional<WKSPoint> at = std::exchange(pressAt_, std::nullopt); at && button == kButtonLeft)
            if (auto exact = editState().currentEditTool().query<IMapPointClick>()) {
                exact->clickAtMapPoint(at->x, at->y);
                break;
            }
        editState().currentEditTool()->mouseDown(button, shift, x, y);
        break;
    case Event::MouseMove:
        if (editState().currentEditTool()) editState().currentEditTool()->mouseMove(button, shift, x, y);
        DrawSketchFeedback(x, y);
        break;
    case Event::MouseUp:
        if (!(button & kButtonLeft)) break;
        if (editState().currentEditTool()) {
            // Tools that change features at the release (Split, Rotate,
            // Scale, Extend, Trim) make one operation per layer: together
            // they are one undo step of the frame.
            const bool changesFeatures = id == ID_EDITOR_SPLIT_TOOL || id == ID_EDITOR_ROTATE_FEATURES ||
                                         id == ID_EDITOR_SCALE_TOOL || id == ID_EDITOR_EXTEND_TOOL ||
                                         id == ID_EDITOR_TRIM_TOOL;
            std::optional<EditUndoGroup> step;
            if (changesFeatures) step.emplace();
            editState().currentEditTool()->mouseUp(button, shift, x, y);
        }
        // A split is done with one line: once it is made, the selection
        // tool comes back; a click that split nothing keeps the Split tool.
        if (id == ID_EDITOR_SPLIT_TOOL) {
            const bool split = splitFrom_ >= 0 && frame && frame->UndoRedo && frame->UndoRedo->position() > splitFrom_;
            splitFrom_ = -1;
            if (split) {
                OnSketchTool(ID_EDITOR_SELECT_FEATURES);
                if (CEditSession* edits = session()) edits->RefreshEditSketch();
            }
        }
        repaint();
        break;
    }
    return true;
}

void CViewEditTools::selectToolMouse(IMapViewEditTools::ToolEvent event, int32_t button, int32_t shift, int32_t x,
                                     int32_t y)
{
    using Event = IMapViewEditTools::ToolEvent;
    if (!(button & kButtonLeft)) return;
    const QPoint at(x, y);
    auto tool = editState().currentEditTool();
    auto vertexDrag = tool.query<ISketchVertexDrag>();
    switch (event) {
    case Event::MouseDown:
        boxing_ = vertexHeld_ = false;
        featureDrag_.drop();
        boxStart_ = boxEnd_ = at;
        boxShift_ = shift;
        // A vertex of the sketch being modified first, then a selected
        // feature (Shift keeps the press for the selection), else a box.
        if (tool) tool->mouseDown(button, shift, x, y);
        if (vertexDrag && vertexDrag->holdsSketchVertex()) vertexHeld_ = true;
        else
            boxing_ = (shift & 1) || !editing() || !featureDrag_.press(*view_, at);
        break;
    case Event::MouseMove:
        if (vertexHeld_) {
            if (tool) tool->mouseMove(button, shift, x, y);
        } else if (featureDrag_.holding()) {
            featureDrag_.moveTo(at);
            repaint();
        } else if (boxing_) {
            boxEnd_ = at;
            repaint();
        }
        break;
    case Event::MouseUp:
        if (vertexHeld_) {
            vertexHeld_ = false;
            const bool dragged = vertexDrag && vertexDrag->sketchVertexDragged();
            if (tool) tool->mouseUp(button, shift, x, y);
            if (dragged) writeDraggedVertex();
            else
                SelectFeaturesByClickOrBox(QRect(boxStart_, QSize(1, 1)), boxShift_);
        } else if (featureDrag_.holding()) {
            if (!featureDrag_.release(*view_, at)) SelectFeaturesByClickOrBox(QRect(boxStart_, QSize(1, 1)), boxShift_);
        } else if (boxing_) {
            boxing_ = false;
            boxEnd_ = at;
            SelectFeaturesByClickOrBox(QRect(boxStart_, boxEnd_).normalized(), boxShift_);
        }
        repaint();
        break;
    }
}

void CViewEditTools::writeDraggedVertex()
{
    CEditSession* edits = session();
    if (!editState().editEnvironment() || !edits) return;
    bool changed = false;
    {
        EditUndoGroup step;
        changed = editState().editEnvironment()->finishSketch();
    }
    // The sketch goes on showing the feature, as stored now (or as it was
    // when the new shape was refused), so the next vertex can be dragged.
    SetSketchGeometry(ModifiedFeatureShape().get());
    kv::editing::RefreshVertexPane(*view_);
    if (changed) {
        edits->RefreshAttributeViews(1 | 4);
        if (auto target = view_->GetCommandTarget()) target->refresh();
    }
}

bool CViewEditTools::OnToolDoubleClick()
{
    try {
        return toolDoubleClick();
    } catch (...) {
        kv::framework::EventApplication::ReportCaughtError();
        return true;
    }
}

bool CViewEditTools::toolDoubleClick()
{
    if (!view_) return false;
    const int id = mapViewSettings().currentToolId;
    if (finishesOnDoubleClick(id)) {
        FinishSketchOnDblClick();
    } else if (isEditTool(id)) {
        if (editState().currentEditTool()) editState().currentEditTool()->doubleClick();
    } else if (id == ID_EDITOR_SELECT_FEATURES) {
        // A double click on the one selected feature modifies it.
        CEditSession* edits = session();
        CMapFrameData* frame = activeFrame();
        if (edits && frame && frame->IsEditing && edits->currentEditTask() != ID_EDITOR_MODIFY_FEATURE &&
            frame->CountSelectedFeatures() == 1) {
            OnEditTask(ID_EDITOR_MODIFY_FEATURE);
        }
        if (editState().currentEditTool()) editState().currentEditTool()->doubleClick();
    } else {
        return false;
    }
    repaint();
    return true;
}

bool CViewEditTools::OnToolKeyDown(int32_t keyCode, int32_t shift)
{
    if (!view_) return false;
    const int id = mapViewSettings().currentToolId;
    const bool takesKeys = id == ID_EDITOR_SCALE_TOOL || id == ID_EDITOR_DISTANCE_DISTANCE_TOOL ||
                           id == ID_EDITOR_DIRECTION_DISTANCE_TOOL || id == ID_EDITOR_CIRCLE_TOOL ||
                           id == ID_EDITOR_RECTANGLE_TOOL;
    if (!takesKeys || !editState().currentEditTool()) return false;
    try {
        editState().currentEditTool()->keyDown(keyCode, shift);
    } catch (...) {
        kv::framework::EventApplication::ReportCaughtError();
    }
    return true;
}

void CViewEditTools::OnUpdateSketchTool(kv::framework::CmdUI& ui)
{
    const int id = ui.id();
    ui.SetCheck(mapViewSettings().currentToolId == id ? 1 : 0);
    CMapFrameData* frame = activeFrame();
    CEditSession* edits = session();
    if (!frame || !frame->IsEditing || !edits || !view_) {
        ui.Enable(false);
        return;
    }
    const int task = edits->currentEditTask();
    const int modified = edits->modifiedKind();
    int b = 0;
    if (id == ID_EDITOR_SELECT_FEATURES) {
        b = 1;
    } else if (id == ID_EDITOR_TRACE_TOOL) {
        const int target = frame->EditTargetKind & 0xFF;
        if (task == ID_EDITOR_CREATE_NEW_FEATURE)
            b = target == 2 || target == 3;
        else if (task == ID_EDITOR_RESHAPE_FEATURE)
            b = frame->CountSelectedFeatures() == 1 && modified != 1;
    } else if ((modified == 1 && task != ID_EDITOR_CREATE_NEW_FEATURE && task != ID_EDITOR_MIRROR_FEATURES) ||
               (modified == 257 && (task == ID_EDITOR_CUT_FEATURES || task == ID_EDITOR_EXTEND_TRIM_FEATURES))) {
        b = 0;
    } else if (task == ID_EDITOR_MODIFY_FEATURE || task == ID_EDITOR_CUT_FEATURES || task == ID_EDITOR_EXTEND_TRIM_FEATURES ||
               task == ID_EDITOR_MIRROR_FEATURES) {
        b = frame->CountSelectedFeatures();
    } else if (task == ID_EDITOR_RESHAPE_FEATURE) {
        b = frame->CountSelectedFeatures() == 1;
    } else {
        b = 1;
    }
    bool enable = false;
    if (b > 0) {
        std::vector<ComPtr<IFeatureLayer>> layers;
        view_->CollectFeatureLayers(layers, false, true, true);
        enable = !layers.empty();
    }
    ui.Enable(enable);
}

void CViewEditTools::OnUpdateExtendTrimTool(kv::framework::CmdUI& ui)
{
    ui.SetCheck(mapViewSettings().currentToolId == ui.id() ? 1 : 0);
    CMapFrameData* frame = activeFrame();
    ui.Enable(frame && frame->IsEditing && frame->EditTargetKind == 2 && frame->CountSelectedFeatures() > 0);
}

void CViewEditTools::OnUpdateScaleTool(kv::framework::CmdUI& ui)
{
    ui.SetCheck(mapViewSettings().currentToolId == ui.id() ? 1 : 0);
    CMapFrameData* frame = activeFrame();
    // The edit target stands for the Edit Target combo's choice.
    ui.Enable(frame && frame->IsEditing && frame->EditTargetLayer && frame->CountSelectedFeatures() > 0);
}

void CViewEditTools::OnUpdateEditTask(kv::framework::CmdUI& ui)
{
    CEditSession* edits = session();
    ui.SetCheck(edits && edits->currentEditTask() == ui.id() ? 1 : 0);
    CMapFrameData* frame = activeFrame();
    if (!frame || !frame->IsEditing || !view_) {
        ui.Enable(false);
        return;
    }
    const int target = frame->EditTargetKind & 0xFF;
    if (ui.id() == ID_EDITOR_AUTO_COMPLETE_POLYGON) {
        ui.Enable(target == 3);
    } else if (ui.id() == ID_EDITOR_RESHAPE_FEATURE) {
        ui.Enable(target == 2 || target == 3);
    } else {
        std::vector<ComPtr<IFeatureLayer>> layers;
        view_->CollectFeatureLayers(layers, false, true, true);
        ui.Enable(!layers.empty());
    }
}

void CViewEditTools::OnUpdateEditPanes(kv::framework::CmdUI& ui)
{
    const bool pane = ui.id() == ID_EDITOR_VERTEX_PROPERTIES ? kv::editing::HasVertexPane() : kv::editing::HasAttributePane();
    if (!editing() || !pane || !view_) {
        ui.Enable(false);
        return;
    }
    std::vector<ComPtr<IFeatureLayer>> layers;
    view_->CollectFeatureLayers(layers, false, false, true);
    ui.Enable(!layers.empty());
}

void CViewEditTools::OnActiveFrameChanged(CMapFrameData* old, CMapFrameData* active)
{
    if (!view_) return;
    if (old && old->IsEditing) {
        if (CEditSession* edits = session()) edits->setCurrentEditTask(0);
        OnSketchTool(0);
        FreeMapBackBuffer();
        for (const auto& layer : FeatureLayersOfMap(old->Map.get()))
            if (auto selection = layer.query<IFeatureSelection>(); selection && selection->count() > 0) selection->clear();
    }
    ResetFeedback();
    if (active && active->IsEditing) {
        CEditTarget::of(view_)->UpdateEditTargetCombo(0);
        CaptureMapBackBuffer();
    }
}
