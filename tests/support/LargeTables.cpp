/*
 * Builds a benchmark table by cycling through the sample's countries until the row count is
 * reached, and reuses a table already on disk. Rows go into a file under a working name in one
 * transaction. The rename to the final name comes only after the commit and the close, so an
 * interrupted build is not mistaken for a finished table.
 */
#include "tests/support/LargeTables.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace kv::test {

namespace {

[[noreturn]] void fail(const std::string& why)
{
    std::fprintf(stderr, "large table: %s\n", why.c_str());
    std::abort();
}

struct Country {
    std::unique_ptr<OGRFeature> feature;
    double x = 0, y = 0;
};

std::vector<Country> readCountries(const std::string& path)
{
    GDALDatasetUniquePtr src(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    if (!src) fail("cannot open " + path + " (run scripts/fetch-sample-data.sh)");
    OGRLayer* layer = src->GetLayer(0);
    std::vector<Country> out;
    for (auto& f : *layer) {
        Country c;
        OGRPoint centre;
        if (f->GetGeometryRef() && f->GetGeometryRef()->Centroid(&centre) == OGRERR_NONE) {
            c.x = centre.getX();
            c.y = centre.getY();
        }
        // The dataset closes on return, so a copy is kept; it holds its own reference to the field
        // definitions, which build reads later.
        c.feature.reset(f->Clone());
        out.push_back(std::move(c));
    }
    // build divides by the number of countries and takes the first, so the list must not be empty.
    if (out.empty()) fail(path + " has no countries");
    return out;
}

void build(const std::string& samplePath, const std::string& path, int rows)
{
    const std::vector<Country> countries = readCountries(samplePath);
    OGRFeatureDefn* srcDefn = countries.front().feature->GetDefnRef();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
    // Cuts the 5 characters of ".gpkg", which path must end with: countries-500.gpkg becomes
    // countries-500.building.gpkg.
    const std::string partial = path.substr(0, path.size() - 5) + ".building.gpkg";
    QFile::remove(QString::fromStdString(partial));
    GDALDatasetUniquePtr ds(driver->Create(partial.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!ds) fail("cannot create " + partial);
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRLayer* layer = ds->CreateLayer("countries", &wgs84, wkbPoint, nullptr);
    for (int i = 0; i < srcDefn->GetFieldCount(); ++i)
        if (layer->CreateField(srcDefn->GetFieldDefn(i)) != OGRERR_NONE) fail("cannot add fields");
    OGRFieldDefn copy("copy", OFTInteger);
    if (layer->CreateField(&copy) != OGRERR_NONE) fail("cannot add fields");
    const int copyIndex = srcDefn->GetFieldCount();
    if (ds->StartTransaction() != OGRERR_NONE) fail("no transaction");
    OGRFeature out(layer->GetLayerDefn());
    for (int i = 0; i < rows; ++i) {
        const Country& c = countries[static_cast<size_t>(i) % countries.size()];
        const int round = i / static_cast<int>(countries.size());
        // CreateFeature stores the new row's number in the feature; without the reset the next row
        // would ask for the same one.
        out.SetFID(OGRNullFID);
        // The one feature is reused for all rows, so each field must be set or nulled here, or it
        // would keep the previous row's value.
        for (int k = 0; k < srcDefn->GetFieldCount(); ++k) {
            // Every 97th row leaves its values empty: tables of real data have nulls.
            if (i % 97 == 0) out.SetFieldNull(k);
            else
                out.SetField(k, c.feature->GetRawFieldRef(k));
        }
        out.SetField(copyIndex, round);
        // Copies spread over a 100 by 100 grid: round 150 moves the point by 0.050 in x and 0.001
        // in y. Positions repeat after 10000 rounds.
        OGRPoint p(c.x + (round % 100) * 0.001, c.y + (round / 100 % 100) * 0.001);
        out.SetGeometry(&p);
        if (layer->CreateFeature(&out) != OGRERR_NONE) fail("cannot write a row");
    }
    if (ds->CommitTransaction() != OGRERR_NONE) fail("cannot commit");
    ds.reset();
    if (std::rename(partial.c_str(), path.c_str()) != 0) fail("cannot rename " + partial);
}

}  // namespace

std::string largeCountriesTable(int rows)
{
    GDALAllRegister();
    const char* data = std::getenv("KESTRAVA_DATA");
    const std::string home = data ? data : QDir::homePath().toStdString() + "/.cache/kestrava/sample-data";
    const std::string sample = home + "/samples/world.gpkg";
    const QString folder = QDir::temp().filePath(QStringLiteral("kestrava-bench"));
    QDir().mkpath(folder);
    const std::string path =
        QDir(folder).filePath(QStringLiteral("countries-%1.gpkg").arg(rows)).toStdString();
    if (!QFileInfo::exists(QString::fromStdString(path))) build(sample, path, rows);
    return path;
}

OGRLayer* openWithOgrAlone(const std::string& path, GDALDatasetUniquePtr& ds)
{
    // The layer belongs to ds, and the reset closes whatever ds held before, so layers taken from
    // that must no longer be used.
    ds.reset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    return ds ? ds->GetLayer(0) : nullptr;
}

}  // namespace kv::test
