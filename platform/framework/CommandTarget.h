#pragma once
// A receiver of command ids: handlers and update handlers per id or id range.
// The router asks each target of its chain in turn; the first that has a
// handler for the id takes the command.
#include <functional>
#include <vector>

#include "platform/framework/CmdUI.h"

namespace kv::framework {

class CommandTarget {
public:
    using Handler = std::function<void(int id)>;
    using UpdateHandler = std::function<void(CmdUI&)>;

    virtual ~CommandTarget() = default;

    void onCommand(int id, std::function<void()> fn);
    void onCommandRange(int first, int last, Handler fn);
    void onUpdate(int id, UpdateHandler fn);
    void onUpdateRange(int first, int last, UpdateHandler fn);

    // True when this target has a handler for id and ran it.
    virtual bool OnCmdMsg(int id);
    // True when this target has an update handler for the command and ran it.
    virtual bool OnUpdateCmdUI(CmdUI& ui);
    // True when this target has a command handler for id (without running it).
    virtual bool HasHandler(int id) const;

private:
    struct Entry {
        int first;
        int last;
        Handler fn;
    };
    struct UpdateEntry {
        int first;
        int last;
        UpdateHandler fn;
    };
    std::vector<Entry> handlers_;
    std::vector<UpdateEntry> updates_;
};

}  // namespace kv::framework
