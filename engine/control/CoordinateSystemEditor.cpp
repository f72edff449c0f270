/*
 * Edits a geographic or projected coordinate system as text fields and builds a new one from them
 * through OGR. The constructor lays out one of two forms and fills it from the given system, or
 * from code 4326 when there is none of the right kind. Fields are found again by object name,
 * which ties addField, setField and build together. The projection's parameters live only in the
 * table's rows, and the geographic system beneath a projected one in base_. accept() calls build()
 * and closes only when that gives a system, which run() then returns.
 */
#include "engine/control/CoordinateSystemEditor.h"

#include <ogr_spatialref.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "engine/control/CoordinateSystemPicker.h"
#include "engine/geometry/ProjPipeline.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/framework/TypedNumber.h"
#include "platform/framework/UiSeam.h"

namespace kv::engine {

using kv::com::ComPtr;

namespace {

// One projection method: wktName is the key kept as the combo box item's data and given to OGR,
// label is the text shown, and parameters fixes which rows the table gets and in what order.
struct Method {
    const char* wktName;
    const char* label;
    std::vector<const char*> parameters;
};

// Projection methods offered for new systems, with their parameters as
// well-known text names them.
const std::vector<Method>& methods()
{
    static const std::vector<Method> list = {
        {SRS_PT_TRANSVERSE_MERCATOR, "Transverse Mercator", {SRS_PP_LATITUDE_OF_ORIGIN, SRS_PP_CENTRAL_MERIDIAN, SRS_PP_SCALE_FACTOR, SRS_PP_FALSE_EASTING, SRS_PP_FALSE_NORTHING}},
        {SRS_PT_MERCATOR_1SP, "Mercator", {SRS_PP_CENTRAL_MERIDIAN, SRS_PP_SCALE_FACTOR, SRS_PP_FALSE_EASTING, SRS_PP_FALSE_NORTHING}},
        {SRS_PT_LAMBERT_CONFORMAL_CONIC_2SP, "Lambert Conformal Conic", {SRS_PP_STANDARD_PARALLEL_1, SRS_PP_STANDARD_PARALLEL_2, SRS_PP_LATITUDE_OF_ORIGIN, SRS_PP_CENTRAL_MERIDIAN, SRS_PP_FALSE_EASTING, SRS_PP_FALSE_NORTHING}},
        {SRS_PT_LAMBERT_AZIMUTHAL_EQUAL_AREA, "Lambert Azimuthal Equal Area", {SRS_PP_LATITUDE_OF_CENTER, SRS_PP_LONGITUDE_OF_CENTER, SRS_PP_FALSE_EASTING, SRS_PP_FALSE_NORTHING}},
        {SRS_PT_ALBERS_CONIC_EQUAL_AREA, "Albers Equal Area", {SRS_PP_STANDARD_PARALLEL_1, SRS_PP_STANDARD_PARALLEL_2, SRS_PP_LATITUDE_OF_CENTER, SRS_PP_LONGITUDE_OF_CENTER, SRS_PP_FALSE_EASTING, SRS_PP_FALSE_NORTHING}},
        {SRS_PT_POLAR_STEREOGRAPHIC, "Polar Stereographic", {SRS_PP_LATITUDE_OF_ORIGIN, SRS_PP_CENTRAL_MERIDIAN, SRS_PP_SCALE_FACTOR, SRS_PP_FALSE_EASTING, SRS_PP_FALSE_NORTHING}},
        {SRS_PT_EQUIRECTANGULAR, "Equidistant Cylindrical", {SRS_PP_STANDARD_PARALLEL_1, SRS_PP_CENTRAL_MERIDIAN, SRS_PP_FALSE_EASTING, SRS_PP_FALSE_NORTHING}},
        {SRS_PT_MOLLWEIDE, "Mollweide", {SRS_PP_CENTRAL_MERIDIAN, SRS_PP_FALSE_EASTING, SRS_PP_FALSE_NORTHING}},
        {SRS_PT_ROBINSON, "Robinson", {SRS_PP_LONGITUDE_OF_CENTER, SRS_PP_FALSE_EASTING, SRS_PP_FALSE_NORTHING}},
    };
    return list;
}

// Formats with the C locale, so the decimal point stays a point whatever the user's locale is.
// Fifteen significant digits show 298.257223563 whole, and pi/180 as 0.0174532925199433.
QString number(double v) { return QLocale::c().toString(v, 'g', 15); }


QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Only the controls of the chosen kind are made. In a geographic editor method_, params_ and
// baseName_ therefore stay null, which the setters test before they use them.
CoordinateSystemEditorDialog::CoordinateSystemEditorDialog(ISpatialReference* start, bool projected, QWidget* parent)
    : QDialog(parent), projected_(projected)
{
    setObjectName(QStringLiteral("coordinateSystemEditor"));
    setWindowTitle(projected ? QStringLiteral("Projected Coordinate System") : QStringLiteral("Geographic Coordinate System"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    name_ = addField(form, "name", QStringLiteral("&Name:"));
    if (projected) {
        auto* baseRow = new QHBoxLayout;
        baseName_ = new QLabel(this);
        baseName_->setObjectName(QStringLiteral("geographicSystem"));
        baseRow->addWidget(baseName_, 1);
        auto* change = new QPushButton(QStringLiteral("&Select..."), this);
        change->setObjectName(QStringLiteral("selectGeographic"));
        baseRow->addWidget(change);
        form->addRow(QStringLiteral("Geographic system:"), baseRow);
        method_ = new QComboBox(this);
        method_->setObjectName(QStringLiteral("method"));
        for (const Method& m : methods()) method_->addItem(QString::fromLatin1(m.label), QString::fromLatin1(m.wktName));
        form->addRow(QStringLiteral("&Projection:"), method_);
        params_ = new QTableWidget(0, 2, this);
        params_->setObjectName(QStringLiteral("parameters"));
        params_->setHorizontalHeaderLabels({QStringLiteral("Parameter"), QStringLiteral("Value")});
        params_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        params_->verticalHeader()->hide();
        layout->addWidget(params_, 1);
        auto* unitForm = new QFormLayout;
        layout->addLayout(unitForm);
        addField(unitForm, "linearUnit", QStringLiteral("&Linear unit:"));
        addField(unitForm, "metersPerUnit", QStringLiteral("&Meters per unit:"));
        // The picker lists geographic systems only. An empty text means it was cancelled, and the
        // present base then stays.
        connect(change, &QPushButton::clicked, this, [this] {
            SpatialReferenceDialog picker(this, true);
            if (!picker.RunCoordinateSystemPicker().empty()) setGeographicSystem(picker.GetPickedCoordinateSystem().get());
        });
        connect(method_, &QComboBox::currentIndexChanged, this, [this](int i) {
            if (i >= 0) setMethod(method_->itemData(i).toString());
        });
        auto pcs = kv::com::query<IProjectedCoordinateSystem>(start);
        if (pcs) {
            fillProjected(pcs.get());
        } else {
            // The combo box made its first entry, Transverse Mercator, current while it was being
            // filled, before the signal was connected. setMethod() thus finds the method already
            // current and makes the parameter rows directly.
            setGeographicSystem(spatialReferenceFromCode(4326).get());
            setMethod(QString::fromLatin1(SRS_PT_TRANSVERSE_MERCATOR));
            findChild<QLineEdit*>(QStringLiteral("linearUnit"))->setText(QStringLiteral("metre"));
            findChild<QLineEdit*>(QStringLiteral("metersPerUnit"))->setText(QStringLiteral("1"));
            name_->setText(QStringLiteral("New Projected Coordinate System"));
        }
    } else {
        addField(form, "datum", QStringLiteral("&Datum:"));
        addField(form, "spheroid", QStringLiteral("S&pheroid:"));
        addField(form, "semiMajor", QStringLiteral("Semimajor &axis (m):"));
        addField(form, "inverseFlattening", QStringLiteral("&Inverse flattening:"));
        addField(form, "primeMeridian", QStringLiteral("P&rime meridian:"));
        addField(form, "primeMeridianLongitude", QStringLiteral("Prime meridian &longitude:"));
        addField(form, "angularUnit", QStringLiteral("Angular &unit:"));
        addField(form, "radiansPerUnit", QStringLiteral("Radians &per unit:"));
        auto gcs = kv::com::query<IGeographicCoordinateSystem>(start);
        // The temporary pointers made for 4326 live until the end of this whole statement, so the
        // raw pointer stays valid throughout the call.
        fillGeographic(gcs ? gcs.get() : spatialReferenceFromCode(4326).query<IGeographicCoordinateSystem>().get());
        // Replaces the name taken over from 4326, so that a new system does not start out under
        // the name of the one that lent its values.
        if (!gcs) name_->setText(QStringLiteral("New Geographic Coordinate System"));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(460, projected ? 480 : 360);
}

// The object name is the key under which setField() and build() look the field up, so it has to be
// changed in all of these places together.
QLineEdit* CoordinateSystemEditorDialog::addField(QFormLayout* form, const char* objectName, const QString& label)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(objectName));
    form->addRow(label, edit);
    return edit;
}

// A part the system lacks leaves its fields as they are. build() puts a default in place of an
// empty name such as the datum's, but reads the numbers without one.
void CoordinateSystemEditorDialog::fillGeographic(IGeographicCoordinateSystem* gcs)
{
    if (!gcs) return;
    name_->setText(qs(gcs->name()));
    const auto set = [this](const char* n, const QString& v) { setField(n, v); };
    if (auto datum = gcs->horizontalDatum()) {
        set("datum", qs(datum->name()));
        if (auto e = datum->ellipsoid()) {
            set("spheroid", qs(e->name()));
            set("semiMajor", number(e->semiMajorAxis()));
            set("inverseFlattening", number(e->inverseFlattening()));
        }
    }
    if (auto pm = gcs->primeMeridian()) {
        set("primeMeridian", qs(pm->name()));
        set("primeMeridianLongitude", number(pm->longitude()));
    }
    if (auto unit = gcs->angularUnit()) {
        set("angularUnit", qs(unit->name()));
        set("radiansPerUnit", number(unit->radiansPerUnit()));
    }
}

void CoordinateSystemEditorDialog::fillProjected(IProjectedCoordinateSystem* pcs)
{
    name_->setText(qs(pcs->name()));
    setGeographicSystem(pcs->geographicCoordinateSystem().get());
    auto projection = pcs->projection();
    const QString method = projection ? qs(projection->name()) : QString();
    // A method the list lacks is added, so that the system keeps it.
    if (method_->findData(method) < 0 && !method.isEmpty()) method_->addItem(method, method);
    {
        // The signal is held back because the rows below come from the system itself, with its own
        // parameters and values, and not from the method's list.
        const QSignalBlocker quiet(method_);
        method_->setCurrentIndex(method_->findData(method));
    }
    params_->setRowCount(0);
    if (auto list = projection ? projection->parameters() : nullptr)
        for (int32_t i = 0; i < list->numParameters(); ++i) {
            // Going through setParameter() keeps parameters that the method's list does not name,
            // since it adds a row for each name it has not met.
            auto p = list->parameter(i);
            setParameter(qs(p->name()), p->value());
        }
    if (auto unit = pcs->linearUnit()) {
        setField("linearUnit", qs(unit->name()));
        setField("metersPerUnit", number(unit->metersPerUnit()));
    }
}

void CoordinateSystemEditorDialog::setName(const QString& name) { name_->setText(name); }

// A name that no field bears is ignored, such as a linear unit in the geographic editor.
void CoordinateSystemEditorDialog::setField(const char* objectName, const QString& value)
{
    if (auto* edit = findChild<QLineEdit*>(QString::fromLatin1(objectName))) edit->setText(value);
}

// Names are compared without regard to case, so a system that spells Central_Meridian and the
// list's central_meridian share one row. A name without a row gets a new one at the end.
void CoordinateSystemEditorDialog::setParameter(const QString& name, double value)
{
    if (!params_) return;
    for (int r = 0; r < params_->rowCount(); ++r)
        if (params_->item(r, 0)->text().compare(name, Qt::CaseInsensitive) == 0) {
            params_->item(r, 1)->setText(number(value));
            return;
        }
    const int r = params_->rowCount();
    params_->insertRow(r);
    auto* key = new QTableWidgetItem(name);
    // The name is fixed for the user because build() hands it to OGR as the parameter's key; only
    // the value can be typed over.
    key->setFlags(key->flags() & ~Qt::ItemIsEditable);
    params_->setItem(r, 0, key);
    params_->setItem(r, 1, new QTableWidgetItem(number(value)));
}

// Works in two passes. When another method is current it only moves the combo box, whose signal
// calls this again with the method now current, and that second call rebuilds the rows. A name the
// combo box lacks changes nothing.
void CoordinateSystemEditorDialog::setMethod(const QString& wktName)
{
    if (!method_) return;
    if (method_->currentData().toString() != wktName) {
        const int i = method_->findData(wktName);
        if (i < 0) return;
        method_->setCurrentIndex(i);  // comes back here through the signal
        return;
    }
    // The method's parameters, keeping values of those that carry over.
    std::vector<std::pair<QString, QString>> kept;
    // The texts must be taken before the rows are cleared. Going from Transverse Mercator to
    // Mercator keeps a central meridian of 9 and drops the latitude of origin; going back keeps
    // the 9 again, while the latitude of origin starts anew at 0.
    for (int r = 0; r < params_->rowCount(); ++r) kept.emplace_back(params_->item(r, 0)->text(), params_->item(r, 1)->text());
    params_->setRowCount(0);
    for (const Method& m : methods()) {
        if (wktName != QString::fromLatin1(m.wktName)) continue;
        for (const char* p : m.parameters) {
            // A scale factor multiplies, so its neutral start is 1; angles and offsets start at 0.
            double v = QString::fromLatin1(p) == QString::fromLatin1(SRS_PP_SCALE_FACTOR) ? 1.0 : 0.0;
            for (const auto& [n, text] : kept)
                if (n.compare(QString::fromLatin1(p), Qt::CaseInsensitive) == 0) kv::framework::ReadTypedNumber(text, v);
            setParameter(QString::fromLatin1(p), v);
        }
    }
}

// Anything that is not a geographic system is ignored and the former base stays. base_ and the
// label change together, so the label names the system that build() will use.
void CoordinateSystemEditorDialog::setGeographicSystem(ISpatialReference* gcs)
{
    auto g = kv::com::query<IGeographicCoordinateSystem>(gcs);
    if (!g) return;
    base_ = g;
    if (baseName_) baseName_->setText(qs(g->name()));
}

// Reads the controls without changing them. The first check that fails writes its reason and ends
// the build, so *error holds one message, and it is left untouched on success.
ComPtr<ISpatialReference> CoordinateSystemEditorDialog::build(std::string* error) const
{
    const auto text = [this](const char* n) {
        auto* e = findChild<QLineEdit*>(QString::fromLatin1(n));
        return e ? e->text().trimmed() : QString();
    };
    const auto fail = [&](const QString& why) {
        if (error) *error = why.toStdString();
        return ComPtr<ISpatialReference>();
    };
    // Reads one numeric field, with the reason already written when it returns false; the caller
    // then only has to return none.
    const auto num = [&](const char* n, double& v, const QString& label) {
        if (!kv::framework::ReadTypedNumber(text(n), v)) {
            if (error) *error = (label + QStringLiteral(" is not a number.")).toStdString();
            return false;
        }
        return true;
    };
    if (name_->text().trimmed().isEmpty()) return fail(QStringLiteral("The coordinate system needs a name."));
    OGRSpatialReference srs;
    const std::string name = name_->text().trimmed().toStdString();
    if (projected_) {
        // Works on a copy, so base_ and whoever shares it stay untouched. Without a base there is
        // no copy, and the user is asked to choose one.
        const std::unique_ptr<OGRSpatialReference> base = ogrSpatialReferenceCopy(base_.get());
        if (!base) return fail(QStringLiteral("Choose the geographic coordinate system."));
        double metres = 0;
        if (!num("metersPerUnit", metres, QStringLiteral("Meters per unit"))) return nullptr;
        // The negated comparison refuses NaN as well as zero and negative lengths.
        if (!(metres > 0)) return fail(QStringLiteral("Meters per unit must be above 0."));
        // The projected system has to exist first: CopyGeogCSFrom then sets the geographic system
        // within it, where on an empty object it would make the whole a geographic system.
        srs.SetProjCS(name.c_str());
        srs.CopyGeogCSFrom(base.get());
        // The geographic system's shift to WGS 84 goes with it.
        double shift[7];
        if (base->GetTOWGS84(shift, 7) == OGRERR_NONE)
            srs.SetTOWGS84(shift[0], shift[1], shift[2], shift[3], shift[4], shift[5], shift[6]);
        srs.SetProjection(method_->currentData().toString().toStdString().c_str());
        for (int r = 0; r < params_->rowCount(); ++r) {
            double v = 0;
            if (!kv::framework::ReadTypedNumber(params_->item(r, 1)->text(), v))
                return fail(QStringLiteral("The value of %1 is not a number.").arg(params_->item(r, 0)->text()));
            // The value goes in as typed, in the system's own linear unit. SetLinearUnits below
            // does not convert it: a false easting of 500000 in a system of feet means 500000
            // feet.
            srs.SetProjParm(params_->item(r, 0)->text().toStdString().c_str(), v);
        }
        const std::string unit = text("linearUnit").isEmpty() ? "metre" : text("linearUnit").toStdString();
        srs.SetLinearUnits(unit.c_str(), metres);
    } else {
        double a = 0, rf = 0, pm = 0, radians = 0;
        // The fields are read in turn and reading stops at the first bad one, so the message names
        // the topmost of them.
        if (!num("semiMajor", a, QStringLiteral("The semimajor axis")) ||
            !num("inverseFlattening", rf, QStringLiteral("The inverse flattening")) ||
            !num("primeMeridianLongitude", pm, QStringLiteral("The prime meridian's longitude")) ||
            !num("radiansPerUnit", radians, QStringLiteral("Radians per unit")))
            return nullptr;
        // An inverse flattening of 0 is let through because it is OGR's way of writing a sphere,
        // which has no finite inverse flattening.
        if (!(a > 0) || rf < 0 || !(radians > 0))
            return fail(QStringLiteral("The semimajor axis and radians per unit must be above 0, the inverse flattening 0 or more."));
        const auto orDefault = [&](const char* n, const char* fallback) {
            const QString t = text(n);
            return t.isEmpty() ? std::string(fallback) : t.toStdString();
        };
        srs.SetGeogCS(name.c_str(), orDefault("datum", "Unknown").c_str(), orDefault("spheroid", "Unknown").c_str(), a,
                      rf, orDefault("primeMeridian", "Greenwich").c_str(), pm, orDefault("angularUnit", "degree").c_str(),
                      radians);
    }
    // What PROJ can turn into an operation is good enough (GDAL's own
    // validation refuses well-formed systems that lack authority codes).
    auto sr = makeSpatialReference(srs);
    // The text is tested for being empty before a pipeline is made from it. Making the pipeline is
    // the real trial of the values, since numbers that are each in range may still not work
    // together.
    if (!sr || sr->projString().empty() || !ProjPipeline(sr->projString()).valid()) return fail(QStringLiteral("These values do not make a coordinate system PROJ can use."));
    return sr;
}

// On failure the dialog stays open with its fields as typed, so the user can correct them. result_
// is set before QDialog::accept() ends the modal loop, because run() reads it straight afterwards.
void CoordinateSystemEditorDialog::accept()
{
    std::string error;
    result_ = build(&error);
    if (!result_) {
        kv::framework::UiSeam::messageBox(QString::fromStdString(error), windowTitle(), kv::framework::MB_ICONWARNING,
                                          this);
        return;
    }
    QDialog::accept();
}

ComPtr<ISpatialReference> CoordinateSystemEditorDialog::run()
{
    // Forgets the result of an earlier run of the same dialog.
    result_ = nullptr;
    if (kv::framework::UiSeam::runModal(*this) != kv::framework::IDOK) return nullptr;
    return result_;
}

ComPtr<ISpatialReference> EditCoordinateSystem(QWidget* parent, ISpatialReference* start, bool projected)
{
    // The dialog lives only for this call; the returned pointer holds its own reference to the new
    // system.
    CoordinateSystemEditorDialog editor(start, projected, parent);
    return editor.run();
}

}  // namespace kv::engine
