#pragma once
// The Options sheet (Tools > Options...): seven pages that edit the user
// settings in place. OK and Apply store the pages that were shown and tell
// the application, which hands the new values to the map view at once.
#include <functional>

#include "platform/framework/PropertySheet.h"

struct CustomSettings;
class COptionGeneral;
class COptionMapView;
class COptionTOC;
class COptionTable;
class COptionEditing;
class OptionRaster;
class COptionConnection;

// Tools > Options...: runs the sheet modally over parent on the user's
// settings; applied runs each time OK or Apply stored them.
void RunOptionsSheet(CustomSettings& settings, QWidget* parent, const std::function<void()>& applied);

class COptionSheet : public kv::framework::PropertySheet {
    Q_OBJECT
public:
    // proxyServer: "host:port" shown on the Connection page.
    COptionSheet(CustomSettings& settings, const QString& proxyServer, QWidget* parent = nullptr);

    // The page active when the sheet was last closed (0 at start): the next sheet opens on it.
    static int& rememberedPage();

    COptionGeneral* generalPage() const { return general_; }
    COptionMapView* mapViewPage() const { return mapView_; }
    COptionTOC* contentsPage() const { return contents_; }
    COptionTable* tablePage() const { return table_; }
    COptionEditing* editingPage() const { return editing_; }
    OptionRaster* rasterPage() const { return raster_; }
    COptionConnection* connectionPage() const { return connection_; }

protected:
    bool OnInitDialog() override;
    void done(int result) override;
    // F1: the help of the page shown.
    void OnHelp() override;

private:
    COptionGeneral* general_;
    COptionMapView* mapView_;
    COptionTOC* contents_;
    COptionTable* table_;
    COptionEditing* editing_;
    OptionRaster* raster_;
    COptionConnection* connection_;
    QFont font_;
};
