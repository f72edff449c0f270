// The edit session of a feature layer: the session of its data, followed so
// that the selection forgets deleted features and the map redraws.
#include <algorithm>

#include "engine/carto/FeatureLayer.h"
#include "engine/carto/LayerList.h"

namespace kv::engine {

namespace {
// Passes sessions, operations, undo and field changes on to the class being edited, which is the
// join source when one is set and the layer's own class otherwise. Calls query that class afresh
// for the interface they need, and a class lacking it gives a neutral result or E_NOINTERFACE.
// Notices travel the other way: watchEdits registers the layer as an observer, and the callbacks
// correct the selection before listeners hear that features changed.
kv::com::ComPtr<IEditOperation> editOperationOf(IFeatureClass* fc) { return kv::com::query<IEditOperation>(fc); }
}  // namespace

// Has to run when the edited class may have changed, or notices would keep coming from the former
// one. If the class is still the same object, the registration is left as it is.
void FeatureLayer::watchEdits()
{
    auto target = kv::com::query<IFeatureEditEvents>(editedClass().get());
    if (kv::com::sameObject(target.get(), watched_.get())) return;
    if (watched_) watched_->removeEditObserver(this);
    watched_ = target;
    if (watched_) watched_->addEditObserver(this);
}

// A class without an edit interface still gives S_OK, so callers must read started to learn
// whether a session opened.
HRESULT FeatureLayer::startEditing(bool& started)
{
    started = false;
    auto op = editOperationOf(editedClass().get());
    return op ? op->startEditing(started) : S_OK;
}

HRESULT FeatureLayer::stopEditing()
{
    auto op = editOperationOf(editedClass().get());
    return op ? op->stopEditing() : S_OK;
}

HRESULT FeatureLayer::saveEdits()
{
    auto op = editOperationOf(editedClass().get());
    return op ? op->saveEdits() : S_OK;
}

void FeatureLayer::startOperation()
{
    if (auto op = editOperationOf(editedClass().get())) op->startOperation();
}

void FeatureLayer::stopOperation()
{
    if (auto op = editOperationOf(editedClass().get())) op->stopOperation();
}

void FeatureLayer::undo(int32_t count)
{
    if (auto op = editOperationOf(editedClass().get())) op->undo(count);
}

void FeatureLayer::redo(int32_t count)
{
    if (auto op = editOperationOf(editedClass().get())) op->redo(count);
}

int32_t FeatureLayer::pendingEdits()
{
    auto op = editOperationOf(editedClass().get());
    return op ? op->pendingEdits() : 0;
}

bool FeatureLayer::supportsEditing()
{
    auto support = kv::com::query<ILayerEditSupport>(editedClass().get());
    return support && support->supportsEditing();
}

bool FeatureLayer::startEdit()
{
    bool started = false;
    startEditing(started);
    return started;
}

void FeatureLayer::endEdit() { stopEditing(); }

int32_t FeatureLayer::editState()
{
    auto session = kv::com::query<IEditSession>(editedClass().get());
    return session ? session->editState() : 0;
}

HRESULT FeatureLayer::addField(IField* field)
{
    auto alter = kv::com::query<IFieldsAlter>(editedClass().get());
    if (!alter) return E_NOINTERFACE;
    const HRESULT hr = alter->addField(field);
    // Only S_OK counts as a change; any other code goes back to the caller without a refresh.
    if (hr == S_OK) fieldsChanged();
    return hr;
}

HRESULT FeatureLayer::deleteField(const FieldValue& which)
{
    auto fc = editedClass();
    auto alter = kv::com::query<IFieldsAlter>(fc.get());
    if (!alter) return E_NOINTERFACE;
    // An index is turned into a name before the deletion, because afterwards it could point at
    // another field or none, and the display settings are removed by name.
    std::string name;
    if (const auto* index = std::get_if<int64_t>(&which)) {
        auto fields = fc->fields();
        if (auto f = fields ? fields->field(static_cast<int32_t>(*index)) : nullptr) name = f->name();
    } else {
        name = toText(which);
    }
    const HRESULT hr = alter->deleteField(which);
    if (hr == S_OK) {
        fieldInfos_.remove(name);
        fieldsChanged();
    }
    return hr;
}

void FeatureLayer::fieldsChanged()
{
    changed_ = true;
    // Joined fields follow the layer's own.
    if (joinSource_ && !joins_.empty()) {
        // With joins, class_ is a result built over the source, so it is built anew. On a ComError
        // class_ keeps its former value, error_ takes the text, and the event below still fires.
        try {
            class_ = kv::com::query<IFeatureClass>(joinedResult().get());
        } catch (const kv::com::ComError& err) {
            error_ = "Layer \"" + title() + "\": " + err.text();
        }
    }
    fireDispatch(*events_, kDispIdFeaturesChanged, nullptr);
}

// One selected id among the removed ones is enough to subtract the list; without one, only the
// features-changed event is sent.
void FeatureLayer::featuresEdited(const std::vector<int32_t>& removedIds)
{
    bool dropped = false;
    for (int32_t id : removedIds)
        if (selection_->contains(id)) {
            dropped = true;
            break;
        }
    if (dropped) {
        std::vector<int32_t> gone(removedIds);
        selection_->combine(std::move(gone), SelectionCombine::Subtract);
        selectionChanged();
    }
    fireDispatch(*events_, kDispIdFeaturesChanged, nullptr);
}

void FeatureLayer::editOperationMade()
{
    fireDispatch(*editEvents_, kDispIdLayerEdited, static_cast<IFeatureLayer*>(this));
}

void FeatureLayer::featuresRenumbered(const RenumberedIds& newIds, bool all)
{
    if (all) {
        // Identifiers moved: what was selected cannot be found again.
        if (selection_->count() > 0) {
            selection_->clear();
            selectionChanged();
        }
    } else {
        // The pairs are gathered before the selection is touched, so that contains tests old
        // identifiers throughout.
        std::vector<int32_t> moved, to;
        // A run of features that kept their identifiers moves nothing.
        for (const RenumberedIds::Run& run : newIds.runs()) {
            if (run.from == run.to) continue;
            for (int64_t k = 0; k < run.count; ++k)
                if (selection_->contains(static_cast<int32_t>(run.from + k))) {
                    moved.push_back(static_cast<int32_t>(run.from + k));
                    to.push_back(static_cast<int32_t>(run.to + k));
                }
        }
        if (!moved.empty()) {
            // Subtracting comes first because old and new identifiers can overlap. With 4 and 5
            // selected and a run of two moving from 4 to 5, removing 4 and 5 and then adding 5 and
            // 6 leaves 5 and 6; the reverse order would leave only 6.
            selection_->combine(std::move(moved), SelectionCombine::Subtract);
            selection_->combine(std::move(to), SelectionCombine::Add);
            selectionChanged();
        }
    }
    fireDispatch(*events_, kDispIdFeaturesChanged, nullptr);
}

}  // namespace kv::engine
