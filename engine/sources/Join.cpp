#include "engine/sources/Join.h"

#include "engine/data/IFeature.h"

using kv::com::ComPtr;

namespace kv::engine {

JoinBuilderUi& joinBuilderUi()
{
    static JoinBuilderUi ui;
    return ui;
}

ComPtr<IJoin> Join::build(IUnknown* item, IUnknown* application)
{
    const JoinBuilderUi& ui = joinBuilderUi();
    return ui ? ui(item, application) : ComPtr<IJoin>();
}

void Join::Save(pugi::xml_node element) { keyed_.save(element); }

// A join whose table is missing is kept as stored; the layer shows its own fields only.
void Join::Load(pugi::xml_node element) { keyed_.load(element); }

}  // namespace kv::engine
