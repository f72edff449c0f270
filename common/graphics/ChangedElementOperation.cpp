#include "common/graphics/ChangedElementOperation.h"

#include "engine/persist/SettingsText.h"

namespace {

// One document for all entries: a change of the selection makes one entry
// for each element selected.
kv::persist::SettingsText& settingsText()
{
    thread_local kv::persist::SettingsText text;
    return text;
}

}  // namespace

ChangedElementOperation::ChangedElementOperation(IMapElement* element) : element_(element)
{
    before_ = settingsText().of(element_.get());
}

bool ChangedElementOperation::Record()
{
    if (before_.empty()) return false;
    after_ = settingsText().of(element_.get());
    return after_ != before_;
}

void ChangedElementOperation::undo(int32_t)
{
    if (element_) settingsText().load(element_.get(), before_);
}

void ChangedElementOperation::redo(int32_t)
{
    if (element_) settingsText().load(element_.get(), after_);
}
