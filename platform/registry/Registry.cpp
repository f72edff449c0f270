/*
 * Answers the Windows-style registry calls from hive trees held in memory. A call that works on a
 * key locks the one shared State, turns the key into a tree node with resolve(), and reads or
 * changes that node; a change then goes through changed(), which keeps it for the hive's next
 * save. Hives are loaded on first use, and opened handles are numbers looked up in a table, tied
 * to the generation in which they were opened. Closing a handle, flushing or the exit hook writes
 * what is unsaved.
 */
#include "platform/registry/Registry.h"

#include <atomic>
#include <mutex>

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QSysInfo>

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/registry/Hive.h"

namespace kv::registry {

using detail::Hive;
using detail::HiveChange;
using detail::RegNode;
using detail::RegValue;

namespace {

struct HiveInfo {
    HKEY root;
    const char* name;
    const char* file;
};

// An entry's place here is also the hive's index in State::hives, Handle and Target.
constexpr std::array<HiveInfo, 5> kHives{{
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", "classes.hive"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", "user.hive"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "machine.hive"},
    {HKEY_USERS, "HKEY_USERS", "users.hive"},
    {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG", "config.hive"},
}};

// Gives -1 for an ordinary handle, and also for the performance and dyn-data roots, which have a
// name but no hive.
int hiveIndex(HKEY root)
{
    for (size_t i = 0; i < kHives.size(); ++i)
        if (kHives[i].root == root) return static_cast<int>(i);
    return -1;
}

struct Handle {
    int hive = -1;
    uint64_t generation = 0;
    std::shared_ptr<RegNode> keepAlive;  // the node outlives its deletion or a reload
    RegNode* node = nullptr;
    REGSAM access = 0;
};

class State {
public:
    // Held from resolve() until the call returns, since a Target carries a bare node pointer that
    // another thread could otherwise free.
    std::recursive_mutex mutex;
    std::array<std::unique_ptr<Hive>, kHives.size()> hives;
    std::unordered_map<uintptr_t, Handle> handles;
    // Only counts up, so this State does not give a closed handle's number out again.
    uintptr_t nextHandle = 0x1000;
    uint64_t generation = 1;
    bool exitHookSet = false;

    // Loads the hive when its slot is empty, at first use and again after reloadAll(). The
    // reference is good only until the slot is reset, so callers keep the mutex.
    Hive& hive(int index)
    {
        auto& h = hives[static_cast<size_t>(index)];
        if (!h) {
            h = std::make_unique<Hive>(configFolder() + "/" + kHives[static_cast<size_t>(index)].file);
            h->load();
            if (!exitHookSet) {
                exitHookSet = true;
                std::atexit([] { flushAll(); });
            }
        }
        return *h;
    }
};

std::atomic<State*> loadedState{nullptr};
std::mutex stateMaking;

State& state()
{
    // Never destroyed in the program: the exit hook may still use it. A
    // library with its own copy of this layer frees it as it goes
    // (releaseAtUnload); a late call after that makes a fresh one.
    if (State* s = loadedState.load(std::memory_order_acquire)) return *s;
    // Two threads can both find null above; the second test, under the mutex, lets only the first
    // make a State. The release store pairs with the acquire load, so a thread that skips the lock
    // sees a fully built State.
    std::lock_guard lock(stateMaking);
    if (!loadedState.load(std::memory_order_relaxed)) loadedState.store(new State, std::memory_order_release);
    return *loadedState.load(std::memory_order_relaxed);
}

// What a handle resolves to.
struct Target {
    int hive = -1;
    RegNode* node = nullptr;
    REGSAM access = 0;
    bool predefined = false;
};

// Predefined roots are tried first; they load their hive and carry full access. Of the other
// numbers, one not in the table gives ERROR_INVALID_HANDLE, and a known one that is deleted or
// from an older generation gives ERROR_KEY_DELETED. The deleted flag is still readable then,
// because keepAlive owns the node.
LONG resolve(State& s, HKEY key, Target& out)
{
    if (!key) return ERROR_INVALID_HANDLE;
    const int index = hiveIndex(key);
    if (index >= 0) {
        out.hive = index;
        out.node = s.hive(index).root().get();
        out.access = KEY_ALL_ACCESS;
        out.predefined = true;
        return ERROR_SUCCESS;
    }
    const auto it = s.handles.find(key.value);
    if (it == s.handles.end()) return ERROR_INVALID_HANDLE;
    const Handle& h = it->second;
    if (h.generation != s.generation || h.node->deleted) return ERROR_KEY_DELETED;
    out.hive = h.hive;
    out.node = h.node;
    out.access = h.access;
    out.predefined = false;
    return ERROR_SUCCESS;
}

// Splits a backslash path; empty parts (doubled or trailing backslashes) are skipped.
template <class F>
bool forEachPart(const char* path, F&& f)
{
    if (!path) return true;
    std::string_view rest(path);
    while (!rest.empty()) {
        const size_t slash = rest.find('\\');
        const std::string_view part = rest.substr(0, slash);
        if (!part.empty() && !f(part)) return false;
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    }
    return true;
}

// Stops at the first missing child, so findChild() is not called on null. A null or empty path
// gives the starting node itself.
RegNode* walk(RegNode* node, const char* path)
{
    forEachPart(path, [&](std::string_view part) {
        node = node->findChild(part);
        return node != nullptr;
    });
    return node;
}

HKEY newHandle(State& s, int hive, RegNode* node, REGSAM access)
{
    Handle h;
    h.hive = hive;
    h.generation = s.generation;
    h.keepAlive = node->shared_from_this();
    h.node = node;
    h.access = access;
    const uintptr_t id = s.nextHandle++;
    s.handles.emplace(id, std::move(h));
    return HKEY{id};
}

// A save the program makes on its own (a key closed, a change through a
// predefined root) never waits for the lock of another program's save: on
// the interface thread everything would stand still. With the file locked,
// the changes stay kept and go with the next such save, or with flushAll at
// the end, which waits a moment and says when it could not write.
bool saveWithoutWaiting(Hive& hive) { return hive.save(0) || hive.lockWasBusy(); }

// Keeps the change for the hive's next save (volatile keys are never
// written). A change through a predefined root has no handle to close: it is
// written now.
void changed(State& s, const Target& t, const RegNode& key, HiveChange::Kind kind, RegValue value = {})
{
    // key need not be the target's node: a create passes the new key, a delete the one just
    // removed.
    Hive& hive = s.hive(t.hive);
    if (key.isVolatile)
        hive.setDirty();
    else
        hive.record(HiveChange{kind, detail::keyPath(key), key.className, std::move(value)});
    if (t.predefined) saveWithoutWaiting(hive);
}

// rc is set only on failure, so an error from an earlier copy survives a later good one. The name
// Fonts needs a buffer of 6: with 5, nothing is copied and rc becomes ERROR_MORE_DATA. In both
// cases *size comes back as 5.
void copyName(const std::string& name, char* buffer, DWORD* size, LONG& rc)
{
    if (!size) return;
    if (buffer) {
        if (name.size() + 1 > *size) {
            rc = ERROR_MORE_DATA;
        } else {
            std::memcpy(buffer, name.data(), name.size());
            buffer[name.size()] = '\0';
        }
    }
    *size = static_cast<DWORD>(name.size());
}

// For a value of 4 bytes, a buffer of 2 gets no bytes, ERROR_MORE_DATA and *dataSize 4; a null
// buffer gives ERROR_SUCCESS and the same 4.
LONG copyData(const RegValue& v, DWORD* type, BYTE* data, DWORD* dataSize)
{
    if (type) *type = v.type;
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    LONG rc = ERROR_SUCCESS;
    if (dataSize) {
        if (data) {
            if (v.data.size() > *dataSize)
                rc = ERROR_MORE_DATA;
            else
                std::memcpy(data, v.data.data(), v.data.size());
        }
        *dataSize = static_cast<DWORD>(v.data.size());
    }
    return rc;
}

void eraseValues(RegNode& node) { node.values.clear(); }

// The subtree is marked before the erase, which may free it; handles that still hold its nodes
// learn of the deletion from the mark. name may view the child's own name, so it must not be read
// after the erase.
LONG removeChild(RegNode& parent, std::string_view name)
{
    const auto it = parent.children.find(detail::foldName(name));
    if (it == parent.children.end()) return ERROR_FILE_NOT_FOUND;
    it->second->markDeleted();
    parent.children.erase(it);
    parent.touch();
    return ERROR_SUCCESS;
}

}  // namespace

// A variable that is set but empty counts as unset. KESTRAVA_HOME=/x gives /x/config, while
// XDG_CONFIG_HOME=/x gives /x/Kestrava.
std::string configFolder()
{
    const QByteArray home = qgetenv("KESTRAVA_HOME");
    if (!home.isEmpty()) return QDir(QString::fromLocal8Bit(home)).filePath("config").toStdString();
    QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    if (xdg.isEmpty()) xdg = qgetenv("HOME") + "/.config";
    return QDir(QString::fromLocal8Bit(xdg)).filePath("Kestrava").toStdString();
}

std::string hiveFile(HKEY root)
{
    const int index = hiveIndex(root);
    if (index < 0) return {};
    return configFolder() + "/" + kHives[static_cast<size_t>(index)].file;
}

std::string rootName(HKEY root)
{
    const int index = hiveIndex(root);
    if (index >= 0) return kHives[static_cast<size_t>(index)].name;
    if (root == HKEY_PERFORMANCE_DATA) return "HKEY_PERFORMANCE_DATA";
    if (root == HKEY_DYN_DATA) return "HKEY_DYN_DATA";
    return "Unknown";
}

bool flushAll(std::string* error)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    bool ok = true;
    // Empty slots are passed over, not loaded. The loop goes on after a failure, so one hive that
    // cannot be written does not hold back the others. Each save may wait up to kLockWaitMs.
    for (auto& h : s.hives)
        if (h && h->dirty() && !h->save()) {
            if (ok && error) *error = h->file() + ": " + h->errorString();
            ok = false;
        }
    return ok;
}

void releaseAtUnload()
{
    if (!loadedState.load(std::memory_order_acquire)) return;
    flushAll();
    // flushAll() has released the mutex by now, as it must, since the mutex is part of the State
    // deleted here. The pointer is cleared before the delete, so state() no longer hands out the
    // old object.
    delete loadedState.exchange(nullptr, std::memory_order_acq_rel);
}

void reloadAll()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    for (auto& h : s.hives) h.reset();
    // Makes all open handles stale without visiting the table: one opened in generation 1 no
    // longer matches 2. Their entries stay until closed.
    ++s.generation;
}

LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD /*options*/, REGSAM access, HKEY* result)
{
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    State& s = state();
    std::lock_guard lock(s.mutex);
    Target t;
    if (const LONG rc = resolve(s, key, t)) return rc;
    // An empty sub-key on a predefined root gives an ordinary handle to that root, so changes
    // through it wait for a close or flush instead of being written at once.
    RegNode* node = walk(t.node, subKey);
    if (!node) return ERROR_FILE_NOT_FOUND;
    *result = newHandle(s, t.hive, node, access);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD /*reserved*/, const char* className,
                    DWORD options, REGSAM access, const void* /*securityAttributes*/,
                    HKEY* result, DWORD* disposition)
{
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    State& s = state();
    std::lock_guard lock(s.mutex);
    Target t;
    if (const LONG rc = resolve(s, key, t)) return rc;
    RegNode* node = t.node;
    // Refused before anything is made, so a too deep path leaves no trace.
    int depth = 0;
    // From a key at level 510, a path of two parts reaches 512 and is allowed; three parts reach
    // 513, the count stops and the call returns ERROR_BADKEY. Parts that already exist count too.
    for (const RegNode* n = node; n->parent; n = n->parent) ++depth;
    forEachPart(subKey, [&](std::string_view) { return ++depth <= kMaxKeyDepth; });
    if (depth > kMaxKeyDepth) return ERROR_BADKEY;
    bool created = false;
    bool denied = false;
    forEachPart(subKey, [&](std::string_view part) {
        if (RegNode* child = node->findChild(part)) {
            node = child;
            return true;
        }
        // The right is needed only when a part is missing, so an existing path opens without it.
        // The test comes at the first missing part, before anything is made, so a refusal leaves
        // the tree as it was.
        if (!created && !(t.access & KEY_CREATE_SUB_KEY)) {
            denied = true;
            return false;
        }
        node = node->addChild(part);
        // A key below a volatile key is volatile too.
        node->isVolatile = (options & REG_OPTION_VOLATILE) || node->parent->isVolatile;
        created = true;
        return true;
    });
    if (denied) return ERROR_ACCESS_DENIED;
    if (created) {
        if (className) node->className = className;
        changed(s, t, *node, HiveChange::Kind::CreateKey);
    }
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = newHandle(s, t.hive, node, access);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    if (!key) return ERROR_INVALID_HANDLE;
    if (hiveIndex(key) >= 0 || key == HKEY_PERFORMANCE_DATA || key == HKEY_DYN_DATA)
        return ERROR_SUCCESS;
    State& s = state();
    std::lock_guard lock(s.mutex);
    const auto it = s.handles.find(key.value);
    if (it == s.handles.end()) return ERROR_INVALID_HANDLE;
    // Copied because the erase destroys the entry. The handle is gone from here on, even if the
    // save below fails with ERROR_CANTWRITE.
    const Handle h = it->second;
    s.handles.erase(it);
    // After a reload the changes made through this handle are dropped, and its hive's slot may be
    // empty or newly loaded. Otherwise the whole hive is saved, with changes made through other
    // handles.
    if (h.generation == s.generation) {
        auto& hive = s.hives[static_cast<size_t>(h.hive)];
        if (hive && hive->dirty() && !saveWithoutWaiting(*hive)) return ERROR_CANTWRITE;
    }
    return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    Target t;
    if (const LONG rc = resolve(s, key, t)) return rc;
    Hive& hive = s.hive(t.hive);
    // Asked to write now: a locked file is a failure, told, not waited for.
    if (hive.dirty() && !hive.save(0)) return ERROR_CANTWRITE;
    return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* /*reserved*/, DWORD* type,
                     BYTE* data, DWORD* dataSize)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    Target t;
    if (const LONG rc = resolve(s, key, t)) return rc;
    const RegValue* v = t.node->findValue(valueName ? valueName : "");
    if (!v) return ERROR_FILE_NOT_FOUND;
    return copyData(*v, type, data, dataSize);
}

LONG RegSetValueEx(HKEY key, const char* valueName, DWORD /*reserved*/, DWORD type,
                   const BYTE* data, DWORD dataSize)
{
    if (!data && dataSize) return ERROR_INVALID_PARAMETER;
    State& s = state();
    std::lock_guard lock(s.mutex);
    Target t;
    if (const LONG rc = resolve(s, key, t)) return rc;
    if (!(t.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    const std::string_view name = valueName ? valueName : "";
    std::string bytes(reinterpret_cast<const char*>(data), dataSize);
    RegValue* v = t.node->findValue(name);
    // A value already there keeps its place in the order and the spelling of its name; only type
    // and bytes change.
    if (v) {
        v->type = type;
        v->data = std::move(bytes);
    } else {
        v = &t.node->values.emplace_back(RegValue{std::string(name), type, std::move(bytes)});
    }
    t.node->touch();
    changed(s, t, *t.node, HiveChange::Kind::SetValue, *v);
    return ERROR_SUCCESS;
}

LONG RegDeleteValue(HKEY key, const char* valueName)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    Target t;
    if (const LONG rc = resolve(s, key, t)) return rc;
    if (!(t.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    RegValue* v = t.node->findValue(valueName ? valueName : "");
    if (!v) return ERROR_FILE_NOT_FOUND;
    // The name is copied before the erase, which leaves v pointing at another value or past the
    // end.
    RegValue gone{v->name, REG_NONE, {}};
    t.node->values.erase(t.node->values.begin() + (v - t.node->values.data()));
    t.node->touch();
    changed(s, t, *t.node, HiveChange::Kind::DeleteValue, std::move(gone));
    return ERROR_SUCCESS;
}

LONG RegDeleteKey(HKEY key, const char* subKey)
{
    if (!subKey) return ERROR_INVALID_PARAMETER;
    State& s = state();
    std::lock_guard lock(s.mutex);
    Target t;
    if (const LONG rc = resolve(s, key, t)) return rc;
    RegNode* node = walk(t.node, subKey);
    if (!node) return ERROR_FILE_NOT_FOUND;
    if (!node->parent) return ERROR_ACCESS_DENIED;  // a hive's root stays
    if (!node->children.empty()) return ERROR_ACCESS_DENIED;
    // Keeps the node alive past removeChild(), as changed() still reads its path and class name.
    const std::shared_ptr<RegNode> gone = node->shared_from_this();
    const LONG rc = removeChild(*node->parent, node->name);
    if (rc == ERROR_SUCCESS) changed(s, t, *gone, HiveChange::Kind::DeleteKey);
    return rc;
}

LONG RegDeleteTree(HKEY key, const char* subKey)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    Target t;
    if (const LONG rc = resolve(s, key, t)) return rc;
    RegNode* node = walk(t.node, subKey);
    if (!node) return ERROR_FILE_NOT_FOUND;
    // A path of backslashes alone has no parts, so walk() returns the key itself; comparing the
    // nodes treats that like a missing sub-key.
    const bool itself = subKey && *subKey && node != t.node;
    const std::shared_ptr<RegNode> held = node->shared_from_this();
    if (itself) {
        removeChild(*node->parent, node->name);
    } else {
        // Without a sub-key the key stays, emptied.
        for (auto& [folded, child] : node->children) child->markDeleted();
        node->children.clear();
        eraseValues(*node);
        node->touch();
    }
    changed(s, t, *held, itself ? HiveChange::Kind::DeleteKey : HiveChange::Kind::EmptyKey);
    return ERROR_SUCCESS;
}

LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* /*reserved*/,
                  char* className, DWORD* classSize, FILETIME* lastWriteTime)
{
    if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
    State& s = state();
    std::lock_guard lock(s.mutex);
    Target t;
    if (const LONG rc = resolve(s, key, t)) return rc;
    // Indexes are positions, not fixed to a key: once child 0 is deleted, the former child 1 is 0.
    // A caller that deletes while counting up skips keys.
    if (index >= t.node->children.size()) return ERROR_NO_MORE_ITEMS;
    auto it = t.node->children.begin();
    std::advance(it, index);
    const RegNode& child = *it->second;
    LONG rc = ERROR_SUCCESS;
    copyName(child.name, name, nameSize, rc);
    if (className || classSize) copyName(child.className, className, classSize, rc);
    if (lastWriteTime) {
        // The cast keeps the lower 32 bits: 0x01DA000012345678 splits into high 0x01DA0000 and low
        // 0x12345678.
        lastWriteTime->dwLowDateTime = static_cast<DWORD>(child.lastWrite);
        lastWriteTime->dwHighDateTime = static_cast<DWORD>(child.lastWrite >> 32);
    }
    return rc;
}

LONG RegEnumValue(HKEY key, DWORD index, char* valueName, DWORD* valueNameSize,
                  DWORD* /*reserved*/, DWORD* type, BYTE* data, DWORD* dataSize)
{
    if (!valueName || !valueNameSize) return ERROR_INVALID_PARAMETER;
    State& s = state();
    std::lock_guard lock(s.mutex);
    Target t;
    if (const LONG rc = resolve(s, key, t)) return rc;
    if (index >= t.node->values.size()) return ERROR_NO_MORE_ITEMS;
    const RegValue& v = t.node->values[index];
    LONG rc = ERROR_SUCCESS;
    copyName(v.name, valueName, valueNameSize, rc);
    // Runs even if the name did not fit, so one call can return both sizes; the name's error is
    // the one reported.
    const LONG dataRc = copyData(v, type, data, dataSize);
    return rc ? rc : dataRc;
}

LONG RegQueryInfoKey(HKEY key, char* className, DWORD* classSize, DWORD* /*reserved*/,
                     DWORD* subKeys, DWORD* maxSubKeyLen, DWORD* maxClassLen, DWORD* values,
                     DWORD* maxValueNameLen, DWORD* maxValueLen, DWORD* securityDescriptorSize,
                     FILETIME* lastWriteTime)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    Target t;
    if (const LONG rc = resolve(s, key, t)) return rc;
    const RegNode& n = *t.node;
    LONG rc = ERROR_SUCCESS;
    if (classSize) copyName(n.className, className, classSize, rc);
    // Lengths exclude the NUL, so a longest name of 5 needs a 6-byte buffer in RegEnumKeyEx. The
    // figures are filled in even when the class name did not fit and rc is ERROR_MORE_DATA.
    size_t maxKey = 0, maxClass = 0, maxName = 0, maxData = 0;
    for (const auto& [folded, child] : n.children) {
        maxKey = std::max(maxKey, child->name.size());
        maxClass = std::max(maxClass, child->className.size());
    }
    for (const RegValue& v : n.values) {
        maxName = std::max(maxName, v.name.size());
        maxData = std::max(maxData, v.data.size());
    }
    if (subKeys) *subKeys = static_cast<DWORD>(n.children.size());
    if (maxSubKeyLen) *maxSubKeyLen = static_cast<DWORD>(maxKey);
    if (maxClassLen) *maxClassLen = static_cast<DWORD>(maxClass);
    if (values) *values = static_cast<DWORD>(n.values.size());
    if (maxValueNameLen) *maxValueNameLen = static_cast<DWORD>(maxName);
    if (maxValueLen) *maxValueLen = static_cast<DWORD>(maxData);
    if (securityDescriptorSize) *securityDescriptorSize = 0;
    if (lastWriteTime) {
        lastWriteTime->dwLowDateTime = static_cast<DWORD>(n.lastWrite);
        lastWriteTime->dwHighDateTime = static_cast<DWORD>(n.lastWrite >> 32);
    }
    return rc;
}

LONG RegConnectRegistry(const char* machineName, HKEY key, HKEY* result)
{
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (machineName && *machineName) {
        // Leading backslashes are dropped before the comparison, so the form \\HOST matches as
        // HOST does.
        std::string_view name(machineName);
        while (!name.empty() && name.front() == '\\') name.remove_prefix(1);
        const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        const bool local = wanted.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0 || wanted.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 || wanted == QStringLiteral(".");
        if (!local) return ERROR_BAD_NETPATH;
    }
    // Only a root with a hive is accepted; an opened handle is refused. The result has no table
    // entry, and RegCloseKey on it does nothing.
    if (hiveIndex(key) < 0) return ERROR_INVALID_HANDLE;
    *result = key;
    return ERROR_SUCCESS;
}

}  // namespace kv::registry
