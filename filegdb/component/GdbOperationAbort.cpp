// Dropping an operation of a geodatabase edit session that failed half-way:
// kept apart from the session's saving and history so that both stay as
// they are; only the open operation's changes are walked back.
#include "filegdb/component/GdbFeatureClass.h"

namespace kv::filegdb {

void GdbFeatureClass::abortOperation()
{
    if (depth_ == 0) return;
    // Taken back newest first, as an undo would, but nothing enters the
    // history and no observer hears of it: for them it never happened.
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) apply(*it, false);
    open_.clear();
    depth_ = 0;
    insertsOpen_ = false;
    run_.reset();
    positioned_ = false;
}

}  // namespace kv::filegdb
