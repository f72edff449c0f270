/*
 * Checks how the path of a source turns into the text kept in a document and back again. A
 * StoredPathScope supplies the base folder for as long as it lives, while resolveStoredPath and
 * storedPathText take no base of their own, so the same relative text can resolve differently once
 * a scope begins or ends. storedPathFor decides between keeping the old text and writing a fresh
 * one.
 */
#include <gtest/gtest.h>

#include "engine/persist/StoredPaths.h"

using namespace kv::persist;

TEST(StoredPaths, RelativeUnderTheDocumentFolderOtherTextsAsTheyStand)
{
    struct Case {
        const char* stored;    // text in the document
        const char* resolved;  // path opened for it
        const char* written;   // text a save writes for that path
    } cases[] = {
        {"world.gpkg", "/doc/world.gpkg", "world.gpkg"},
        {"data/a.shp", "/doc/data/a.shp", "data/a.shp"},
        {"data\\a.shp", "/doc/data/a.shp", "data/a.shp"},
        {"./data/../b.tif", "/doc/b.tif", "b.tif"},
        {"/doc/sub/c.kvg", "/doc/sub/c.kvg", "sub/c.kvg"},
        // Outside the folder, and a sibling folder sharing its name's start.
        {"../other/d.shp", "/other/d.shp", "/other/d.shp"},
        {"/docs/e.shp", "/docs/e.shp", "/docs/e.shp"},
        // Not local files: never joined to the folder.
        {"PG:dbname=gis host=db", "PG:dbname=gis host=db", "PG:dbname=gis host=db"},
        {"/vsizip//doc/a.zip/a.shp", "/vsizip//doc/a.zip/a.shp", "/vsizip//doc/a.zip/a.shp"},
        {"https://example.org/a.geojson", "https://example.org/a.geojson", "https://example.org/a.geojson"},
        {"C:\\data\\a.shp", "C:\\data\\a.shp", "C:\\data\\a.shp"},
    };
    // The scope takes the path of the document, not of its folder: /doc/project.kvd makes /doc the
    // base.
    const StoredPathScope scope("/doc/project.kvd");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(resolveStoredPath(c.stored), c.resolved);
        EXPECT_EQ(storedPathText(c.resolved), c.written);
    }
}

TEST(StoredPaths, OutsideAScopeNothingChangesAndScopesNest)
{
    EXPECT_EQ(resolveStoredPath("world.gpkg"), "world.gpkg");
    EXPECT_EQ(storedPathText("/doc/world.gpkg"), "/doc/world.gpkg");
    {
        const StoredPathScope outer("/a/x.kvd");
        {
            const StoredPathScope inner("/b/y.kvd");
            EXPECT_EQ(resolveStoredPath("w.gpkg"), "/b/w.gpkg");
        }
        // Ending the inner scope must bring back /a, not clear the base.
        EXPECT_EQ(resolveStoredPath("w.gpkg"), "/a/w.gpkg");
    }
    EXPECT_EQ(resolveStoredPath("w.gpkg"), "w.gpkg");
}

TEST(StoredPaths, ABrokenSourceKeepsItsTextAnOpenOneIsWrittenAfresh)
{
    const StoredPathScope scope("/doc/project.kvd");
    EXPECT_EQ(storedPathFor("/doc/data/a.shp", "data\\a.shp", false), "data\\a.shp");
    EXPECT_EQ(storedPathFor("/doc/data/a.shp", "data\\a.shp", true), "data\\a.shp") << "still names the file";
    // This text names the open file too, but an absolute path under the document's folder is still
    // rewritten as a relative one.
    EXPECT_EQ(storedPathFor("/doc/data/a.shp", "/doc/data/a.shp", true), "data/a.shp");
    EXPECT_EQ(storedPathFor("/elsewhere/a.shp", "data/a.shp", true), "/elsewhere/a.shp") << "repaired elsewhere";
    // With no earlier text to keep, even a source that is not open gets its text from the path.
    EXPECT_EQ(storedPathFor("/doc/a.shp", "", false), "a.shp");
}
