#include <gtest/gtest.h>

#include "engine/data/DataPathReach.h"
#include "engine/data/NetworkAccess.h"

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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const DataPathReach r = dataPathReach(c.path);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.place, c.place);
        if (r.kind == R) EXPECT_NE(r.why.find(c.path), std::string::npos) << r.why;
    }
    // Archives in archives end somewhere.
    std::string deep = "/data/a.zip";
    for (int i = 0; i < 20; ++i) deep = "/vsizip/{" + deep + "}";
    EXPECT_EQ(dataPathReach(deep).kind, R);
}

TEST(DataPathReach, NetworkDataIsReadOnlyFromAllowedPlaces)
{
    const kv::engine::NetworkPlacesScope none({});
    std::string why;
    EXPECT_TRUE(kv::engine::mayReadDataPath("/data/roads.shp", &why));
    EXPECT_FALSE(kv::engine::mayReadDataPath("http://example.org:81/a.geojson", &why));
    EXPECT_NE(why.find("http://example.org:81/a.geojson"), std::string::npos) << why;
    EXPECT_NE(why.find("example.org:81"), std::string::npos) << why;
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
