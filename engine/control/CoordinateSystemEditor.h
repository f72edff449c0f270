#pragma once
// The coordinate-system editor: the parameters of a geographic system (datum,
// spheroid, prime meridian, angular unit) or of a projected one (its
// geographic system, projection method and parameters, linear unit). It works
// on its own fields and makes a new system on OK: the system it was given is
// never changed, so a system shared with a layer stays as the layer has it.
#include <QDialog>
#include <string>
#include <vector>

#include "engine/geometry/ISpatialReference.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace kv::engine {

class CoordinateSystemEditorDialog : public QDialog {
public:
    // start may be none (a new system) or a system of the other kind (its
    // values are not taken).
    CoordinateSystemEditorDialog(ISpatialReference* start, bool projected, QWidget* parent = nullptr);

    // Shows it modally; the new system, none when cancelled.
    kv::com::ComPtr<ISpatialReference> run();
    // The system the fields describe now; none (with the reason) when they do not make one.
    kv::com::ComPtr<ISpatialReference> build(std::string* error = nullptr) const;

    // What the controls do.
    void setName(const QString& name);
    void setField(const char* objectName, const QString& value);
    void setParameter(const QString& name, double value);
    void setMethod(const QString& wktName);
    void setGeographicSystem(ISpatialReference* gcs);

protected:
    void accept() override;

private:
    void fillGeographic(IGeographicCoordinateSystem* gcs);
    void fillProjected(IProjectedCoordinateSystem* pcs);
    QLineEdit* addField(QFormLayout* form, const char* objectName, const QString& label);

    bool projected_;
    QLineEdit* name_ = nullptr;
    // Projected.
    kv::com::ComPtr<IGeographicCoordinateSystem> base_;
    QLabel* baseName_ = nullptr;
    QComboBox* method_ = nullptr;
    QTableWidget* params_ = nullptr;
    kv::com::ComPtr<ISpatialReference> result_;
};

// Makes the editor's result for a geographic or projected system; none when
// cancelled. The system handed in stays as it was.
kv::com::ComPtr<ISpatialReference> EditCoordinateSystem(QWidget* parent, ISpatialReference* start, bool projected);

}  // namespace kv::engine
