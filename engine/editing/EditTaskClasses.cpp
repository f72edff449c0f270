// The class identifiers of the edit environment and the edit tasks.
#include "engine/editing/EditTasks.h"
#include "platform/com/ClassRegistry.h"

namespace kv::engine {

// Walks one table of identifier, name and maker and registers a class for each row, so a new task
// needs a new row here and a maker declared in EditTasks.h.
void registerEditTasks()
{
    struct Entry {
        CLSID clsid;
        const char* progId;
        // A plain function pointer: the lambdas in the table convert to it only because they
        // capture nothing. What varies between rows, such as the polygon flag of
        // makeSelectByShapeTask, is therefore written as a constant inside the lambda.
        kv::com::ComPtr<IUnknown> (*make)();
    };
    // Static, so the table is built on the first call and reused by later ones.
    static const Entry entries[] = {
        {clsid::EditEnvironment, "KvFeatureEditTask.EditEnvironment",
         [] { return makeEditEnvironment().query<IUnknown>(); }},
        {clsid::CreateNewFeatureTask, "KvFeatureEditTask.CreateNewFeatureTask",
         [] { return makeCreateNewFeatureTask().query<IUnknown>(); }},
        {clsid::ModifyFeatureTask, "KvFeatureEditTask.ModifyFeatureTask",
         [] { return makeModifyFeatureTask().query<IUnknown>(); }},
        {clsid::CutFeaturesTask, "KvFeatureEditTask.CutFeaturesTask",
         [] { return makeCutFeaturesTask().query<IUnknown>(); }},
        {clsid::SelectByPolylineTask, "KvFeatureEditTask.SelectByPolylineTask",
         [] { return makeSelectByShapeTask(false).query<IUnknown>(); }},
        {clsid::SelectByPolygonTask, "KvFeatureEditTask.SelectByPolygonTask",
         [] { return makeSelectByShapeTask(true).query<IUnknown>(); }},
        {clsid::ExtendTrimFeaturesTask, "KvFeatureEditTask.ExtendTrimFeaturesTask",
         [] { return makeExtendTrimFeaturesTask().query<IUnknown>(); }},
        {clsid::MirrorFeaturesTask, "KvFeatureEditTask.MirrorFeaturesTask",
         [] { return makeMirrorFeaturesTask().query<IUnknown>(); }},
        {clsid::AutoCompletePolygonTask, "KvFeatureEditTask.AutoCompletePolygonTask",
         [] { return makeAutoCompletePolygonTask().query<IUnknown>(); }},
        {clsid::ReshapeFeatureTask, "KvFeatureEditTask.ReshapeFeatureTask",
         [] { return makeReshapeFeatureTask().query<IUnknown>(); }},
    };
    for (const Entry& e : entries) {
        // Filled afresh for each row, because registerClass is handed the structure by std::move
        // and its contents can't be relied on afterwards.
        kv::com::ClassInfo info;
        info.clsid = e.clsid;
        info.progId = e.progId;
        info.factory = kv::com::classFactory(e.make);
        kv::com::ClassRegistry::instance().registerClass(std::move(info));
    }
}

}  // namespace kv::engine
