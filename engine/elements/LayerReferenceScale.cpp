/*
 * Puts the layer's reference scale on the transformation in the constructor and the earlier one
 * back in the destructor; target_ is set last and marks that there is something to restore.
 */
#include "engine/elements/LayerReferenceScale.h"

#include <QtGlobal>

#include "platform/com/ComError.h"

namespace kv::engine {

LayerReferenceScale::LayerReferenceScale(IUnknown* layer, IDisplayTransformation* transformation)
{
    auto own = kv::com::query<IReferenceScale>(layer);
    auto target = kv::com::query<IReferenceScale>(transformation);
    if (!own || !target) return;
    const double wanted = own->referenceScale();
    // The negated comparison also turns away NaN, which a plain test for zero or less would let
    // through.
    if (!(wanted > 0) || target->referenceScale() == wanted) return;
    before_ = target->referenceScale();
    target->setReferenceScale(wanted);
    target_ = target;
}

LayerReferenceScale::~LayerReferenceScale()
{
    if (!target_) return;
    try {
        target_->setReferenceScale(before_);
    } catch (const kv::com::ComError& e) {
        // The scale it had was valid: only a broken transformation refuses it.
        qWarning("A drawing's reference scale could not be restored: %s", e.text().c_str());
    }
}

}  // namespace kv::engine
