#pragma once
// A stand-alone table of the document: its name and its data set (a table, a
// feature class or the edit session held in the data set's place). It is
// stored in the document by the path and class of its data, and reopened
// from them; a table whose data is missing keeps its stored text and names
// its workspace from it, so that it stays listed and is stored again as read.
#include <string>
#include <vector>

#include "engine/data/FieldInfos.h"
#include "engine/sources/IJoins.h"
#include "engine/data/ITableSource.h"
#include "engine/data/IWorkspaceEdit.h"
#include "engine/sources/RelateList.h"
#include "engine/sources/StoredDataSource.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/ComObject.h"
#include "platform/com/Persist.h"

namespace kv::engine {

inline constexpr CLSID CLSID_TableSource = kv::com::guid("{1A29EFE2-D60B-4537-88B3-17228D9E6198}");

class TableSource : public kv::com::ComObject<ITableSource, ILayerRelates, ILayerJoins, IFieldInfos, IPersist, IPersistXML>,
                    public IWorkspaceText {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return ComObject::QueryInterface(riid, ppv); }
    uint32_t AddRef() override { return ComObject::AddRef(); }
    uint32_t Release() override { return ComObject::Release(); }
    std::string name() override { return name_; }
    void setName(const std::string& name) override { name_ = name; }
    kv::com::ComPtr<IUnknown> dataset() override { return dataset_; }
    void setDataset(IUnknown* dataset) override;
    // ILayerRelates: kept with the table and stored with it.
    void addRelate(IRelate* relate) override { relates_.add(relate); }
    int32_t relateCount() override { return relates_.count(); }
    kv::com::ComPtr<IRelate> relateAt(int32_t index) override { return relates_.at(index); }
    void removeRelate(int32_t index) override { relates_.remove(index); }
    void removeAllRelates() override { relates_.clear(); }
    // ILayerJoins: kept with the table and stored with it; the table source
    // shows the joined result as its data set.
    kv::com::ComPtr<IUnknown> joinSource() override { return joinSource_; }
    void setJoinSource(IUnknown* source) override { joinSource_ = source; }
    void addJoin(IJoin* join) override;
    void removeJoin(IJoin* join) override;
    int32_t joinCount() override { return int32_t(joins_.size()); }
    kv::com::ComPtr<IJoin> joinAt(int32_t index) override;
    // The source's rows with every join's fields appended; raises when the
    // source cannot take joined fields or a joined table cannot be read.
    kv::com::ComPtr<IUnknown> joinedResult() override;
    // IFieldInfos: alias, hidden flag, column layout and value format of
    // each field of the table's data, kept with the table and stored with it.
    std::string displayField() override { return fieldInfos_.displayField; }
    void setDisplayField(const std::string& name) override { fieldInfos_.displayField = name; }
    bool mapTips() override { return fieldInfos_.mapTips; }
    void setMapTips(bool on) override { fieldInfos_.mapTips = on; }
    kv::com::ComPtr<IUnknown> fieldCollection() override { return kv::com::ComPtr<IUnknown>(dataFields()); }
    kv::com::ComPtr<IFieldInfo> entry(int32_t index) override;
    kv::com::ComPtr<IFieldInfo> entryByName(const std::string& name) override;
    HRESULT GetClassID(CLSID* out) override
    {
        if (!out) return E_POINTER;
        *out = CLSID_TableSource;
        return S_OK;
    }
    // IPersistXML
    HRESULT IsDirty() override { return S_FALSE; }
    void Load(pugi::xml_node element) override;
    void Save(pugi::xml_node element) override;
    // IWorkspaceText: the folder of the stored path while the data is missing.
    std::string workspaceText() override;

    // The reason the stored data did not open (empty when it opened).
    const std::string& openError() const { return openError_; }
    // The path of its data, as read from the document (also while it is missing).
    const std::string& dataPath() const { return data_.path; }

protected:
    // The workspace text is offered only for a table whose data is missing:
    // one with data is listed by its data's path.
    void* queryExtra(REFIID riid) override;

private:
    // The fields of the data the table shows (its joined fields too), none without data.
    kv::com::ComPtr<IFields> dataFields() const;

    std::string name_;
    kv::com::ComPtr<IUnknown> dataset_;
    StoredDataSource data_;
    std::string openError_;
    RelateList relates_;
    kv::com::ComPtr<IUnknown> joinSource_;
    std::vector<kv::com::ComPtr<IJoin>> joins_;
    FieldInfoTable fieldInfos_;
};

}  // namespace kv::engine
