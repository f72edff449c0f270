/*
 * Keeps two lists of inclusive id ranges, one for running commands and one for updating their
 * state. Each search goes in registration order and stops at the first match. A handler for id 5
 * must therefore be registered before a range 1 to 9 to be reached.
 */
#include "platform/framework/CommandTarget.h"

namespace kv::framework {

void CommandTarget::onCommand(int id, std::function<void()> fn)
{
    // Equal ends make a single id a range of one; the wrapper drops the id because fn takes none.
    handlers_.push_back({id, id, [fn = std::move(fn)](int) { fn(); }});
}

void CommandTarget::onCommandRange(int first, int last, Handler fn)
{
    handlers_.push_back({first, last, std::move(fn)});
}

void CommandTarget::onUpdate(int id, UpdateHandler fn)
{
    updates_.push_back({id, id, std::move(fn)});
}

void CommandTarget::onUpdateRange(int first, int last, UpdateHandler fn)
{
    updates_.push_back({first, last, std::move(fn)});
}

bool CommandTarget::OnCmdMsg(int id)
{
    for (const auto& e : handlers_) {
        if (id >= e.first && id <= e.last) {
            e.fn(id);
            return true;
        }
    }
    return false;
}

bool CommandTarget::OnUpdateCmdUI(CmdUI& ui)
{
    for (const auto& e : updates_) {
        if (ui.id() >= e.first && ui.id() <= e.last) {
            e.fn(ui);
            return true;
        }
    }
    return false;
}

bool CommandTarget::HasHandler(int id) const
{
    for (const auto& e : handlers_)
        if (id >= e.first && id <= e.last) return true;
    return false;
}

}  // namespace kv::framework
