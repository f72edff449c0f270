/*
 * Lets clients read and drive the contents control and the table-source control through dispatch
 * tables over EngineFace. Tables go out as TableSourceFace objects; when one comes back as an
 * argument, tableSourceOf turns it into the engine object before the control sees it. The
 * table-source control's failing result codes become ComError exceptions in requireTableCall.
 */
#include "automation/PaneFaces.h"

#include "automation/ClientObjects.h"
#include "platform/com/ComError.h"

namespace kv::automation {

using kv::com::ComPtr;
using kv::com::DispatchArgs;
using kv::com::Variant;

namespace {
// The table source a client handed back (none for none); anything else is refused.
ComPtr<IUnknown> tableSourceOf(const Variant& value)
{
    ComPtr<IUnknown> object = engineObjectOf(value);
    // None must pass, because NextTableSourceItem takes it as the request for the first table; so
    // the interface is tested only when there is an object.
    if (object && !object.query<ITableSource>())
        throw kv::com::ComError(E_INVALIDARG, ITableSourceControl::iid, "The object is no stand-alone table.");
    return object;
}

// Only failing codes throw; S_FALSE and other success codes pass, so a caller that needs to tell
// them apart must look at hr itself.
void requireTableCall(HRESULT hr, const char* what)
{
    if (FAILED(hr)) throw kv::com::ComError(hr, ITableSourceControl::iid, what);
}
}  // namespace

const kv::com::DispatchTable<ContentsControlFace>& ContentsControlFace::dispatchTable()
{
    using Self = ContentsControlFace;
    static const kv::com::DispatchTable<Self> table{
        {"Map", 1, DISPATCH_PROPERTYGET, {}, [](Self& s, DispatchArgs&) { return Variant(faceOf(s.object_->map().get())); },
         VT_DISPATCH},
        // Rebuilds the tree for the map it lists.
        {"Refresh", 2, DISPATCH_METHOD, {},
         [](Self& s, DispatchArgs&) {
             s.object_->refresh(s.object_->map().get());
             return Variant();
         },
         VT_EMPTY},
    };
    return table;
}

const kv::com::DispatchTable<TableSourceControlFace>& TableSourceControlFace::dispatchTable()
{
    using Self = TableSourceControlFace;
    static const kv::com::DispatchTable<Self> table{
        {"AddTableSource", 1, DISPATCH_METHOD, {VT_DISPATCH},
         [](Self& s, DispatchArgs& a) {
             requireTableCall(s.object_->AddTableSource(tableSourceOf(a[0]).get()), "The table could not be listed.");
             return Variant();
         },
         VT_EMPTY},
        {"RemoveTableSource", 2, DISPATCH_METHOD, {VT_DISPATCH},
         [](Self& s, DispatchArgs& a) {
             requireTableCall(s.object_->RemoveTableSource(tableSourceOf(a[0]).get()), "The table could not be removed.");
             return Variant();
         },
         VT_EMPTY},
        // The table after the one given in the list (none: the first); none at the end.
        {"NextTableSourceItem", 3, DISPATCH_METHOD, {VT_DISPATCH},
         [](Self& s, DispatchArgs& a) {
             ComPtr<IUnknown> next;
             requireTableCall(s.object_->NextTableSourceItem(tableSourceOf(a[0]).get(), next.put()), "The tables could not be walked.");
             // The conditional has type ITableSource*, so the null case still picks that faceOf
             // overload. The queried pointer is a temporary that lives until the return expression
             // is done, long enough for faceOver to make its own ComPtr.
             return Variant(faceOf(next ? next.query<ITableSource>().get() : nullptr));
         },
         VT_DISPATCH},
    };
    return table;
}

const kv::com::DispatchTable<TableSourceFace>& TableSourceFace::dispatchTable()
{
    using Self = TableSourceFace;
    static const kv::com::DispatchTable<Self> table{
        {"Name", 1, DISPATCH_PROPERTYGET, {}, [](Self& s, DispatchArgs&) { return Variant(s.object_->name()); }, VT_BSTR},
    };
    return table;
}

ComPtr<IDispatch> faceOf(IMapContentCtrl* control) { return faceOver<ContentsControlFace>(control); }
ComPtr<IDispatch> faceOf(ITableSourceControl* control) { return faceOver<TableSourceControlFace>(control); }
ComPtr<IDispatch> faceOf(ITableSource* source) { return faceOver<TableSourceFace>(source); }

}  // namespace kv::automation
