#pragma once
// Faces of the panes' controls for automation clients: the map contents
// control (the map it lists, rebuilding its tree, the marked object) and the
// table contents' table-source control (adding, removing and walking the
// stand-alone tables), with the table sources it hands out.
#include "automation/ObjectFaces.h"
#include "engine/control/IMapContentCtrl.h"
#include "engine/control/ITableSourceControl.h"
#include "engine/data/ITableSource.h"

namespace kv::automation {

class ContentsControlFace : public EngineFace<ContentsControlFace, IMapContentCtrl> {
public:
    using EngineFace::EngineFace;
    static constexpr const char* kInterface = "ContentsControl";
    static constexpr const char* kPath = "/ContentsControls/";
    static const kv::com::DispatchTable<ContentsControlFace>& dispatchTable();
};

class TableSourceControlFace : public EngineFace<TableSourceControlFace, ITableSourceControl> {
public:
    using EngineFace::EngineFace;
    static constexpr const char* kInterface = "TableSourceControl";
    static constexpr const char* kPath = "/TableSourceControls/";
    static const kv::com::DispatchTable<TableSourceControlFace>& dispatchTable();
};

// A stand-alone table as the table contents list it: its name.
class TableSourceFace : public EngineFace<TableSourceFace, ITableSource> {
public:
    using EngineFace::EngineFace;
    static constexpr const char* kInterface = "TableSource";
    static constexpr const char* kPath = "/TableSources/";
    static const kv::com::DispatchTable<TableSourceFace>& dispatchTable();
};

kv::com::ComPtr<IDispatch> faceOf(IMapContentCtrl* control);
kv::com::ComPtr<IDispatch> faceOf(ITableSourceControl* control);
kv::com::ComPtr<IDispatch> faceOf(ITableSource* source);

}  // namespace kv::automation
