#include "app/UserCustomization.h"

#include "app/CustomizationLock.h"
#include "app/UserCommands.h"
#include "common/text/StoredPassword.h"
#include "document/CKestrava3Doc.h"
#include "platform/storage/Archive.h"

using kv::storage::Archive;
using kv::storage::ArchiveError;

namespace {

void readOlderUserToolbars(Archive& ar)
{
    LastUserCommandId = kFirstUserCommandId;
    const uint32_t count = [&] {
        int32_t n = 0;
        ar >> n;
        return uint32_t(n);
    }();
    // Their buttons are in the layout of a toolbar library this program does
    // not have; without their length nothing after them can be found.
    if (count != 0)
        throw ArchiveError(ArchiveError::badClass,
                           "The document's user toolbars are stored in an older layout that cannot be read; "
                           "its user commands and customisation lock are not taken over.");
}

}  // namespace

void SerializeUserCustomization(Archive& ar, CustomizationLock& lock, int32_t storageVersion)
{
    RegisterUserCommandClasses();
    auto& list = UserCommandList();
    if (ar.IsStoring()) {
        ar.writeCount(list.size());
        for (const UserCommandPtr& c : list) ar.writeObject(c.get());
        // Only the protected form is ever written, whatever form is held.
        ar << kv::text::takeOverStoredPassword(lock.stored);
        return;
    }
    // Files written before the customisation was stored end with the header:
    // they carry none, which is no damage.
    if (ar.remaining() == 0) return;
    if (storageVersion == 100) readOlderUserToolbars(ar);
    const uint64_t count = ar.readCount();
    for (uint64_t i = 0; i < count; ++i) {
        auto command = ar.readObjectAs<CKvCustBase>();
        if (command) list.push_back(std::move(command));
    }
    lock.stored = CKestrava3Doc::lockFromStoredText(ar.readString());
}
