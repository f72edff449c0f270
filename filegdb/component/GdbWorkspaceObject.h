#pragma once
// The library's workspace object (class GDBWorkspace): a geodatabase folder
// opened through the shared cache, its classes listed, opened, made and
// deleted through the data model's database-workspace interface. Names are
// given without the leading backslash; classes inside a feature dataset as
// "dataset\class".
#include <string>
#include <vector>

#include "engine/formats/IGdbWorkspace.h"
#include "engine/data/IWorkspace.h"
#include "engine/persist/ObjectIdentifier.h"
#include "engine/persist/PersistXML.h"
#include "filegdb/component/GdbWorkspace.h"
#include "filegdb/component/XmlPersistence.h"
#include "platform/com/Persist.h"
#include "platform/com/ComObject.h"

namespace kv::filegdb {

class GdbWorkspaceObject
    : public kv::com::ComObject<IGDBWorkspace, IDBWorkspace4, IPersistXML, IObjectIdentifier, IPersist> {
public:
    GdbWorkspaceObject();

    // IGDBWorkspace
    bool open(const std::string& folder) override;
    bool create(const std::string& folder) override;
    std::string lastError() override { return error_; }
    std::string errorCodeMessage(int32_t code) override { return GdbWorkspace::errorMessage(code); }
    std::vector<std::string> domainNames() override { return workspace_.domainNames(); }
    std::string domainDefinition(const std::string& name) override;
    // Made through the library's class registry (the group layer lives
    // above this folder) and bound to this workspace's folder.
    kv::com::ComPtr<IUnknown> createGroupLayer() override;
    void useStoredObjectCreator(kv::engine::GdbStoredObjectCreator create) override;
    int32_t createDataset(const std::string& name, ISpatialReference* sr) override;
    int32_t deleteDataset(const std::string& name, bool includeChildren) override;
    kv::com::ComPtr<ISpatialReference> datasetSpatialReference(const std::string& name) override;
    int32_t geometryType(const std::string& table) override { return workspace_.geometryType(table); }

    // IDBWorkspace: failures raise ComError with a reason naming the folder.
    std::string path() override { return workspace_.path(); }
    // Every table and feature class, at the root and inside feature datasets.
    std::vector<std::string> names() override;
    kv::com::ComPtr<IFields> fieldsOf(const std::string& name) override;
    int32_t kindOf(const std::string& name) override;
    kv::com::ComPtr<IUnknown> openClass(const std::string& name) override;
    kv::com::ComPtr<IUnknown> createClass(const std::string& name, const std::string& geometryField, int32_t kind,
                                          IFields* fields) override;
    // A table or feature class; a feature dataset is refused with a message.
    void deleteTable(const std::string& name) override;
    kv::com::ComPtr<IUnknown> createClassWithReference(const std::string& name, const std::string& geometryField,
                                                       int32_t kind, IFields* fields, ISpatialReference* sr) override;

    // IPersistXML: "Connection" (the folder) and "GDB"; loading opens the folder.
    HRESULT IsDirty() override { return S_FALSE; }
    void Load(pugi::xml_node element) override;
    void Save(pugi::xml_node element) override;
    // IObjectIdentifier, IPersist
    GUID GetIdentifier() override { return persistence_.identifier(); }
    HRESULT GetClassID(CLSID* clsid) override;

    // The workspace's content of an element, shared with the feature class.
    static void writeConnection(pugi::xml_node element, const std::string& folder);
    static std::string readConnection(pugi::xml_node element);

private:
    void requireOpen() const;

    XmlPersistence persistence_;

    GdbWorkspace workspace_;
    std::string error_;
};

}  // namespace kv::filegdb
