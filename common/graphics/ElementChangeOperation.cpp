#include "common/graphics/ElementChangeOperation.h"

#include <unordered_set>

#include "engine/elements/ElementBatch.h"
#include "engine/persist/SettingsText.h"

using kv::com::ComPtr;

namespace {

bool sameElement(IMapElement* a, IMapElement* b) { return a == b || kv::com::sameObject(a, b); }

// The elements whose settings stand for the element: itself, or a group's
// members at every depth (a group's own settings hold nothing else, and
// reading a group back would make new members).
// known holds the identities of out, so that thousands selected are
// taken in one pass.
void addInvolved(std::vector<ComPtr<IMapElement>>& out, std::unordered_set<IUnknown*>& known, IMapElement* e)
{
    if (!e) return;
    if (auto group = kv::com::query<IMapGroupElement>(e)) {
        for (int32_t i = 0; i < group->memberCount(); ++i) addInvolved(out, known, group->member(i).get());
        return;
    }
    if (!known.insert(kv::com::query<IUnknown>(e).get()).second) return;
    out.emplace_back(e);
}

std::vector<ComPtr<IMapElement>> selectionOf(IGraphicsLayer* layer)
{
    std::vector<ComPtr<IMapElement>> out;
    auto selection = kv::com::query<IElementSelection>(layer);
    if (selection) out.reserve(static_cast<size_t>(selection->selectedCount()));
    for (int32_t i = 0; selection && i < selection->selectedCount(); ++i) out.push_back(selection->selected(i));
    return out;
}

bool sameList(const std::vector<ComPtr<IMapElement>>& a, const std::vector<ComPtr<IMapElement>>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!sameElement(a[i].get(), b[i].get())) return false;
    return true;
}

}  // namespace

struct ElementChangeOperation::State {
    std::vector<ComPtr<IMapElement>> order;
    std::vector<ComPtr<IMapElement>> selection;
};

ElementChangeOperation::ElementChangeOperation(IGraphicsLayer* layer) : layer_(layer), before_(std::make_unique<State>())
{
    if (!layer_) return;
    capture(*before_);
    std::unordered_set<IUnknown*> ids;
    for (auto& e : before_->selection) addInvolved(involved_, ids, e.get());
    // Only the elements selected now can change in the step; the others keep
    // their settings, and undo has nothing of theirs to put back.
    kv::persist::SettingsText text;
    settingsBefore_.reserve(involved_.size());
    for (auto& e : involved_) settingsBefore_.push_back(text.of(e.get()));
}

ElementChangeOperation::~ElementChangeOperation() = default;

void ElementChangeOperation::capture(State& state)
{
    state.order.clear();
    state.order.reserve(static_cast<size_t>(layer_->count()));
    for (int32_t i = 0; i < layer_->count(); ++i) state.order.push_back(layer_->element(i));
    state.selection = selectionOf(layer_.get());
}

bool ElementChangeOperation::finish()
{
    if (!layer_) return false;
    after_ = std::make_unique<State>();
    capture(*after_);
    // The settings of each element once more; only those that differ are kept.
    // Elements selected only after the change (pasted, made) were not touched
    // by undo, so redo has nothing of theirs to put back but the order.
    kv::persist::SettingsText text;
    changed_.clear();
    for (size_t i = 0; i < involved_.size(); ++i) {
        std::string now = text.of(involved_[i].get());
        if (now != settingsBefore_[i]) changed_.push_back({involved_[i], std::move(settingsBefore_[i]), std::move(now)});
    }
    involved_ = {};
    settingsBefore_ = {};
    return !changed_.empty() || !sameList(before_->order, after_->order) ||
           !sameList(before_->selection, after_->selection);
}

void ElementChangeOperation::apply(const State& state, bool undo)
{
    // The elements first: a group's members are settled before the order is.
    kv::persist::SettingsText text;
    for (const Changed& c : changed_) text.load(c.element.get(), undo ? c.before : c.after);
    const kv::engine::ElementBatch batch(layer_.get());
    layer_->removeAll();
    for (auto& e : state.order) layer_->add(e.get());
    if (auto selection = layer_.query<IElementSelection>())
        for (auto& e : state.selection) selection->select(e.get());
}

void ElementChangeOperation::undo(int32_t)
{
    if (layer_ && before_) apply(*before_, true);
}

void ElementChangeOperation::redo(int32_t)
{
    if (layer_ && after_) apply(*after_, false);
}
