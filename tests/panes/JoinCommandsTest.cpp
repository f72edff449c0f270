// Joins made from the map contents: a table of the table contents joined to
// the sample's countries on a key gives the layer its fields, is kept in the
// document and comes back with the layer; removing it takes the fields away.
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>

#include "document/CKestrava3Doc.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/data/IFeature.h"
#include "engine/data/IJoins.h"
#include "engine/data/SpatialFilter.h"
#include "panes/CWorkSpaceTableBar.h"
#include "resources/ids/Ids.h"
#include "tests/panes/MapContentsFixture.h"

using kv::com::ComPtr;
using namespace kv::framework;
using namespace kv::ids;

namespace {

class JoinCommandsTest : public MapContentsTest {
protected:
    void SetUp() override
    {
        MapContentsTest::SetUp();
        dir = QString::fromStdString(kv::test::scratchDir());
        csv = dir + QStringLiteral("/notes.csv");
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("iso_a3,note,rank\nFRA,wine,1\nDEU,beer,2\nFRA,cheese,3\n");
        f.close();
        kv::panes::TableContentsPane()->AddTableFiles({csv});
        UiSeam::setMessageResponder([this](const MessageRequest& r) {
            messages.push_back(r.text);
            return int(IDOK);
        });
    }
    // Answers the join dialog with the layer's and the table's key fields.
    void answerJoin(const char* layerField, const char* tableField, bool ok = true)
    {
        UiSeam::setDialogResponder([=](QDialog& d) {
            auto* lf = d.findChild<QComboBox*>(QStringLiteral("joinField"));
            auto* tf = d.findChild<QComboBox*>(QStringLiteral("tableField"));
            EXPECT_TRUE(lf && tf);
            if (!lf || !tf) return int(IDCANCEL);
            lf->setCurrentIndex(lf->findText(QString::fromUtf8(layerField)));
            tf->setCurrentIndex(tf->findText(QString::fromUtf8(tableField)));
            return ok ? int(IDOK) : int(IDCANCEL);
        });
    }
    static std::string valueOf(IMapLayer* layer, const std::string& name, const char* field)
    {
        auto fc = kv::com::query<IFeatureLayer>(layer)->featureClass();
        auto cursor = fc->search(nullptr);
        while (auto f = cursor->next())
            if (kv::engine::toText(f->valueByName("name")) == name) return kv::engine::toText(f->valueByName(field));
        return "<no feature>";
    }
    static int fieldCount(IMapLayer* layer) { return kv::com::query<IFeatureLayer>(layer)->featureClass()->fields()->count(); }

    QString dir, csv;
    std::vector<QString> messages;
};

}  // namespace

TEST_F(JoinCommandsTest, AJoinedTableGivesTheLayerItsFieldsAndComesBackWithTheDocument)
{
    auto countries = add("naturalearth_lowres.shp");
    settle();
    const int own = fieldCount(countries.get());
    kv::panes::ClearMarks(tree);
    kv::panes::MarkItem(node(countries.get()));
    EXPECT_FALSE(pane->CommandEnabled(ID_LAYER_REMOVE_ALL_JOINS));
    ASSERT_TRUE(pane->CommandEnabled(ID_LAYER_CREATE_JOIN));

    // Cancelling the dialog changes nothing.
    program.doc->SetModifiedFlag(false);
    answerJoin("iso_a3", "iso_a3", false);
    pane->RunCommand(ID_LAYER_CREATE_JOIN);
    EXPECT_EQ(fieldCount(countries.get()), own);
    EXPECT_FALSE(program.doc->IsModified());

    answerJoin("iso_a3", "iso_a3");
    pane->RunCommand(ID_LAYER_CREATE_JOIN);
    EXPECT_TRUE(program.doc->IsModified());
    // The table's three fields follow the layer's; its key is told apart by the table's name.
    ASSERT_EQ(fieldCount(countries.get()), own + 3);
    auto fields = kv::com::query<IFeatureLayer>(countries.get())->featureClass()->fields();
    EXPECT_EQ(fields->find("notes_iso_a3"), own);
    EXPECT_EQ(fields->find("note"), own + 1);
    // The first row of a key is the one joined; a country without a row has nothing.
    EXPECT_EQ(valueOf(countries.get(), "France", "note"), "wine");
    EXPECT_EQ(valueOf(countries.get(), "Germany", "rank"), "2");
    EXPECT_EQ(valueOf(countries.get(), "Italy", "note"), "");
    EXPECT_EQ(valueOf(countries.get(), "Italy", "continent"), "Europe");
    // Drawing asks for the joined field alone; its key is read all the same.
    auto filter = kv::com::make<kv::engine::SpatialFilter>();
    filter.query<IQueryFilter>()->setSubFields("[note],Shape");
    auto cursor = kv::com::query<IFeatureLayer>(countries.get())->featureClass()->search(filter.query<IFeatureFilter>().get());
    int notes = 0;
    while (auto f = cursor->next()) notes += kv::engine::toText(f->valueByName("note")).empty() ? 0 : 1;
    EXPECT_EQ(notes, 2);

    // The Remove list names the join.
    QMenu* menu = pane->BuildContextMenu();
    ASSERT_TRUE(menu);
    bool listed = false;
    for (QAction* a : menu->findChildren<QAction*>())
        if (a->data().toInt() == ID_LAYER_REMOVE_JOIN_FIRST) listed = a->text() == QStringLiteral("notes") && a->isEnabled();
    EXPECT_TRUE(listed);
    delete menu;

    const QString path = dir + QStringLiteral("/joined.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(path));
    ASSERT_TRUE(program.app->OnFileNew());
    ASSERT_TRUE(program.app->OpenDocumentFile(path));
    settle();
    map = program.view->GetActiveMap();
    layers = map.query<ILayerGroup>();
    ASSERT_EQ(layers->count(), 1);
    ComPtr<IMapLayer> reopened = layers->layer(0);
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
    ASSERT_EQ(fieldCount(reopened.get()), own + 3);
    EXPECT_EQ(valueOf(reopened.get(), "France", "note"), "wine");
    EXPECT_EQ(kv::com::query<ILayerJoins>(reopened.get())->joinCount(), 1);

    // Removing the join takes its fields away.
    kv::panes::ClearMarks(tree);
    kv::panes::MarkItem(node(reopened.get()));
    ASSERT_TRUE(pane->CommandEnabled(ID_LAYER_REMOVE_JOIN_FIRST));
    EXPECT_FALSE(pane->CommandEnabled(ID_LAYER_REMOVE_JOIN_FIRST + 1));
    pane->RunCommand(ID_LAYER_REMOVE_JOIN_FIRST);
    EXPECT_EQ(fieldCount(reopened.get()), own);
    EXPECT_FALSE(pane->CommandEnabled(ID_LAYER_REMOVE_ALL_JOINS));
}
