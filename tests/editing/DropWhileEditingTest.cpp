// Files dropped on the map during an edit session: data joins the map and
// the session keeps its edits; a document asks about the edits first, and
// Cancel keeps the open document and the edits.
#include "document/SampleDocument.h"
#include "tests/app/AppTestSupport.h"
#include "tests/editing/EditSessionFixture.h"

using namespace kv::ids;
using namespace kv::framework;

TEST_F(EditSessionTest, DroppedFilesDuringASessionKeepItsEditsUnlessTheUserLetsThemGo)
{
    const QString document = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/while-editing.kvd");
    QString error;
    ASSERT_TRUE(BuildSampleDocument(QString::fromStdString(kv::test::samplesDir()), document, &error))
        << error.toStdString();
    auto a = addCopy("nc.gpkg", "alpha");
    run(ID_EDITOR_START_EDITING);
    const int32_t first = firstOid(a);
    rename(a, {first}, "A", true);
    const QPoint middle(program.view->width() / 2, program.view->height() / 2);

    ASSERT_TRUE(kv::test::dropFiles(program.view, middle, {QString::fromStdString(kv::test::samplePath("rivers.geojson"))}));
    EXPECT_EQ(map.query<ILayerGroup>()->count(), 2);
    EXPECT_TRUE(frame()->IsEditing);
    EXPECT_EQ(op(a)->pendingEdits(), 1);

    messages.clear();
    answers = {{"alpha", IDCANCEL}};
    ASSERT_TRUE(kv::test::dropFiles(program.view, middle, {document}));
    ASSERT_FALSE(messages.empty()) << "the edits are asked about";
    EXPECT_NE(program.doc->GetPathName(), document) << "Cancel: the open document stays";
    EXPECT_TRUE(frame()->IsEditing);
    EXPECT_EQ(op(a)->pendingEdits(), 1);
    EXPECT_EQ(map.query<ILayerGroup>()->count(), 2);
}
