#include "common/graphics/ElementChangeOperation.h"

#include <pugixml.hpp>
#include <sstream>
#include <unordered_set>

#include "engine/elements/ElementBatch.h"
#include "engine/persist/PersistXML.h"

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
    for (int32_t i = 0; selection && i < selection->selectedCount(); ++i) out.push_back(selection->selected(i));
    return out;
}

}  // namespace

struct ElementChangeOperation::State {
    std::vector<ComPtr<IMapElement>> order;
    std::vector<ComPtr<IMapElement>> selection;
    // One child per element of involved_ (in that order) that could be written.
    pugi::xml_document settings;
    std::vector<size_t> written;
    std::string text;  // the settings as text, to compare two states
};

ElementChangeOperation::ElementChangeOperation(IGraphicsLayer* layer) : layer_(layer), before_(std::make_unique<State>())
{
    if (!layer_) return;
    for (auto& e : selectionOf(layer_.get())) addInvolved(involved_, involvedIds_, e.get());
    knownCount_ = involved_.size();
    capture(*before_, involved_);
}

ElementChangeOperation::~ElementChangeOperation() = default;

void ElementChangeOperation::capture(State& state, const std::vector<ComPtr<IMapElement>>& involved)
{
    state.order.clear();
    for (int32_t i = 0; i < layer_->count(); ++i) state.order.push_back(layer_->element(i));
    state.selection = selectionOf(layer_.get());
    state.settings.reset();
    state.written.clear();
    pugi::xml_node root = state.settings.append_child("Elements");
    for (size_t i = 0; i < involved.size(); ++i) {
        auto xml = involved[i].query<IPersistXML>();
        if (!xml) continue;
        xml->Save(root.append_child("Element"));
        state.written.push_back(i);
    }
    std::ostringstream text;
    state.settings.save(text, "", pugi::format_raw);
    state.text = text.str();
}

bool ElementChangeOperation::finish()
{
    if (!layer_) return false;
    for (auto& e : selectionOf(layer_.get())) addInvolved(involved_, involvedIds_, e.get());
    after_ = std::make_unique<State>();
    capture(*after_, involved_);
    auto sameList = [](const std::vector<ComPtr<IMapElement>>& a, const std::vector<ComPtr<IMapElement>>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!sameElement(a[i].get(), b[i].get())) return false;
        return true;
    };
    // The settings compare over the elements known before.
    State known;
    capture(known, std::vector<ComPtr<IMapElement>>(involved_.begin(), involved_.begin() + static_cast<std::ptrdiff_t>(knownCount_)));
    return !sameList(before_->order, after_->order) || !sameList(before_->selection, after_->selection) ||
           known.text != before_->text;
}

void ElementChangeOperation::apply(const State& state)
{
    // The elements first: a group's members are settled before the order is.
    pugi::xml_node child = state.settings.child("Elements").child("Element");
    for (size_t i : state.written) {
        if (!child) break;
        if (auto xml = involved_[i].query<IPersistXML>()) xml->Load(child);
        child = child.next_sibling("Element");
    }
    const kv::engine::ElementBatch batch(layer_.get());
    layer_->removeAll();
    for (auto& e : state.order) layer_->add(e.get());
    if (auto selection = layer_.query<IElementSelection>())
        for (auto& e : state.selection) selection->select(e.get());
}

void ElementChangeOperation::undo(int32_t)
{
    if (layer_ && before_) apply(*before_);
}

void ElementChangeOperation::redo(int32_t)
{
    if (layer_ && after_) apply(*after_);
}
