#pragma once
// A change of a graphics layer's elements (arranging, grouping, properties,
// deleting, pasting) as one entry of a map frame's undo record. It keeps the
// layer's drawing order and its selection before and after the change, and
// the settings before and after of those selected elements the change
// altered; undo puts back the first, redo the second. The elements stay the
// same objects, so that the record's earlier and later entries still find
// them.
#include <memory>
#include <string>
#include <vector>

#include "common/graphics/ElementOperationBase.h"
#include "engine/elements/IGraphicsLayer.h"

class ElementChangeOperation : public ElementOperationBase {
public:
    // Takes the state before the change: the order, the selection and the
    // settings of the selected elements (a group's through its members).
    explicit ElementChangeOperation(IGraphicsLayer* layer);
    ~ElementChangeOperation() override;
    // Takes the state after the change, and the settings of those elements
    // that changed. False when the change left the layer as it was.
    bool finish();

    void undo(int32_t count) override;
    void redo(int32_t count) override;

private:
    struct State;
    // An element whose settings the change altered.
    struct Changed {
        kv::com::ComPtr<IMapElement> element;
        std::string before, after;
    };
    void capture(State& state);
    void apply(const State& state, bool undo);

    kv::com::ComPtr<IGraphicsLayer> layer_;
    std::unique_ptr<State> before_, after_;
    // Until finish: the elements selected before the change (groups by their
    // members) and their settings then, in the same order.
    std::vector<kv::com::ComPtr<IMapElement>> involved_;
    std::vector<std::string> settingsBefore_;
    std::vector<Changed> changed_;
};
