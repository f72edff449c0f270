#pragma once
// The user commands behind the user buttons, tools, edit boxes and combo boxes
// of the toolbars: one object per command identifier (10100 to 10999) in
// `UserCommandList`, stored with the document as archive objects. The Python
// behind them comes with the Python console; until then they keep their
// identifier and source and their commands stay disabled.
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/storage/ArchiveObject.h"
#include "resources/ids/Ids.h"

constexpr int kFirstUserCommandId = kv::ids::ID_USER_COMMAND_FIRST;
constexpr int kLastUserCommandId = kv::ids::ID_USER_COMMAND_LAST;

class CKvCustBase : public kv::storage::ArchiveObject {
public:
    int32_t m_id = 0;
    QString m_source;
    bool m_enabled = true;
    bool m_checked = false;

    virtual bool isTool() const { return false; }
    // Stores or loads the identifier and the Python source.
    void Serialize(kv::storage::Archive& ar) override;
};

class CKvCustButton : public CKvCustBase {
public:
    static const kv::storage::ArchiveClass cls;
    const kv::storage::ArchiveClass& archiveClass() const override { return cls; }
};

class CKvCustTool : public CKvCustBase {
public:
    static const kv::storage::ArchiveClass cls;
    const kv::storage::ArchiveClass& archiveClass() const override { return cls; }
    bool isTool() const override { return true; }
};

class CKvCustEdit : public CKvCustBase {
public:
    static const kv::storage::ArchiveClass cls;
    const kv::storage::ArchiveClass& archiveClass() const override { return cls; }
};

class CKvCustCombo : public CKvCustBase {
public:
    static const kv::storage::ArchiveClass cls;
    const kv::storage::ArchiveClass& archiveClass() const override { return cls; }
    // The combo box's second stored text.
    QString m_items;
    void Serialize(kv::storage::Archive& ar) override;
};

using UserCommandPtr = std::shared_ptr<CKvCustBase>;
// The objects of the user commands in use, in creation order.
std::vector<UserCommandPtr>& UserCommandList();
// The first object of the list with the identifier, or null.
CKvCustBase* FindUserCommand(int id);
// The highest identifier that user commands use; never below 10100.
extern int LastUserCommandId;
// Raises LastUserCommandId to id when id lies above it and in the range.
void RaiseLastUserCommandId(int id);
// Empties the list (its objects go) and lets no user tool be current.
void RemoveUserCommands();
// Makes the four classes known to every archive (done once).
void RegisterUserCommandClasses();

// The identifier for a new user control: LastUserCommandId, raised by one as
// long as `inUse` says a button uses it; 0 when every identifier up to 10999
// is taken (the range ends below the extension bars at 11000).
template <class InUse>
int NextFreeUserCommandId(InUse inUse)
{
    int id = LastUserCommandId;
    while (id <= kLastUserCommandId && inUse(id)) ++id;
    return id <= kLastUserCommandId ? id : 0;
}
