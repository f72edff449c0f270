// The class identifiers of the edit environment and the edit tasks.
#include "engine/editing/EditTasks.h"
#include "platform/com/ClassRegistry.h"

namespace kv::engine {

void registerEditTasks()
{
    struct Entry {
        CLSID clsid;
        const char* progId;
        kv::com::ComPtr<IUnknown> (*make)();
    };
    static const Entry entries[] = {
        {clsid::EditEnvironment, "KvFeatureEditTask.EditEnvironment",
         [] { return makeEditEnvironment().query<IUnknown>(); }},
        {clsid::CreateNewFeatureTask, "KvFeatureEditTask.CreateNewFeatureTask",
         [] { return makeCreateNewFeatureTask().query<IUnknown>(); }},
        {clsid::ModifyFeatureTask, "KvFeatureEditTask.ModifyFeatureTask",
         [] { return makeModifyFeatureTask().query<IUnknown>(); }},
    };
    for (const Entry& e : entries) {
        kv::com::ClassInfo info;
        info.clsid = e.clsid;
        info.progId = e.progId;
        info.factory = kv::com::classFactory(e.make);
        kv::com::ClassRegistry::instance().registerClass(std::move(info));
    }
}

}  // namespace kv::engine
