// Add Field and Delete Field on a layer over a copy of the countries'
// shapefile, answered as a user answers them: what the data and the layer's
// display settings hold afterwards, and the messages of each refusal.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include "common/strings/LocalizedStrings.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/IFeature.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tables/FieldAlteration.h"
#include "tests/tables/AddFieldAnswer.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using kv::framework::findControlAs;
using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

// Each test alters its own copy of the shapefile. The run functions work through source, and a
// test calls refresh() after a change before it looks at the fields again.
class FieldAlterationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter runs on across the tests of the process, so each gets a new folder.
        // QFile::copy does not overwrite and would fail on a file left there.
        folder = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/alter-%1").arg(++serial);
        ASSERT_TRUE(QDir().mkpath(folder));
        // A shapefile is a set of files with the same base name; the fields are in the .dbf, but
        // the layer cannot be opened from that alone.
        for (const char* ending : {".shp", ".shx", ".dbf", ".prj"}) {
            const QString to = folder + QStringLiteral("/world") + QLatin1String(ending);
            ASSERT_TRUE(QFile::copy(QString::fromStdString(kv::test::samplePath(std::string("world") + ending)), to));
            // The copy takes over the permissions of the sample, which may be read-only, while the
            // tests have to write to it.
            QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        layer = kv::com::make<kv::engine::FeatureLayer>();
        layer->openData((folder + QStringLiteral("/world.shp")).toStdString());
        // The cast picks one interface of the layer as the way to IUnknown; dataset and infos
        // refer to the same layer object.
        source.dataset = ComPtr<IUnknown>(static_cast<IFieldInfos*>(layer.get()));
        source.infos = ComPtr<IFieldInfos>(static_cast<IFieldInfos*>(layer.get()));
        source.dataName = folder + QStringLiteral("/world.shp");
        refresh();
        // The log is shared by all tests, so it is emptied last and a test counts only its own
        // messages.
        UiSeam::clearLog();
    }
    void refresh() { source.fields = layer->featureClass()->fields(); }
    // Comparing the whole list checks the number of messages along with their texts.
    std::vector<QString> texts() const
    {
        std::vector<QString> out;
        for (const auto& m : UiSeam::messages()) out.push_back(m.text);
        return out;
    }

    static inline int serial = 0;
    kv::framework::ScopedResponders scope;
    QString folder;
    ComPtr<kv::engine::FeatureLayer> layer;
    kv::tables::FieldSource source;
};

}  // namespace

TEST_F(FieldAlterationTest, AddFieldWritesTheFieldAndItsAlias)
{
    const int32_t before = source.fields->count();
    // The answer has to be in place before RunAddField opens the dialog. The last argument is the
    // type choice; 4 leads to the Double field of length 19 checked below.
    answerAddField(QStringLiteral("density"), QStringLiteral("People per km2"), 4);
    ASSERT_TRUE(kv::tables::RunAddField(source));
    EXPECT_TRUE(UiSeam::messages().empty());
    refresh();
    ASSERT_EQ(source.fields->count(), before + 1);
    const int32_t index = source.fields->find("density");
    // find() gives -1 for an unknown name, so the test stops here and does not ask for a field at
    // that index.
    ASSERT_GE(index, 0);
    ComPtr<IField> field = source.fields->field(index);
    EXPECT_EQ(kv::engine::baseFieldType(field->type()), kv::engine::kFieldTypeDouble);
    EXPECT_EQ(field->length(), 19);
    // The alias is a display setting of the layer, so it is read from the layer's entry and not
    // from the field of the data.
    EXPECT_EQ(layer->entryByName("density")->alias(), "People per km2");

    // Another letter case is the same name to the data: refused by the
    // dialog, which stays open with the name (this answer gives up), and
    // nothing is added.
    UiSeam::clearLog();
    answerAddField(QStringLiteral("DENSITY"), {}, 0);
    EXPECT_FALSE(kv::tables::RunAddField(source));
    EXPECT_EQ(texts(), std::vector<QString>{LoadLocalizedString(IDS_THERE_IS_THE_SAME_FIELD)});
    refresh();
    EXPECT_EQ(source.fields->count(), before + 1);
}

TEST_F(FieldAlterationTest, ARefusalOfTheDataGivesItsReasonAndTheFile)
{
    // Edits waiting in a session hold the fields as they are.
    bool started = false;
    ASSERT_EQ(layer->startEditing(started), S_OK);
    ASSERT_TRUE(started);
    layer->startOperation();
    ComPtr<IFeature> feature = layer->featureClass()->search(nullptr)->next();
    ASSERT_TRUE(feature);
    feature->setValue(source.fields->find("name_long"), std::string("Renamed"));
    feature->store();
    layer->stopOperation();
    // Without a waiting edit the data would have no reason to refuse, and the rest would test
    // nothing.
    ASSERT_GT(layer->pendingEdits(), 0);
    const int32_t before = source.fields->count();
    answerAddField(QStringLiteral("density"), {}, 4);
    EXPECT_FALSE(kv::tables::RunAddField(source));
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    const QString text = UiSeam::messages()[0].text;
    // The message opens with the general text, and the name of the data must appear in it too, so
    // the user can tell which file refused.
    EXPECT_TRUE(text.startsWith(LoadLocalizedString(IDS_FIELD_ERROR_OCCURRED))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("world"))) << text.toStdString();
    refresh();
    EXPECT_EQ(source.fields->count(), before);
}

TEST_F(FieldAlterationTest, DeleteFieldAsksFirstAndKeepsTheLastField)
{
    const int32_t before = source.fields->count();
    const int32_t pop = source.fields->find("pop");
    ASSERT_GE(pop, 0);
    layer->entryByName("pop")->setAlias("Population");

    // The responder reads this variable at each question, so setting it to Yes later is enough to
    // let the next delete through.
    int answer = kv::framework::IDNO;
    UiSeam::setMessageResponder([&](const kv::framework::MessageRequest&) { return answer; });
    EXPECT_FALSE(kv::tables::RunDeleteField(source, pop));
    // The question itself is logged as a message, so this also shows that it was asked exactly
    // once.
    EXPECT_EQ(texts(), std::vector<QString>{LoadLocalizedString(IDS_YOU_CAN_NOT_RESTORE_THE)});
    refresh();
    EXPECT_EQ(source.fields->count(), before);

    answer = kv::framework::IDYES;
    ASSERT_TRUE(kv::tables::RunDeleteField(source, pop));
    refresh();
    EXPECT_EQ(source.fields->count(), before - 1);
    EXPECT_EQ(source.fields->find("pop"), -1);

    // Down to one field, the last one stays, and nothing is asked.
    while (source.fields->count() > 1) {
        // The remaining fields move down after each delete, so index 0 stays valid. The ASSERT
        // also ends the loop when a delete fails; the count would then never reach 1.
        ASSERT_TRUE(kv::tables::RunDeleteField(source, 0));
        refresh();
    }
    // Every delete above logged its question, so these have to go before the last refusal is
    // checked.
    UiSeam::clearLog();
    // The answer is still Yes, so the refusal comes from the field count and not from the user.
    EXPECT_FALSE(kv::tables::RunDeleteField(source, 0));
    EXPECT_EQ(texts(), std::vector<QString>{LoadLocalizedString(IDS_THERE_IS_ONLY_ONE_FIELD)});
    refresh();
    EXPECT_EQ(source.fields->count(), 1);
}
