#pragma once
// One undo step of the active frame for the lifetime of the object: opened
// on construction, closed on destruction on every path out of a command, so
// that later edits never fall into a stale open step.
class EditUndoGroup {
public:
    EditUndoGroup();
    ~EditUndoGroup();
    EditUndoGroup(const EditUndoGroup&) = delete;
    EditUndoGroup& operator=(const EditUndoGroup&) = delete;
    // Whether a step was opened (the active frame has a record).
    bool opened() const { return opened_; }

private:
    bool opened_ = false;
};
