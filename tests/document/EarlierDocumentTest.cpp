// Documents written by earlier versions of the program still open: envelopes
// stored as bare bounds, display transformations named by their class id,
// and a lock password in the reversible form.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/text/StoredPassword.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlNodes.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/SampleDocument.h"
#include "engine/carto/IMap.h"
#include "engine/geometry/Geometries.h"
#include "platform/framework/UiSeam.h"
#include "tests/document/DocumentFixtures.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using kv::test::DocumentSession;

namespace {

// Written by the program before envelopes and display transformations stored
// themselves: bounds as plain attributes, the transformation's class given as
// its id. "@SAMPLES@" stands for the sample data folder.
const char* const kEarlierDocument = R"(<?xml version="1.0" encoding="UTF-8"?><root DocumentPath="/home/u/old.kvd"><Doc version="10.0"><General><Title>Old map</Title><Author>desk</Author><Category/><Comment>kept</Comment><CustomPWD>BgQFA3RAUBBwwGAwYAABBA0EBAbGACUAcIBQEEAQUAANBAEEAQQAA9==</CustomPWD></General><Selection><InteractiveSelectionMode>32966</InteractiveSelectionMode></Selection><View><Active>True</Active><Display><Transformation clsid="{AFF8800C-756C-4FB5-ABBC-0C214667A732}" version="1.0.0.0" left="0" top="0" width="600" height="400" centreX="15" centreY="1" unitsPerPixel="0.25" rotation="0" resolution="96" referenceScale="0" extraReal="0" extraInt="0"/></Display><MapUnit>11</MapUnit><DisplayUnit>4</DisplayUnit><ReferenceScale>2e-05</ReferenceScale><Bookmarks><Bookmark><Name>Africa</Name><Extent xmin="-20" ymin="-35" xmax="50" ymax="37"/></Bookmark><Bookmark><Name>Broken</Name><Extent xmin="a" ymin="-35" xmax="50" ymax="37"/></Bookmark><Bookmark><Name>None</Name><Extent/></Bookmark></Bookmarks></View><Overview><BackgroundColor>#FFFFFF</BackgroundColor></Overview><Map clsid="{29D8DB1B-6C8F-4EBF-A10D-FA2FE3940861}" version="1.0.0.0" name="World" description="" MapID="0x1"><Layers><Layer clsid="{03D174C9-3957-46C4-B798-7F86066AFB96}" version="1.0.0.0" name="Countries" title="" visible="true" minScale="0" maxScale="0" definitionQuery="" selectable="true"><DataSource path="@SAMPLES@/world.gpkg" layer=""/></Layer></Layers></Map><MapDisplayProp><Mask>False</Mask><FixedScale>0</FixedScale><FixedEnvelope xmin="1" ymin="2" xmax="3" ymax="4"/><DefineFull/></MapDisplayProp><Maps Active="0"><MapFrame Index="1" BkColor="#123456" ROP2="0"><Map clsid="{29D8DB1B-6C8F-4EBF-A10D-FA2FE3940861}" version="1.0.0.0" name="Second" description="" MapID="0x2"><Layers/></Map><LabelPlacer/><Transformation clsid="{AFF8800C-756C-4FB5-ABBC-0C214667A732}" version="1.0.0.0" left="0" top="0" width="300" height="200" centreX="500" centreY="700" unitsPerPixel="2" rotation="0" resolution="96" referenceScale="0" extraReal="0" extraInt="0"/><MapUnit>9</MapUnit><DisplayUnit>9</DisplayUnit><ReferenceScale>0</ReferenceScale><Bookmarks><Bookmark><Name>Harbour</Name><Extent xmin="288000" ymin="9110000" xmax="290000" ymax="9120000"/></Bookmark></Bookmarks><MapDisplayProp><Mask>False</Mask><FixedScale>0</FixedScale><FixedEnvelope/><DefineFull xmin="-1" ymin="-2" xmax="1" ymax="2"/></MapDisplayProp></MapFrame></Maps><CSTransformation/></Doc></root>)";

// Only builds the path; the file itself comes from writeEarlierDocument or from OnSaveDocument.
// Each use in these tests passes a different name, so no test reads a file that another one wrote.
QString scratchPath(const char* name) { return QDir(QString::fromStdString(kv::test::scratchDir())).filePath(name); }

// Writes the document text to a fresh file and returns its path. If the file cannot be opened, the
// failure is recorded but the path is still returned, because EXPECT_TRUE does not leave the
// function.
QString writeEarlierDocument(const char* name)
{
    QString text = QString::fromUtf8(kEarlierDocument);
    // Sections 0 to -2 keep everything before the last slash, so "/data/world.gpkg" becomes
    // "/data". The layer's path attribute adds "/world.gpkg" itself, which is why the file name
    // has to be cut off here.
    text.replace(QStringLiteral("@SAMPLES@"), QString::fromStdString(kv::test::samplePath("world.gpkg")).section('/', 0, -2));
    const QString path = scratchPath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
    return path;
}

// The ASSERT leaves only this helper, so a missing envelope is never dereferenced while the caller
// goes on with its other checks. The label is added to each failure, since the line reported lies
// in here and not at the call.
void expectBounds(IEnvelope* e, double x0, double y0, double x1, double y1, const char* what)
{
    ASSERT_TRUE(e) << what;
    EXPECT_DOUBLE_EQ(e->xMin(), x0) << what;
    EXPECT_DOUBLE_EQ(e->yMin(), y0) << what;
    EXPECT_DOUBLE_EQ(e->xMax(), x1) << what;
    EXPECT_DOUBLE_EQ(e->yMax(), y1) << what;
}

// What the current program stores in the first frame's state.
void expectEarlierContent(DocumentSession& s, const char* when)
{
    // Runs once on the earlier file and once on its saved copy, so both must give the same state.
    // The trace tells which pass failed. A failed ASSERT below ends this function but not the test
    // that called it.
    SCOPED_TRACE(when);
    // The View, Map and MapDisplayProp elements directly under Doc make up frame 0, and the single
    // MapFrame inside Maps is frame 1. Asserted because both indexes are used below.
    ASSERT_EQ(s.view->frameCount(), 2);
    CMapFrameData* a = s.view->GetMapFrame(0);
    auto g = s.view->GetMapFrameMap(0).query<ILayerGroup>();
    // The layer at index 0 is read next, so a wrong count must stop here.
    ASSERT_EQ(g->count(), 1);
    EXPECT_EQ(g->layer(0)->name(), "Countries");
    EXPECT_EQ(a->MapUnit, 11);
    EXPECT_EQ(a->DisplayUnit, 4);
    EXPECT_DOUBLE_EQ(a->ReferenceScale, 2e-05);
    // All three bookmarks are kept, including the two whose extent cannot be used, and they stay
    // in file order. The checks below rely on that order.
    ASSERT_EQ(a->Bookmarks.size(), 3u);
    EXPECT_EQ(a->Bookmarks[0]->name, "Africa");
    expectBounds(a->Bookmarks[0]->extent.get(), -20, -35, 50, 37, "bookmark");
    // Bounds that are not numbers, or none, give a bookmark without extent.
    EXPECT_EQ(a->Bookmarks[1]->name, "Broken");
    EXPECT_FALSE(a->Bookmarks[1]->extent);
    EXPECT_FALSE(a->Bookmarks[2]->extent);
    expectBounds(a->FixedEnvelope.get(), 1, 2, 3, 4, "fixed envelope");
    // DefineFull has no bounds in this frame, and none are made up for it. The second frame has it
    // the other way round: an empty FixedEnvelope and a filled DefineFull.
    EXPECT_FALSE(a->UserDefinedFullExtent);

    CMapFrameData* b = s.view->GetMapFrame(1);
    // The file gives the colour as "#123456", red first. The stored number holds red in its lowest
    // byte, so 12, 34, 56 becomes 0x563412.
    EXPECT_EQ(b->BkColor, 0x563412u);
    EXPECT_EQ(b->MapUnit, 9);
    // Asserted because the centre is read through it next; 500 and 700 are the centreX and centreY
    // attributes of the Transformation element.
    ASSERT_TRUE(b->DisplayTransformation) << "transformation named by its class id";
    EXPECT_DOUBLE_EQ(b->DisplayTransformation->centre().x, 500);
    EXPECT_DOUBLE_EQ(b->DisplayTransformation->centre().y, 700);
    ASSERT_EQ(b->Bookmarks.size(), 1u);
    expectBounds(b->Bookmarks[0]->extent.get(), 288000, 9110000, 290000, 9120000, "second frame bookmark");
    expectBounds(b->UserDefinedFullExtent.get(), -1, -2, 1, 2, "defined full extent");
}

}  // namespace

// Follows one earlier document through opening, saving and opening again. The saved file is looked
// at twice: as plain XML, to see the form it was written in, and through a second session, to see
// that the content survived.
TEST(EarlierDocument, OpensAndSavesInTheCurrentForm)
{
    const QString path = writeEarlierDocument("earlier.kvd");
    DocumentSession s;
    // Its message about the bookmark is this test's own: it is not left for the next test.
    kv::framework::ScopedResponders answers;
    ASSERT_TRUE(s.doc->OnOpenDocument(path));
    // The message after opening names the bookmark whose bounds are not numbers, and why.
    ASSERT_FALSE(kv::framework::UiSeam::messages().empty());
    const QString told = kv::framework::UiSeam::messages().back().text;
    EXPECT_TRUE(told.contains(QStringLiteral("The extent of the bookmark \"Broken\" cannot be read"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("'xmin' is not a number"))) << told.toStdString();
    // The quotes are part of the text searched for, so only the quoted bookmark name would match
    // and not the bare word elsewhere in the message.
    EXPECT_FALSE(told.contains(QStringLiteral("\"None\""))) << "a bookmark stored without extent is no problem";
    EXPECT_EQ(s.doc->Title, "Old map");
    EXPECT_EQ(s.doc->Comment, "kept");
    // The reversible password of the earlier file is held only as a hash.
    EXPECT_TRUE(kv::text::isProtectedPassword(s.doc->lockPasswordCopy));
    EXPECT_TRUE(CheckStoredPassword(QStringLiteral("Secret1"), s.doc->lockPasswordCopy));
    expectEarlierContent(s, "earlier file");

    // Saved again, every object names its class and reads back the same.
    const QString again = scratchPath("earlier-again.kvd");
    ASSERT_TRUE(s.doc->OnSaveDocument(again));
    auto xml = CreateXmlDocument();
    ASSERT_TRUE(LoadXmlFile(xml, again.toStdString()));
    XmlNode d = GetDocumentElement(xml).child("Doc");
    // Among the bookmarks only "Africa" has an extent to write, so this check depends on it
    // staying first in the list.
    EXPECT_TRUE(d.child("View").child("Bookmarks").child("Bookmark").child("Extent").attribute("clsid"));
    EXPECT_TRUE(d.child("MapDisplayProp").child("FixedEnvelope").attribute("clsid"));
    EXPECT_TRUE(d.child("Maps").child("MapFrame").child("Transformation").attribute("clsid"));
    // The text in the file is checked against the password directly, so a lock lost while saving
    // shows up here without the reader being involved.
    const QString lock = QString::fromStdString(GetXmlNodeTextString(d.child("General").child("CustomPWD")));
    EXPECT_TRUE(CheckStoredPassword(QStringLiteral("Secret1"), lock));

    // A new session, so that nothing still held by the first one can stand in for what the file
    // lacks.
    DocumentSession r;
    ASSERT_TRUE(r.doc->OnOpenDocument(again));
    expectEarlierContent(r, "saved again");
}

TEST(EarlierDocument, LockTextsAreTakenOverAsProtectedLocks)
{
    // Made while the test runs, so the table also holds a lock in the form the program writes now.
    const QString hash = EncodeStoredPassword(QStringLiteral("Pa55"));
    struct Case {
        const char* name;
        QString stored;
        const char* password;  // the password the lock opens with; null: no lock
    };
    const Case cases[] = {
        {"empty", QString(), nullptr},
        {"protected, unchanged", hash, "Pa55"},
        // The reversible form applied twice, as earlier documents stored it.
        {"earlier reversible", QStringLiteral("BgQFA3RAUBBwwGAwYAABBA0EBAbGACUAcIBQEEAQUAANBAEEAQQAA9=="), "Secret1"},
    };
    for (const Case& c : cases) {
        const QString lock = CKestrava3Doc::lockFromStoredText(c.stored);
        // A null password marks the case without a lock. It has to skip the checks below, which
        // need a password to try.
        if (!c.password) {
            EXPECT_TRUE(lock.isEmpty()) << c.name;
            continue;
        }
        EXPECT_TRUE(kv::text::isProtectedPassword(lock)) << c.name;
        EXPECT_TRUE(CheckStoredPassword(QString::fromUtf8(c.password), lock)) << c.name;
        // Guards against a lock that opens with whatever is typed.
        EXPECT_FALSE(CheckStoredPassword(QStringLiteral("wrong"), lock)) << c.name;
    }
    // The table only shows that the password still opens the lock. This shows that a text already
    // protected comes back as it was, not hashed a second time.
    EXPECT_EQ(CKestrava3Doc::lockFromStoredText(hash), hash);
}

TEST(EarlierDocument, BoundLockIsClearedByResetAndSetByTheReader)
{
    // The document is given pointers to these two variables. They are declared before the session
    // and so are destroyed after it, which keeps the pointers valid for its whole life.
    QString lock = EncodeStoredPassword(QStringLiteral("x"));
    // Starts at 1 so that the 0 expected after the reset proves that the reset wrote to it.
    int opened = 1;
    DocumentSession s;
    s.doc->bindCustomizationLock(&lock, &opened);
    s.doc->ResetDocument();
    EXPECT_TRUE(lock.isEmpty());
    EXPECT_EQ(opened, 0);

    // The reset has just emptied the lock, so a lock that opens with "Secret1" can only have come
    // from reading this file.
    ASSERT_TRUE(s.doc->OnOpenDocument(writeEarlierDocument("earlier-bound.kvd")));
    EXPECT_TRUE(CheckStoredPassword(QStringLiteral("Secret1"), lock));
    // The writer stores the application's lock: none once it was opened and emptied.
    lock.clear();
    const QString path = scratchPath("unlocked.kvd");
    ASSERT_TRUE(s.doc->OnSaveDocument(path));
    auto xml = CreateXmlDocument();
    ASSERT_TRUE(LoadXmlFile(xml, path.toStdString()));
    EXPECT_TRUE(GetXmlNodeTextString(GetDocumentElement(xml).child("Doc").child("General").child("CustomPWD")).empty());
}
