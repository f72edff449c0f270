#include "app/UserCommands.h"

#include <algorithm>

#include "platform/storage/Archive.h"

using kv::storage::ArchiveClass;
using kv::storage::createArchiveObject;

const ArchiveClass CKvCustButton::cls{"CKvCustButton", 2, &createArchiveObject<CKvCustButton>};
const ArchiveClass CKvCustTool::cls{"CKvCustTool", 2, &createArchiveObject<CKvCustTool>};
const ArchiveClass CKvCustEdit::cls{"CKvCustEdit", 2, &createArchiveObject<CKvCustEdit>};
const ArchiveClass CKvCustCombo::cls{"CKvCustCombo", 2, &createArchiveObject<CKvCustCombo>};

int LastUserCommandId = kFirstUserCommandId;

void CKvCustBase::Serialize(kv::storage::Archive& ar)
{
    if (ar.IsStoring())
        ar << m_id << m_source;
    else
        ar >> m_id >> m_source;
}

void CKvCustCombo::Serialize(kv::storage::Archive& ar)
{
    CKvCustBase::Serialize(ar);
    if (ar.IsStoring())
        ar << m_items;
    else
        ar >> m_items;
}

std::vector<UserCommandPtr>& UserCommandList()
{
    static std::vector<UserCommandPtr> list;
    return list;
}

CKvCustBase* FindUserCommand(int id)
{
    for (const UserCommandPtr& c : UserCommandList())
        if (c && c->m_id == id) return c.get();
    return nullptr;
}

void RaiseLastUserCommandId(int id)
{
    if (id > LastUserCommandId && id <= kLastUserCommandId) LastUserCommandId = id;
}

void RemoveUserCommands() { UserCommandList().clear(); }

void RegisterUserCommandClasses()
{
    static const bool done = [] {
        for (const ArchiveClass* c : {&CKvCustButton::cls, &CKvCustTool::cls, &CKvCustEdit::cls, &CKvCustCombo::cls})
            kv::storage::registerArchiveClass(*c);
        return true;
    }();
    (void)done;
}
