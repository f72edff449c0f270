#pragma once
// The Coordinate System page of a map's properties: the map's system picked
// from PROJ's catalogue, newly defined, edited (as a copy), taken from a
// layer or from the favourites, or cleared; the document's datum
// transformations through their dialog. On OK the map is shown in the chosen
// system and the favourites, when changed, are written to the user's file.
#include <QString>
#include <vector>

#include "common/controls/CKvPropertySheet.h"
#include "engine/carto/IMap.h"
#include "engine/geometry/ISpatialReference.h"

class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class CMapFrameData;
class CKestrava3View;

// The page's class id: map property sheets list it by this id.
inline constexpr const char* kCoordinateSystemPageId = "{7C1E5B2A-3D4F-4E8B-9A61-5D2C0E3A7000}";

class CMapPropCS : public KvPropertyPageBase {
public:
    // Takes the map among the objects (the active map when there is none).
    bool SetObjects(const std::vector<kv::com::ComPtr<IUnknown>>& objects) override;
    QString Title() const override;
    QSize Size() const override { return {470, 420}; }
    void Activate(QWidget* parent, const QRect& rect, bool modal) override;
    bool Apply() override;

    void ShowSystemDescription();
    void AddFavorite(ISpatialReference* system);
    void LoadFavorites();
    bool SaveFavorites();

    kv::com::ComPtr<ISpatialReference> workingSystem;
    std::vector<kv::com::ComPtr<IGeographicTransform>> transformations;

private:
    void OnSelect();
    void OnNew();
    void OnEdit();
    void OnClear();
    void OnTransformations();
    void OnRemoveFavorite();
    void OnTreeSelection(QTreeWidgetItem* item);
    CMapFrameData* frame() const;
    void changed();

    kv::com::ComPtr<IMap> map_;
    bool isActiveMap_ = false;
    bool frameIsEditing_ = false;
    bool activated_ = false;
    bool favoritesChanged_ = false;
    bool systemChanged_ = false;
    bool transformationsChanged_ = false;
    std::vector<kv::com::ComPtr<ISpatialReference>> favorites_;  // a favourite row's data is its index here
    std::vector<kv::com::ComPtr<IMapLayer>> treeLayers_;
    QWidget* page_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QTreeWidgetItem* favoritesRoot_ = nullptr;
    QTreeWidgetItem* layersRoot_ = nullptr;
    QPushButton *select_ = nullptr, *new_ = nullptr, *edit_ = nullptr, *clear_ = nullptr, *addFavorite_ = nullptr,
                *removeFavorite_ = nullptr;
};

// A copy of a coordinate system made from its well-known text (none for none).
kv::com::ComPtr<ISpatialReference> CloneSpatialReference(ISpatialReference* system);

// Lets property sheets make the page by its class id (once is enough).
void RegisterCoordinateSystemPage();
// The page alone in a sheet for a map of the document (the active map when
// none); true when it was applied.
bool ShowCoordinateSystemProperties(IMap* map, QWidget* parent = nullptr);
