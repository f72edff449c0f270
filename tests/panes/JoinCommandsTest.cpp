// Joins and relates made from the map contents: a table of the table contents
// joined to the sample's countries on a key gives the layer its fields, is
// kept in the document and comes back with the layer; removing it takes the
// fields away. A relate names the table's rows of a country and is listed,
// kept and removed the same way.
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>

#include "document/CKestrava3Doc.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/data/IFeature.h"
#include "engine/sources/IJoins.h"
#include "engine/sources/IRelates.h"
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
    static void selectNotes(QDialog& d)
    {
        if (auto* t = d.findChild<QComboBox*>(QStringLiteral("joinTable"))) t->setCurrentIndex(t->findText(QStringLiteral("notes")));
    }
    // Answers the join dialog with the layer's and the table's key fields.
    void answerJoin(const char* layerField, const char* tableField, bool ok = true)
    {
        UiSeam::setDialogResponder([=](QDialog& d) {
            auto* lf = d.findChild<QComboBox*>(QStringLiteral("joinField"));
            auto* tf = d.findChild<QComboBox*>(QStringLiteral("tableField"));
            EXPECT_TRUE(lf && tf);
            if (!lf || !tf) return int(IDCANCEL);
            selectNotes(d);
            lf->setCurrentIndex(lf->findText(QString::fromUtf8(layerField)));
            tf->setCurrentIndex(tf->findText(QString::fromUtf8(tableField)));
            return ok ? int(IDOK) : int(IDCANCEL);
        });
    }
    // Answers the relate dialog with a name (none: the one it offers) and the two key fields.
    void answerRelate(const char* name, const char* layerField, const char* tableField, bool ok = true)
    {
        UiSeam::setDialogResponder([=, this](QDialog& d) {
            auto* n = d.findChild<QLineEdit*>(QStringLiteral("relateName"));
            auto* lf = d.findChild<QComboBox*>(QStringLiteral("joinField"));
            auto* tf = d.findChild<QComboBox*>(QStringLiteral("tableField"));
            EXPECT_TRUE(n && lf && tf);
            if (!n || !lf || !tf) return int(IDCANCEL);
            offeredNames.push_back(n->text());
            selectNotes(d);
            if (name) n->setText(QString::fromUtf8(name));
            lf->setCurrentIndex(lf->findText(QString::fromUtf8(layerField)));
            tf->setCurrentIndex(tf->findText(QString::fromUtf8(tableField)));
            return ok ? int(IDOK) : int(IDCANCEL);
        });
    }
    // The related rows of the named country through the layer's relate i.
    static std::vector<int32_t> relatedOf(IMapLayer* layer, int i, const std::string& name)
    {
        auto relate = kv::com::query<ILayerRelates>(layer)->relateAt(i).query<IRelateDefinition>();
        auto cursor = kv::com::query<IFeatureLayer>(layer)->featureClass()->search(nullptr);
        while (auto f = cursor->next())
            if (kv::engine::toText(f->valueByName("name")) == name) return relate->relatedRows(f.get());
        return {-1};
    }
    // The texts of the enabled items of the relates' Remove list.
    std::vector<std::string> relateList()
    {
        std::vector<std::string> out;
        std::unique_ptr<QMenu> menu(pane->BuildContextMenu());
        if (!menu) return out;
        for (QAction* a : menu->findChildren<QAction*>()) {
            const int id = a->data().toInt();
            if (!a->menu() && a->isEnabled() && id >= ID_LAYER_REMOVE_RELATE_FIRST && id < ID_LAYER_REMOVE_RELATE_FIRST + 100)
                out.push_back(a->text().toStdString());
        }
        return out;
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
    std::vector<QString> offeredNames;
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

    // The dialog proposes the newest table that shares a field with the layer, on that field.
    QFile other(dir + QStringLiteral("/other.csv"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("iso_a3,label\nFRA,y\n");
    other.close();
    kv::panes::TableContentsPane()->AddTableFiles({other.fileName()});
    std::vector<std::string> proposed;
    UiSeam::setDialogResponder([&](QDialog& d) {
        for (const char* box : {"joinField", "joinTable", "tableField"})
            if (auto* c = d.findChild<QComboBox*>(QString::fromLatin1(box))) proposed.push_back(c->currentText().toStdString());
        return int(IDCANCEL);
    });
    pane->RunCommand(ID_LAYER_CREATE_JOIN);
    EXPECT_EQ(proposed, (std::vector<std::string>{"iso_a3", "other", "iso_a3"}));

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

TEST_F(JoinCommandsTest, ARelateNamesATablesRowsOfAFeatureAndIsKeptListedAndRemoved)
{
    auto countries = add("naturalearth_lowres.shp");
    settle();
    const int own = fieldCount(countries.get());
    kv::panes::ClearMarks(tree);
    kv::panes::MarkItem(node(countries.get()));
    ASSERT_TRUE(pane->CommandEnabled(ID_LAYER_CREATE_RELATE));
    EXPECT_FALSE(pane->CommandEnabled(ID_LAYER_REMOVE_ALL_RELATES));
    EXPECT_FALSE(pane->CommandEnabled(ID_LAYER_REMOVE_RELATE_FIRST));

    // Cancelling the dialog changes nothing.
    program.doc->SetModifiedFlag(false);
    answerRelate(nullptr, "iso_a3", "iso_a3", false);
    pane->RunCommand(ID_LAYER_CREATE_RELATE);
    EXPECT_EQ(kv::com::query<ILayerRelates>(countries.get())->relateCount(), 0);
    EXPECT_FALSE(program.doc->IsModified());

    answerRelate(nullptr, "iso_a3", "iso_a3");
    pane->RunCommand(ID_LAYER_CREATE_RELATE);
    EXPECT_TRUE(program.doc->IsModified());
    // The second relate is offered the next number; it is given another name here.
    answerRelate("Notes by rank", "iso_a3", "iso_a3");
    pane->RunCommand(ID_LAYER_CREATE_RELATE);
    EXPECT_EQ(offeredNames, (std::vector<QString>{QStringLiteral("Relate 1"), QStringLiteral("Relate 1"),
                                                  QStringLiteral("Relate 2")}));
    // A relate adds no field; it gives the table's rows of the feature's key.
    EXPECT_EQ(fieldCount(countries.get()), own);
    EXPECT_EQ(relatedOf(countries.get(), 0, "France"), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(relatedOf(countries.get(), 0, "Germany"), (std::vector<int32_t>{1}));
    EXPECT_EQ(relatedOf(countries.get(), 0, "Italy"), (std::vector<int32_t>{}));
    EXPECT_EQ(relateList(), (std::vector<std::string>{"Relate 1", "Notes by rank"}));

    const QString path = dir + QStringLiteral("/related.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(path));
    ASSERT_TRUE(program.app->OnFileNew());
    ASSERT_TRUE(program.app->OpenDocumentFile(path));
    settle();
    layers = program.view->GetActiveMap().query<ILayerGroup>();
    ASSERT_EQ(layers->count(), 1);
    ComPtr<IMapLayer> reopened = layers->layer(0);
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
    ASSERT_EQ(kv::com::query<ILayerRelates>(reopened.get())->relateCount(), 2);
    EXPECT_EQ(relatedOf(reopened.get(), 1, "France"), (std::vector<int32_t>{0, 2}));

    // The second entry of the Remove list removes the second relate; Remove All the rest.
    kv::panes::ClearMarks(tree);
    kv::panes::MarkItem(node(reopened.get()));
    EXPECT_EQ(relateList(), (std::vector<std::string>{"Relate 1", "Notes by rank"}));
    program.doc->SetModifiedFlag(false);
    pane->RunCommand(ID_LAYER_REMOVE_RELATE_FIRST + 1);
    EXPECT_TRUE(program.doc->IsModified());
    EXPECT_EQ(relateList(), (std::vector<std::string>{"Relate 1"}));
    EXPECT_FALSE(pane->CommandEnabled(ID_LAYER_REMOVE_RELATE_FIRST + 1));
    ASSERT_TRUE(pane->CommandEnabled(ID_LAYER_REMOVE_ALL_RELATES));
    pane->RunCommand(ID_LAYER_REMOVE_ALL_RELATES);
    EXPECT_EQ(kv::com::query<ILayerRelates>(reopened.get())->relateCount(), 0);
    EXPECT_EQ(relateList(), (std::vector<std::string>{}));
    EXPECT_FALSE(pane->CommandEnabled(ID_LAYER_REMOVE_ALL_RELATES));
}
