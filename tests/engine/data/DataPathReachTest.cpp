/*
 * Checks how a data path, or a small file that describes other data, is classed as local, network
 * or refused, and how the allowed network places then decide whether it may be read. The first
 * tests judge paths by their text alone; later ones write descriptions to a scratch folder and
 * judge them by the sources they name. The allowed places are state shared between calls, so the
 * tests hold them in scopes or empty them again at the end. The last two tests run a local HTTP
 * server and count its connections, which shows that data is held back before the network is
 * touched.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/formats/gdal/DataPathReach.h"
#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/NetworkAccess.h"
#include "engine/formats/gdal/ReferencedData.h"
#include "platform/com/ComError.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestSupport.h"

using kv::engine::DataPathReach;
using kv::engine::dataPathReach;

TEST(DataPathReach, LocalFilesNetworkPlacesAndPathsThatAreNoFiles)
{
    const auto L = DataPathReach::Local, N = DataPathReach::Network, R = DataPathReach::Refused;
    const struct {
        const char* path;
        DataPathReach::Kind kind;
        const char* place;
    } cases[] = {
        {"/data/roads.shp", L, ""},
        {"roads.shp", L, ""},
        {"data\\roads.shp", L, ""},
        {"C:\\data\\roads.shp", L, ""},
        {"/vsizip//data/a.zip/roads.shp", L, ""},
        {"/vsizip/{/data/a.zip}/roads.shp", L, ""},
        {"/vsigzip//data/a.tif.gz", L, ""},
        {"/vsisubfile/100_2000,/data/a.tif", L, ""},
        {"GPKG:/data/a.gpkg:roads", L, ""},
        {"NETCDF:\"/data/t.nc\":temp", L, ""},
        {"vrt:///data/a.tif?bands=1", L, ""},
        // Over the network: the place is the host (with a port other than the usual one).
        {"http://example.org/a.geojson?x=1", N, "example.org"},
        {"HTTPS://Example.ORG:443/a.geojson", N, "example.org"},
        {"https://example.org:8443/a.geojson", N, "example.org:8443"},
        {"http://[::1]:8080/a.json", N, "[::1]:8080"},
        {"ftp://files.example.org/a.zip", N, "files.example.org"},
        {"/vsicurl/http://127.0.0.1:5555/a.tif", N, "127.0.0.1:5555"},
        {"/vsicurl_streaming/https://example.org/a.json", N, "example.org"},
        {"/vsicurl?url=http%3A%2F%2Fexample.net%2Fa.tif&use_head=no", N, "example.net"},
        {"/vsizip//vsicurl/http://example.org/a.zip/roads.shp", N, "example.org"},
        {"/vsizip/{/vsicurl/http://example.org/a.zip}/roads.shp", N, "example.org"},
        {"/vsis3/bucket/key/a.tif", N, "s3://bucket"},
        {"/vsigs/bucket/a.tif", N, "gs://bucket"},
        {"/vsiaz/container/a.tif", N, "az://container"},
        {"/vsiadls/fs/a.tif", N, "adls://fs"},
        {"/vsioss/bucket/a.tif", N, "oss://bucket"},
        {"/vsiswift/container/a.tif", N, "swift://container"},
        {"/vsiwebhdfs/http://namenode:50070/webhdfs/v1/a.tif", N, "namenode:50070"},
        {"vrt:///vsicurl/http://example.org/a.tif", N, "example.org"},
        {"WFS:http://maps.example.org/wfs?service=WFS", N, "maps.example.org"},
        {"wms:https://maps.example.org/wms", N, "maps.example.org"},
        {"OAPIF:https://api.example.org/collections", N, "api.example.org"},
        {"PG:dbname=gis host=db.example.org port=5432", N, "db.example.org"},
        {"PG:dbname='gis' host='db.example.org'", N, "db.example.org"},
        {"PG:dbname=gis", N, "the default server of PG:"},
        {"MySQL:gis,host=sql.example.org,user=u", N, "sql.example.org"},
        {"MSSQL:server=sql.example.org;database=gis", N, "sql.example.org"},
        {"OCI:user/secret@service", N, "service"},
        {"NETCDF:\"/vsicurl/http://example.org/t.nc\":temp", N, "example.org"},
        {"GPKG:http://example.org/a.gpkg:roads", N, "example.org"},
        // Not files at all.
        {"/vsistdin/", R, ""},
        {"/vsistdin?buffer_limit=-1", R, ""},
        {"/vsistdout/", R, ""},
        {"/vsimem/a.shp", R, ""},
        {"/vsizip//vsistdin/", R, ""},
        {"/vsizip/{/vsimem/a.zip}/a.shp", R, ""},
        {"/vsisparse//data/a.xml", R, ""},
        {"/vsicurl/file:///etc/passwd", R, ""},
        {"file:///data/a.shp", R, ""},
        {"MEM:::DATAPOINTER=0x1000,PIXELS=1,LINES=1", R, ""},
        {"GPSBabel:gpx:/data/a.gpx", R, ""},
        {"GPKG:/vsistdin/:roads", R, ""},
    };
    // The place is compared for local and refused rows too, so it must stay empty for them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const DataPathReach r = dataPathReach(c.path);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.place, c.place);
        // A refusal has to quote the path just as it was passed in, since the reason is what the
        // caller can show.
        if (r.kind == R) EXPECT_NE(r.why.find(c.path), std::string::npos) << r.why;
    }
    // Archives in archives end somewhere.
    std::string deep = "/data/a.zip";
    // This wraps the path twenty times. The innermost file is a plain local one, so a Refused
    // result can only come from a limit on the depth, not from what lies inside.
    for (int i = 0; i < 20; ++i) deep = "/vsizip/{" + deep + "}";
    EXPECT_EQ(dataPathReach(deep).kind, R);
}

// Follows one URL through being held back, allowed by a scope, and held back again once that scope
// ends.
TEST(DataPathReach, NetworkDataIsReadOnlyFromAllowedPlaces)
{
    const kv::engine::NetworkPlacesScope none({});
    std::string why;
    EXPECT_TRUE(kv::engine::mayReadDataPath("/data/roads.shp", &why));
    EXPECT_FALSE(kv::engine::mayReadDataPath("http://example.org:81/a.geojson", &why));
    EXPECT_NE(why.find("http://example.org:81/a.geojson"), std::string::npos) << why;
    EXPECT_NE(why.find("example.org:81"), std::string::npos) << why;
    // This URL is held back only because its place is not allowed yet, which the scope in the next
    // block changes.
    EXPECT_TRUE(kv::engine::waitsForNetworkLeave("http://example.org:81/a.geojson"));
    {
        const kv::engine::NetworkPlacesScope allowed({"example.org:81"});
        EXPECT_TRUE(kv::engine::mayReadDataPath("http://example.org:81/a.geojson"));
        EXPECT_TRUE(kv::engine::mayReadDataPath("/vsicurl/http://example.org:81/b.tif"));
        EXPECT_FALSE(kv::engine::mayReadDataPath("http://example.org/a.geojson")) << "another port is another place";
        EXPECT_FALSE(kv::engine::mayReadDataPath("/vsistdin/")) << "refused whatever is allowed";
    }
    EXPECT_FALSE(kv::engine::mayReadDataPath("http://example.org:81/a.geojson")) << "the places before come back";
}

// Places allowed for one document while another is printed or exported
// (its scope) stay allowed, and each scope takes away exactly its own.
TEST(DataPathReach, ScopedPlacesAddToTheOpenDocumentsAndEndInAnyOrder)
{
    const kv::engine::NetworkPlacesScope reset({});
    // This sets the open document's own places; the scopes below add to them.
    kv::engine::setAllowedNetworkPlaces({"open.example.org"});
    {
        // Holding the scopes in optionals lets the older one end first, which is the reverse of
        // how two plain locals in a block would end.
        std::optional<kv::engine::NetworkPlacesScope> first, second;
        // The sets overlap on purpose. "open.example.org" is held by the document and by the first
        // scope, "printed.example.org" by both scopes. Ending the first scope must remove neither,
        // because each still has another holder; simply erasing the scope's names from one common
        // set would fail here.
        first.emplace(std::set<std::string>{"printed.example.org", "open.example.org"});
        second.emplace(std::set<std::string>{"exported.example.org", "printed.example.org"});
        EXPECT_EQ(kv::engine::allowedNetworkPlaces(),
                  (std::set<std::string>{"open.example.org", "printed.example.org", "exported.example.org"}));
        first.reset();
        EXPECT_EQ(kv::engine::allowedNetworkPlaces(),
                  (std::set<std::string>{"open.example.org", "printed.example.org", "exported.example.org"}));
        second.reset();
    }
    EXPECT_EQ(kv::engine::allowedNetworkPlaces(), std::set<std::string>{"open.example.org"});
    {
        // A document taken over brings its places and ends the ones before.
        kv::engine::NetworkPlacesScope opened({"new.example.org"});
        // After keep() the end of the scope no longer takes its place away. "new.example.org"
        // stays as the whole set and "open.example.org" is gone.
        opened.keep();
    }
    EXPECT_EQ(kv::engine::allowedNetworkPlaces(), std::set<std::string>{"new.example.org"});
    // Kept places outlive their scope, so they are cleared by hand or tests run later in this
    // process would still see them.
    kv::engine::setAllowedNetworkPlaces({});
}

namespace {

// Writes the text to a file and returns its full path. The folder is made on the first call and
// shared by later ones, so descriptions can name each other, and a name used twice overwrites the
// earlier file.
std::string describingFile(const std::string& name, const std::string& text)
{
    static const std::string dir = kv::test::scratchDir();
    const std::string path = dir + "/" + name;
    kv::test::writeAll(QString::fromStdString(path), QByteArray::fromStdString(text));
    return path;
}

// Builds a raster description of one pixel and one band that reads from the given source. The
// source goes into the XML as it is, so a caller has to escape characters such as an ampersand
// first.
std::string vrtReading(const std::string& source)
{
    return "<VRTDataset rasterXSize=\"1\" rasterYSize=\"1\">\n  <VRTRasterBand dataType=\"Byte\" band=\"1\">\n"
           "    <SimpleSource><SourceFilename relativeToVRT=\"0\">" +
           source + "</SourceFilename><SourceBand>1</SourceBand></SimpleSource>\n  </VRTRasterBand>\n</VRTDataset>\n";
}

}  // namespace

// A local file that describes other data reaches what it names: it is read
// only when that is allowed, and never when it names what is never read.
TEST(DataPathReach, LocalDescriptionsOfOtherDataAreJudgedByWhatTheyName)
{
    const auto L = DataPathReach::Local, N = DataPathReach::Network, R = DataPathReach::Refused;
    // This file must exist before the loop reaches "reach-nested.vrt", which names it without a
    // folder. The network place is then two steps away: the outer file leads to this one, and this
    // one to "tiles.example.org".
    const std::string nested = describingFile("reach-inner.vrt", vrtReading("/vsicurl/http://tiles.example.org/a.tif"));
    const struct {
        const char* name;
        std::string text;
        DataPathReach::Kind kind;
        std::vector<std::string> places;
    } cases[] = {
        {"reach-http.vrt", vrtReading("http://example.org/a.tif"), N, {"example.org"}},
        {"reach-vsicurl.dat", vrtReading("/vsicurl/https://example.net:8443/a.tif"), N, {"example.net:8443"}},
        {"reach-stdin.vrt", vrtReading("/vsistdin/"), R, {}},
        {"reach-mem.vrt", vrtReading("/vsimem/a.tif"), R, {}},
        {"reach-nested.vrt", vrtReading("reach-inner.vrt"), N, {"tiles.example.org"}},
        {"reach-local.vrt", vrtReading("/data/elev.tif"), L, {}},
        {"reach-ogr.vrt",
         "<OGRVRTDataSource><OGRVRTLayer name=\"a\"><SrcDataSource>PG:dbname=gis host=db.example.org</SrcDataSource>"
         "</OGRVRTLayer><OGRVRTLayer name=\"b\"><SrcDataSource>WFS:http://wfs.example.org/wfs?a=1&amp;b=2</SrcDataSource>"
         "</OGRVRTLayer></OGRVRTDataSource>",
         N, {"db.example.org", "wfs.example.org"}},
        {"reach-wms.xml",
         "<?xml version=\"1.0\"?>\n<GDAL_WMS><Service name=\"TMS\"><ServerUrl>https://tile.example.com/${z}/${x}/${y}.png"
         "</ServerUrl></Service></GDAL_WMS>",
         N, {"tile.example.com"}},
        // Namespace names and schema locations are not read.
        {"reach-plain.gml",
         "<?xml version=\"1.0\"?><ogr:FeatureCollection xmlns:ogr=\"http://ogr.maptools.org/\" "
         "xsi:schemaLocation=\"http://ogr.maptools.org/ a.xsd\" xmlns:gml=\"http://www.opengis.net/gml\"/>",
         L, {}},
    };
    // A description can reach several places, so the list is compared whole and in order: the two
    // layers of "reach-ogr.vrt" must give "db.example.org" and then "wfs.example.org".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = describingFile(c.name, c.text);
        const DataPathReach r = kv::engine::dataReach(path);
        EXPECT_EQ(r.kind, c.kind);
        // The reason must name the file the caller asked for, even though the refused source is
        // the one written inside it.
        if (r.kind == R) EXPECT_NE(r.why.find(path), std::string::npos) << r.why;
        if (r.kind != N) continue;
        EXPECT_EQ(r.places(), c.places);
    }
    // A description given in place of a path is judged the same way.
    EXPECT_EQ(kv::engine::dataReach(vrtReading("/vsistdin/")).kind, R);
    // Leading blanks must not make the text pass for a file name; it is still read as a
    // description.
    EXPECT_EQ(kv::engine::dataReach("  " + vrtReading("http://example.org/a.tif")).place, "example.org");
    // Descriptions naming themselves end somewhere.
    const std::string loop = describingFile("reach-loop.vrt", vrtReading("reach-loop.vrt"));
    // The file names nothing but itself, so no source in it calls for a refusal. Refused here
    // means that following the names was given up.
    EXPECT_EQ(kv::engine::dataReach(loop).kind, R);
}

TEST(DataPathReach, ALocalDescriptionOfNetworkDataOpensOnlyOnceItsPlaceIsAllowed)
{
    // The server answers with text that is no raster, so an open that got through to it would fail
    // as well. The access-denied code and the count of connections tell a refusal from such a
    // failed read.
    kv::test::TestHttpServer server(kv::test::TestHttpServer::Mode::Answer, "not a raster");
    const std::string vrt = describingFile("reach-served.vrt", vrtReading("/vsicurl/" + server.url("a.tif")));
    const std::string stdinVrt = describingFile("reach-served-stdin.vrt", vrtReading("/vsistdin/"));
    const kv::engine::NetworkPlacesScope none({});
    for (const std::string& path : {vrt, stdinVrt}) {
        SCOPED_TRACE(path);
        try {
            kv::engine::openRasterDataset(path);
            // Reached only when the open did not throw, which fails the test for that path.
            ADD_FAILURE() << "opened";
        } catch (const kv::com::ComError& e) {
            EXPECT_EQ(e.result(), E_ACCESSDENIED) << e.text();
            EXPECT_NE(e.text().find(path), std::string::npos) << e.text();
        }
    }
    EXPECT_TRUE(kv::engine::waitsForNetworkLeave(vrt));
    // Counted before the place is allowed, so it covers both attempts to open and the question
    // asked just above.
    EXPECT_EQ(server.connections(), 0);
    // Allowing the server's place frees the description that names it, while the one naming
    // standard input stays refused.
    const kv::engine::NetworkPlacesScope allowed({server.place()});
    EXPECT_TRUE(kv::engine::mayReadDataPath(vrt));
    EXPECT_FALSE(kv::engine::mayReadDataPath(stdinVrt)) << "refused whatever is allowed";
}

// The schema location is no source of data, so the file counts as local, and opening it must work
// without a single request to the server it names.
TEST(DataPathReach, AGmlFileOpensWithoutFetchingTheSchemaItNames)
{
    kv::test::TestHttpServer server(kv::test::TestHttpServer::Mode::Answer, "<xs:schema/>");
    const kv::engine::NetworkPlacesScope none({});
    // Two forms of schema address are tried, a service request and a plain schema file. The
    // ampersands are escaped because the address is put into an XML attribute.
    const struct {
        const char* name;
        std::string schema;
    } cases[] = {
        {"reach-wfs.gml",
         server.url("wfs?SERVICE=WFS&amp;VERSION=1.1.0&amp;REQUEST=DescribeFeatureType&amp;TYPENAME=ogr:places")},
        {"reach-xsd.gml", server.url("places.xsd")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            describingFile(c.name, "<?xml version=\"1.0\"?>\n<ogr:FeatureCollection xmlns:ogr=\"http://ogr.maptools.org/\" "
                                   "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                   "xmlns:gml=\"http://www.opengis.net/gml\" xsi:schemaLocation=\"http://ogr.maptools.org/ " +
                                       c.schema +
                                       "\">\n<gml:featureMember><ogr:places fid=\"places.0\"><ogr:geometryProperty>"
                                       "<gml:Point><gml:coordinates>1,2</gml:coordinates></gml:Point>"
                                       "</ogr:geometryProperty><ogr:name>a</ogr:name></ogr:places></gml:featureMember>\n"
                                       "</ogr:FeatureCollection>\n");
        EXPECT_EQ(dataPathReach(path).kind, DataPathReach::Local);
        try {
            // The file holds one place with one point, so a count of 1 shows that the features
            // were really read without the schema.
            EXPECT_EQ(kv::engine::openFeatureClass(path)->featureCount(nullptr), 1);
        } catch (const kv::com::ComError& e) {
            ADD_FAILURE() << e.text();
        }
        // Both cases share one server, so a connection made by the first would fail the second as
        // well.
        EXPECT_EQ(server.connections(), 0);
    }
}
