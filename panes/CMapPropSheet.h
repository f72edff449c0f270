#pragma once
// The Map Properties sheet of one map: its General, Coordinate System and
// Display pages, in that order. The pages write into the map, its frame
// record and the document; the sheet keeps nothing of its own.
#include <string>
#include <vector>

#include "common/controls/CKvPropertySheet.h"
#include "engine/carto/IMap.h"

class CMapPropSheet : public CKvPropertySheet {
public:
    explicit CMapPropSheet(const QString& title, QWidget* parent = nullptr);

    // Gives the map to every page (none: the active map); called once.
    void SetMap(IMap* map);
    // The page shown first; negative for the first.
    int startPage = -1;

    // The class ids of the pages in tab order; an id whose page is not
    // registered (yet) is left out.
    static std::vector<std::string> PageIds();

protected:
    bool OnInitDialog() override;
};
