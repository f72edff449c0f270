#pragma once
// Export Mapnote: the mapnote a layer shows is copied as a new mapnote table
// into another (or the same) GeoPackage, read and written off the interface
// thread with progress and Cancel.
#include <QString>
#include <string>

#include "engine/carto/IFeatureLayer.h"
#include "tools/CMapnoteRunDialog.h"

class QLineEdit;
class QPushButton;

class CDlgExportMNote : public CMapnoteRunDialog {
public:
    CDlgExportMNote(IUnknown* mapnoteLayer, QWidget* parent = nullptr);

    // After OK: the database and the name the copy was written under.
    QString database() const { return database_; }
    QString name() const { return QString::fromStdString(name_); }

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    kv::com::ComPtr<IUnknown> layer_;
    QString database_;
    std::string name_;
    QLineEdit* path_;
    QPushButton* browse_;
    QLineEdit* nameEdit_;
};
