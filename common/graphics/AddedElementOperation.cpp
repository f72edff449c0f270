/*
 * Undo notes the element's index just before removing it, and redo inserts it there again unless
 * the layer already holds it.
 */
#include "common/graphics/AddedElementOperation.h"

#include <algorithm>

AddedElementOperation::AddedElementOperation(IGraphicsLayer* layer, IMapElement* element)
    : layer_(layer), element_(element), index_(layer ? layer->indexOf(element) : -1)
{
}

void AddedElementOperation::undo(int32_t)
{
    if (!layer_ || !element_) return;
    const int32_t at = layer_->indexOf(element_.get());
    if (at >= 0) index_ = at;
    layer_->remove(element_.get());
}

void AddedElementOperation::redo(int32_t)
{
    if (!layer_ || !element_ || layer_->indexOf(element_.get()) >= 0) return;
    // A noted 7 becomes 4 in a layer of four; -1 becomes 0.
    layer_->insert(std::clamp(index_, 0, layer_->count()), element_.get());
}
