#pragma once
// The user customisation in a document's embedded storage, after the storage
// header: the user commands (an object array of the four command classes) and
// the customisation lock as one Unicode archive string, in its protected form.
// Older documents (storage version 100) start with a count of user toolbars.
#include <cstdint>

struct CustomizationLock;
namespace kv::storage {
class Archive;
}

// Writes or reads by the archive's direction. `storageVersion` is the
// document's (100 selects the older layout when reading). Reading takes the
// commands into UserCommandList and the lock into `lock`; a short
// or damaged stream raises the archive's error (what was read stays).
void SerializeUserCustomization(kv::storage::Archive& ar, CustomizationLock& lock, int32_t storageVersion = 101);
