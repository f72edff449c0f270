#include "editing/CLayToolbarComboBoxButton.h"

#include <QPointer>
#include <QToolBar>

#include "app/CMainFrame.h"
#include "common/layers/LayerFunctions.h"
#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using kv::framework::CommandRouter;

CLayToolbarComboBoxButton::CLayToolbarComboBoxButton(QWidget* parent) : CLayerComboBox(parent)
{
    setObjectName(QStringLiteral("editTargetBox"));
    // The editable feature layers, by the names the map contents show.
    filter = kEditable;
    useName = 0;
    setMinimumContentsLength(18);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setToolTip(QStringLiteral("Edit Target"));
    setStatusTip(QStringLiteral("The layer new features are written to"));
}

bool CLayToolbarComboBoxButton::IsTargetCandidate(IMapLayer* layer)
{
    // A layer added after Start Editing is editable but outside the session:
    // as the target every edit of it would be refused.
    return kv::com::query<IFeatureLayer>(layer) && IsLayerEditable(layer, false) && IsLayerEditable(layer, true) &&
           IsLayerBeingEdited(layer);
}

bool CLayToolbarComboBoxButton::RefreshLayerList(bool unbind, IUnknown* layer)
{
    const QSignalBlocker quiet(this);
    SetMap(unbind ? nullptr : bound_.get());
    FillLayerCombo();
    for (int i = count() - 1; i >= 0; --i)
        if (auto listed = GetLayerAt(i); !IsTargetCandidate(listed.get())) RemoveLayer(listed.get());
    const int found = layer ? SelectLayer(kv::com::query<IMapLayer>(layer).get()) : -1;
    if (found < 0) setCurrentIndex(count() > 0 ? 0 : -1);
    return found >= 0;
}

ComPtr<IFeatureLayer> CLayToolbarComboBoxButton::GetSelectedLayer() const { return GetComboLayer().query<IFeatureLayer>(); }

namespace {
// The box's place on a toolbar, kept to tell when a reset of the toolbars
// took it away.
QPointer<QAction> editTargetHolder;
}  // namespace

namespace {
CLayToolbarComboBoxButton* comboOnToolbars(CMainFrame* frame)
{
    for (QToolBar* bar : frame->allToolBars())
        for (QAction* a : bar->actions())
            if (CommandRouter::commandId(a) == kv::ids::ID_EDITOR_EDIT_TARGET)
                if (auto* box = qobject_cast<CLayToolbarComboBoxButton*>(bar->widgetForAction(a))) return box;
    return nullptr;
}
}  // namespace

bool EditTargetComboShown(CMainFrame* frame) { return frame && comboOnToolbars(frame); }

CLayToolbarComboBoxButton* FindEditTargetCombo(CMainFrame* frame)
{
    if (!frame) return nullptr;
    if (CLayToolbarComboBoxButton* box = comboOnToolbars(frame)) return box;
    // The box is not there (a toolbar was reset to its resource): it takes
    // the button's place again.
    if (editTargetHolder) delete editTargetHolder.data();
    QAction* button = frame->router()->action(kv::ids::ID_EDITOR_EDIT_TARGET);
    for (QToolBar* bar : frame->allToolBars()) {
        if (!bar->actions().contains(button)) continue;
        auto* box = new CLayToolbarComboBoxButton(bar);
        // As tall as the button it replaces, filled or not, so that its toolbar
        // row (and the map beneath) keeps its height.
        if (QWidget* face = bar->widgetForAction(button)) box->setFixedHeight(face->sizeHint().height());
        QAction* holder = bar->insertWidget(button, box);
        CommandRouter::setCommandId(holder, kv::ids::ID_EDITOR_EDIT_TARGET);
        bar->removeAction(button);
        QObject::connect(box, QOverload<int>::of(&QComboBox::activated), frame,
                         [frame](int) { frame->router()->execute(kv::ids::ID_EDITOR_EDIT_TARGET); });
        editTargetHolder = holder;
        frame->router()->updateAction(holder);
        return box;
    }
    return nullptr;
}
