// New Feature Layer: the field rules, and empty shapefiles and KVG files made
// from the map contents pane, added to the map and read back by other readers.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <memory>

#include "app/CKvDToolBar.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/control/CoordinateSystemPicker.h"
#include "engine/data/ITableSource.h"
#include "engine/formats/DataFormats.h"
#include "panes/CNewLayerDlg.h"
#include "platform/framework/ControlId.h"
#include "common/strings/LocalizedStrings.h"
#include "resources/ids/Ids.h"
#include "tests/panes/MapContentsFixture.h"

using kv::framework::FileDialogResult;
using kv::framework::findControlAs;
using kv::framework::UiSeam;
using namespace kv::panes;
using namespace kv::ids;

// Tests the creation of empty feature layers at two levels: the field rules of CNewLayerDlg called
// directly, and the whole command run from the map contents pane. No window waits for a user:
// responders set on UiSeam fill in the dialogs, name the file and answer messages, so they must be
// in place before the command runs. Results are then read from the map's layers, from the file
// reopened as a feature class, and from ogrinfo as an independent reader.
TEST(NewLayerFieldRules, LengthAndPrecisionByType)
{
    struct Case {
        int type, length, precision, wantLength, wantPrecision;
    };
    // A length of 0 asks for the type's defaults and drops the given precision too: type 3 with 0
    // and 4 becomes 13 and 11. Type 4 keeps the length at least two above the precision, so 5 and
    // 4 becomes 6 and 4, and 3 and 3 becomes 5 and 3. Type 0 is capped at 254 and loses its
    // precision, while types 5 and 6 ignore both inputs.
    const Case cases[] = {
        {0, 0, 0, 254, 0},
        {0, 300, 0, 254, 0},
        {0, 20, 3, 20, 0},
        {1, 0, 0, 4, 0},
        {1, 5, 2, 5, 2},
        {2, 0, 0, 9, 0},
        {2, 12, 0, 12, 0},
        {3, 0, 0, 13, 11},
        {3, 0, 4, 13, 11},
        {3, 10, 2, 10, 2},
        {4, 0, 0, 19, 11},
        {4, 5, 4, 6, 4},
        {4, 3, 3, 5, 3},
        {5, 20, 3, 8, 0},
        {6, 9, 2, 1, 0},
    };
    for (const Case& c : cases) {
        // Both values are passed by reference and changed in place, hence the copies; the case
        // keeps its inputs for the failure text.
        int length = c.length, precision = c.precision;
        CNewLayerDlg::ApplyFieldRules(c.type, length, precision);
        EXPECT_EQ(length, c.wantLength) << c.type << " " << c.length << " " << c.precision;
        EXPECT_EQ(precision, c.wantPrecision) << c.type << " " << c.length << " " << c.precision;
    }
}

TEST(NewLayerFieldRules, FieldNamesMustBeShortAndNew)
{
    kv::framework::ScopedResponders responders;
    CNewLayerDlg dlg(nullptr);
    // Succeeds because this dialog has only been constructed. The one opened by the command
    // already lists an Id field and refuses a second.
    ASSERT_TRUE(dlg.AddField(QStringLiteral("Id"), 2, 0, 0));
    // Ten characters are the limit of a dBASE field name: this name just fits, and the next one,
    // with eleven, is refused. The later refusals are for a name that differs only in case and for
    // one of blanks alone.
    EXPECT_TRUE(dlg.AddField(QStringLiteral("Population"), 2, 0, 0));
    EXPECT_FALSE(dlg.AddField(QStringLiteral("Population1"), 2, 0, 0));
    EXPECT_FALSE(dlg.AddField(QStringLiteral("ID"), 2, 0, 0));
    EXPECT_FALSE(dlg.AddField(QStringLiteral("  "), 2, 0, 0));

    // "+" runs the Add Field dialog of the table windows.
    QString next = QStringLiteral("Pop");
    // The name is captured by reference, so changing next below is enough to make the same
    // responder type another name.
    UiSeam::setDialogResponder([&next](QDialog& d) {
        findControlAs<QLineEdit>(&d, 1013)->setText(next);
        findControlAs<QLineEdit>(&d, 1014)->setText(QStringLiteral("People"));
        findControlAs<QComboBox>(&d, 1020)->setCurrentIndex(4);
        return int(kv::framework::IDOK);
    });
    const int before = dlg.FieldCount();
    findControlAs<QAbstractButton>(&dlg, 2405)->click();
    ASSERT_EQ(dlg.FieldCount(), before + 1);
    EXPECT_EQ(dlg.fieldTypes.back(), 4);
    EXPECT_EQ(dlg.fieldAliasList.back(), QStringLiteral("People"));
    // A name listed in other letters is refused in words by the field's
    // dialog, which stays open with it, and nothing is added.
    next = QStringLiteral("POP");
    // Without this an earlier message could satisfy the check below, which looks at the last one
    // logged.
    UiSeam::clearLog();
    findControlAs<QAbstractButton>(&dlg, 2405)->click();
    EXPECT_EQ(dlg.FieldCount(), before + 1);
    ASSERT_FALSE(UiSeam::messages().empty());
    EXPECT_EQ(UiSeam::messages().back().text, LoadLocalizedString(IDS_THERE_IS_THE_SAME_FIELD));
}

// Gives each test a folder of its own and the steps they share. In these tests type indexes 0 to 2
// go with KVG files and 3 to 5 with shapefiles; 2 and 5 both make polygons.
class NewFeatureLayerTest : public MapContentsTest {
protected:
    // Runs the command on the marked map with the dialog answered by fill
    // (IDOK unless it says otherwise) and the save dialog by file.
    void runCommand(std::function<int(CNewLayerDlg&)> fill, const QString& file)
    {
        ClearMarks(tree);
        MarkItem(mapNode());
        // A failure here leaves only this helper, not the test that called it, so the test's own
        // checks still run afterwards.
        ASSERT_TRUE(pane->CommandEnabled(ID_MAPFRAME_NEW_FEATURE_LAYER));
        UiSeam::setDialogResponder([fill](QDialog& d) {
            // A dialog of another kind is cancelled, so fill only ever sees the New Feature Layer
            // dialog.
            auto* dlg = dynamic_cast<CNewLayerDlg*>(&d);
            return dlg ? fill(*dlg) : int(kv::framework::IDCANCEL);
        });
        UiSeam::setFileResponder([file](const kv::framework::FileDialogRequest&) {
            FileDialogResult r;
            // An empty name stands for a save dialog that the user cancelled.
            r.accepted = !file.isEmpty();
            r.files << file;
            return r;
        });
        // Cleared just before the command, so that the messages a test reads afterwards come from
        // this run.
        UiSeam::clearLog();
        pane->RunCommand(ID_MAPFRAME_NEW_FEATURE_LAYER);
    }
    static std::function<int(CNewLayerDlg&)> choose(int type, bool z = false)
    {
        // Returns a filler for runCommand that picks the type, adds two fields and accepts. Name
        // gets an alias and Area none, which the alias checks rely on. EXPECT is used because a
        // fatal ASSERT needs a function returning void, and this one returns the dialog's result.
        return [type, z](CNewLayerDlg& d) {
            findControlAs<QComboBox>(&d, 1020)->setCurrentIndex(type);
            findControlAs<QCheckBox>(&d, 2402)->setChecked(z);
            EXPECT_TRUE(d.AddField(QStringLiteral("Name"), 0, 30, 0, QStringLiteral("Place name")));
            EXPECT_TRUE(d.AddField(QStringLiteral("Area"), 4, 0, 0));
            return int(kv::framework::IDOK);
        };
    }
    // The folder and its files are removed with the fixture object, which gtest makes anew for
    // each test, so file names can be reused between tests.
    QTemporaryDir dir;
};

TEST_F(NewFeatureLayerTest, OpensWithAnIdFieldAndNeedsOneField)
{
    // The expectations sit inside the responder and would be skipped silently if the dialog never
    // opened; this flag makes that a failure.
    bool checked = false;
    runCommand(
        [&](CNewLayerDlg& d) {
            auto* list = findControlAs<QTreeWidget>(&d, 1002);
            EXPECT_EQ(list->topLevelItemCount(), 1);
            const QTreeWidgetItem* id = list->topLevelItem(0);
            EXPECT_EQ(id->text(0), QStringLiteral("Id"));
            EXPECT_EQ(id->text(1), QStringLiteral("Long"));
            // The length of 9 and precision of 0 are what the field rules give type 2 when no
            // length is set.
            EXPECT_EQ(id->text(2), QStringLiteral("9"));
            EXPECT_EQ(id->text(3), QStringLiteral("0"));
            // On Linux text is UTF-8, which is preselected.
            EXPECT_EQ(findControlAs<QComboBox>(&d, 1354)->currentText(), QStringLiteral("65001 - UTF-8"));
            EXPECT_FALSE(d.AddField(QStringLiteral("id"), 2, 0, 0));
            auto* remove = findControlAs<QAbstractButton>(&d, 2406);
            auto* ok = findControlAs<QAbstractButton>(&d, 1);
            // Removal needs a selected row, and OK (control 1) needs at least one field. Selecting
            // and removing the only row therefore enables the first button and then disables the
            // second.
            EXPECT_FALSE(remove->isEnabled());
            list->topLevelItem(0)->setSelected(true);
            EXPECT_TRUE(remove->isEnabled());
            remove->click();
            EXPECT_EQ(d.FieldCount(), 0);
            EXPECT_TRUE(d.fieldTypes.empty());
            EXPECT_FALSE(ok->isEnabled());
            checked = true;
            return int(kv::framework::IDCANCEL);
        },
        {});
    EXPECT_TRUE(checked);
}

TEST_F(NewFeatureLayerTest, PointShapefileWithZIsAddedAndReadableByOgr)
{
    const int before = layers->count();
    // Typed without an ending: the command has to add .shp itself, and the layer's title is the
    // bare file name.
    const QString typed = dir.filePath(QStringLiteral("roads"));
    runCommand(choose(3, true), typed);
    const QString shp = typed + QStringLiteral(".shp");
    ASSERT_TRUE(QFile::exists(shp));
    ASSERT_EQ(layers->count(), before + 1);
    auto added = groupTitles(layers.get());
    EXPECT_NE(std::find(added.begin(), added.end(), "roads"), added.end());
    ASSERT_TRUE(node(map.get()));

    QProcess ogr;
    ogr.start(QStringLiteral("ogrinfo"), {QStringLiteral("-so"), QStringLiteral("-al"), shp});
    // Also false when ogrinfo cannot be started, so the tool must be installed for this test to
    // pass.
    ASSERT_TRUE(ogr.waitForFinished(30000));
    const QString out = QString::fromUtf8(ogr.readAllStandardOutput());
    EXPECT_EQ(ogr.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Geometry: 3D"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Feature Count: 0"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Id: Integer (9.0)"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Name: String (30.0)"))) << out.toStdString();
    // Area was added with type 4 and no length, so the file must carry the defaults 19 and 11;
    // Name keeps its given 30.
    EXPECT_TRUE(out.contains(QStringLiteral("Area: Real (19.11)"))) << out.toStdString();
}

TEST_F(NewFeatureLayerTest, KvgPolygonFileReopensThroughTheFormatTable)
{
    const QString path = dir.filePath(QStringLiteral("parcels.KVG"));
    runCommand(choose(2), path);
    // The ending as typed is kept.
    ASSERT_TRUE(QFile::exists(path));
    auto fc = kv::engine::openFeatureClass(path.toStdString());
    ASSERT_TRUE(fc);
    EXPECT_EQ(fc->geometryKind(), kGeometryPolygon);
    auto fields = fc->fields();
    ASSERT_TRUE(fields);
    for (const char* name : {"Id", "Name", "Area"}) EXPECT_GE(fields->find(name), 0) << name;
    // The new layer is the map's.
    bool found = false;
    // Searches all layers by title, so the test does not depend on where in the order the new one
    // is put.
    for (int i = 0; i < layers->count(); ++i)
        if (layers->layer(i)->title() == "parcels") found = true;
    EXPECT_TRUE(found);
}

TEST_F(NewFeatureLayerTest, AKvgFileIsOnDiskWhenTheDialogCloses)
{
    // Nothing has read the new class yet: a document saved now must not name a missing file.
    const QString path = dir.filePath(QStringLiteral("empty.kvg"));
    bool written = false;
    runCommand(
        [&](CNewLayerDlg& d) {
            choose(0)(d);
            // Pressing OK inside the responder lets the file be checked while the command still
            // waits for the dialog's answer, before it can go on to the layer.
            findControlAs<QAbstractButton>(&d, 1)->click();
            // The second half looks for hidden files whose names start with .empty.kvg: a finished
            // write leaves no such file beside the real one.
            written = QFile::exists(path) && QDir(dir.path()).entryList({QStringLiteral(".empty.kvg*")}, QDir::Hidden | QDir::Files).isEmpty();
            return int(kv::framework::IDCANCEL);
        },
        path);
    EXPECT_TRUE(written);
    auto fc = kv::engine::openFeatureClass(path.toStdString());
    ASSERT_TRUE(fc);
    EXPECT_EQ(fc->featureCount(nullptr), 0);
}

TEST_F(NewFeatureLayerTest, ExistingFilesAreNotOverwrittenWithoutAsking)
{
    const QString taken = dir.filePath(QStringLiteral("lakes.shp"));
    {
        QFile f(taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    const int before = layers->count();
    int asked = 0;
    // Counts only messages that name the full path with .shp, although the name is typed without
    // it, and answers No. The responder stays in force for the rest of the test.
    UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& m) {
        if (m.text.contains(taken)) ++asked;
        return int(kv::framework::IDNO);
    });
    runCommand(choose(3), dir.filePath(QStringLiteral("lakes")));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(layers->count(), before);
    QFile f(taken);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The content is compared because a file that was emptied or rewritten would still exist.
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));

    // A file a layer of the map reads, and a KVG file beside it that would share
    // its attribute file, are refused with their messages.
    runCommand(choose(4), dir.filePath(QStringLiteral("rivers")));
    // The refusals below need this layer: rivers.shp is then in use by the map. Each refusal must
    // leave the layer count at this value.
    ASSERT_EQ(layers->count(), before + 1);
    struct Refusal {
        int type;
        const char* name;
        uint32_t message;
    };
    for (const Refusal& r : {Refusal{4, "rivers.shp", IDS_FILE_ALREADY_EXISTS_IN_KESTRAVA}, Refusal{1, "rivers.kvg", IDS_DBF_FILE_SHARING_VIOLATION_PLEASE}}) {
        runCommand(choose(r.type), dir.filePath(QString::fromLatin1(r.name)));
        ASSERT_FALSE(UiSeam::messages().empty()) << r.name;
        EXPECT_EQ(UiSeam::messages().back().text, LoadLocalizedString(r.message)) << r.name;
        EXPECT_EQ(layers->count(), before + 1) << r.name;
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("rivers.kvg"))));

    // A folder that does not exist gets a message naming the path.
    const QString nowhere = dir.filePath(QStringLiteral("missing/roads"));
    runCommand(choose(3), nowhere);
    ASSERT_FALSE(UiSeam::messages().empty());
    EXPECT_TRUE(UiSeam::messages().back().text.contains(nowhere + QStringLiteral(".shp")));
    EXPECT_EQ(layers->count(), before + 1);
}

TEST_F(NewFeatureLayerTest, IntoAMarkedGroupWhoseNodeShowsIt)
{
    auto group = addGroup("Survey");
    settle();
    ClearMarks(tree);
    MarkItem(node(group.get()));
    ASSERT_TRUE(pane->CommandEnabled(ID_MAPFRAME_NEW_FEATURE_LAYER));
    // Set by hand because runCommand would mark the map instead of the group. The cast to a
    // reference throws if another kind of dialog appears.
    UiSeam::setDialogResponder([](QDialog& d) { return choose(5)(dynamic_cast<CNewLayerDlg&>(d)); });
    const QString path = dir.filePath(QStringLiteral("plots.shp"));
    UiSeam::setFileResponder([path](const kv::framework::FileDialogRequest&) {
        FileDialogResult r;
        r.accepted = true;
        r.files << path;
        return r;
    });
    // The Editor toolbar, hidden by the user, shows for the new layer.
    CKvDToolBar* editor = program.frame->toolBar(IDR_EDITOR_TOOLBAR);
    ASSERT_TRUE(editor);
    editor->hide();
    pane->RunCommand(ID_MAPFRAME_NEW_FEATURE_LAYER);
    // isHidden tells whether the toolbar itself was hidden, whereas isVisible would also depend on
    // its parent windows being shown.
    EXPECT_FALSE(editor->isHidden());
    auto inGroup = group.query<ILayerGroup>();
    ASSERT_EQ(inGroup->count(), 1);
    EXPECT_EQ(inGroup->layer(0)->title(), "plots");
    EXPECT_EQ(childLabels(node(group.get())).front(), "plots");
    // The layer reads the new file.
    auto fc = kv::com::query<IFeatureLayer>(inGroup->layer(0).get())->featureClass();
    ASSERT_TRUE(fc);
    EXPECT_GE(fc->fields()->find("Name"), 0);
    EXPECT_EQ(fc->geometryKind(), kGeometryPolygon);
    // Each field shows by the alias given in the dialog, else by its name.
    auto infos = kv::com::query<IFieldInfos>(inGroup->layer(0).get());
    ASSERT_TRUE(infos);
    EXPECT_EQ(infos->entryByName("Name")->alias(), "Place name");
    EXPECT_EQ(infos->entryByName("Area")->alias(), "Area");
}

TEST_F(NewFeatureLayerTest, EditChoosesTheCoordinateSystemTheFileIsWrittenIn)
{
    const QString typed = dir.filePath(QStringLiteral("sites"));
    QString shown;
    // One responder answers two nested dialogs: clicking Edit in the layer dialog opens the
    // coordinate system picker, which calls this function again before click returns. Only then
    // does the label show the chosen system. No field is added, as the Id field is enough for OK.
    UiSeam::setDialogResponder([&](QDialog& d) {
        if (auto* picker = dynamic_cast<kv::engine::SpatialReferenceDialog*>(&d))
            return picker->choose("EPSG:3857") ? int(kv::framework::IDOK) : int(kv::framework::IDCANCEL);
        auto* dlg = dynamic_cast<CNewLayerDlg*>(&d);
        if (!dlg) return int(kv::framework::IDCANCEL);
        findControlAs<QComboBox>(dlg, 1020)->setCurrentIndex(3);
        auto* edit = findControlAs<QAbstractButton>(dlg, 2409);
        EXPECT_TRUE(edit->isEnabled());
        edit->click();
        shown = findControlAs<QLabel>(dlg, 2408)->text();
        return int(kv::framework::IDOK);
    });
    UiSeam::setFileResponder([typed](const kv::framework::FileDialogRequest&) { return FileDialogResult{true, {typed}, 1}; });
    ClearMarks(tree);
    MarkItem(mapNode());
    pane->RunCommand(ID_MAPFRAME_NEW_FEATURE_LAYER);
    EXPECT_TRUE(shown.contains(QStringLiteral("Pseudo-Mercator"))) << shown.toStdString();

    QProcess ogr;
    ogr.start(QStringLiteral("ogrinfo"), {QStringLiteral("-so"), QStringLiteral("-al"), typed + QStringLiteral(".shp")});
    ASSERT_TRUE(ogr.waitForFinished(30000));
    const QString out = QString::fromUtf8(ogr.readAllStandardOutput());
    EXPECT_EQ(ogr.exitCode(), 0) << out.toStdString();
    // The label proves only what the dialog shows; this proves that the system reached the files
    // on disk.
    EXPECT_TRUE(out.contains(QStringLiteral("Pseudo-Mercator"))) << out.toStdString();
}
