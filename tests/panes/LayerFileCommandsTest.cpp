/*
 * Runs the layer file commands of the Map pane from end to end: layers are added, a tree row is
 * marked, and a command runs from that row's context menu or straight through the pane. File
 * dialogs and message boxes are answered by responders on UiSeam, which have to be set before the
 * command runs. What was written is judged by reading it back, through import, Add Data or
 * loadLayerFile into a separate group. Failures must name the file and leave the layer count as it
 * was.
 */
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/LayerFile.h"
#include "panes/TreeFunctions.h"
#include "resources/ids/Ids.h"
#include "tests/panes/MapContentsFixture.h"

using namespace kv::ids;
using namespace kv::framework;
using kv::com::ComPtr;

namespace {
// The action with the id in the menu or its sub-menus.
QAction* findAction(QMenu* menu, int id)
{
    // Depth first. An action that owns a sub-menu is searched but not compared itself. An action
    // without data reads as 0, so an id of 0 would match the first such entry.
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            if (QAction* inner = findAction(a->menu(), id)) return inner;
        } else if (a->data().toInt() == id) {
            return a;
        }
    }
    return nullptr;
}

// The list is captured by value, so callers may pass a temporary. askedName is captured as a
// pointer, so the string must outlive the command that opens the dialog.
void answerFiles(const QStringList& files, QString* askedName = nullptr)
{
    UiSeam::setFileResponder([=](const FileDialogRequest& r) {
        if (askedName) *askedName = r.fileName;
        return FileDialogResult{true, files, 1};
    });
}
}  // namespace

TEST_F(MapContentsTest, ALayerSavedAsALayerFileComesBackThroughImportAndAddData)
{
    QTemporaryDir dir;
    auto world = add("world.shp");
    add("naturalearth_cities.shp");
    world->setTitle("Countries");
    settle();

    // Export > Layer File... of the layer's menu; a name without ending gets ".kly".
    kv::panes::ClearMarks(tree);
    kv::panes::MarkItem(node(world.get()));
    std::unique_ptr<QMenu> menu(pane->BuildContextMenu());
    ASSERT_TRUE(menu);
    QAction* save = findAction(menu.get(), ID_LAYER_EXPORT_LAYER_FILE);
    ASSERT_TRUE(save);
    ASSERT_TRUE(save->isEnabled());
    QString offered;
    answerFiles({dir.filePath("countries")}, &offered);
    save->trigger();
    EXPECT_EQ(offered, "Layers.kly");
    // The name typed was "countries", so the command has to add the ending itself.
    const QString saved = dir.filePath("countries.kly");
    ASSERT_TRUE(QFileInfo::exists(saved));
    // xmllint exits with 0 only for well-formed XML. A machine without the tool fails here too,
    // since the shell then returns a non-zero status.
    EXPECT_EQ(std::system(("xmllint --noout '" + saved.toStdString() + "' 2>/dev/null").c_str()), 0);

    // Import Layer File... of the map's menu adds the one saved layer.
    kv::panes::ClearMarks(tree);
    kv::panes::MarkItem(mapNode());
    // Taken before the import, so the checks below are relative: with two layers, import makes
    // three and Add Data four.
    const int before = layers->count();
    answerFiles({saved});
    menu.reset(pane->BuildContextMenu());
    QAction* import = findAction(menu.get(), ID_MAPFRAME_IMPORT_LAYER_FILE);
    ASSERT_TRUE(import && import->isEnabled());
    import->trigger();
    settle();
    ASSERT_EQ(layers->count(), before + 1);
    // The imported layer goes in front of the others, at index 0.
    EXPECT_EQ(layers->layer(0)->title(), "Countries");
    EXPECT_TRUE(layers->layer(0).query<IFeatureLayer>());
    EXPECT_TRUE(node(layers->layer(0).get())) << "the tree shows the imported layer";

    // Add Data (and a dropped file) takes a layer file as the layers it holds.
    QString reason;
    ASSERT_TRUE(program.view->AddDataFileToMap(nullptr, saved, true, &reason)) << reason.toStdString();
    EXPECT_EQ(layers->count(), before + 2);

    // Export Layer File... of the map writes every layer; "x.KLY" stays as typed.
    answerFiles({dir.filePath("all.KLY")});
    pane->RunCommand(ID_MAPFRAME_EXPORT_LAYER_FILE);
    // A group outside the map, so its count comes from the file alone.
    auto reread = kv::com::createInstance<ILayerGroup>(kv::engine::CLSID_GroupLayer);
    kv::engine::loadLayerFile(dir.filePath("all.KLY").toStdString(), reread.get());
    EXPECT_EQ(reread->count(), layers->count());
}

TEST_F(MapContentsTest, ALayerFileThatCannotBeReadIsReportedByNameAndAddsNothing)
{
    QTemporaryDir dir;
    add("world.shp");
    settle();
    const QString bad = dir.filePath("bad.kly");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Well-formed XML, so the refusal has to come from the class named for the layer, which is
        // no layer class.
        f.write("<LayerFile><Layers><Layer clsid=\"Scripting.FileSystemObject\"/></Layers></LayerFile>");
    }
    std::vector<QString> messages;
    UiSeam::setMessageResponder([&](const MessageRequest& r) {
        messages.push_back(r.text);
        return IDOK;
    });
    kv::panes::ClearMarks(tree);
    kv::panes::MarkItem(mapNode());
    answerFiles({bad});
    const int before = layers->count();
    pane->RunCommand(ID_MAPFRAME_IMPORT_LAYER_FILE);
    EXPECT_EQ(layers->count(), before);
    // ASSERT, because the next line would read past the end of an empty vector.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(bad)) << messages[0].toStdString();

    QString reason;
    // Add Data hands the same failure back through reason, again with the file's name in it.
    EXPECT_FALSE(program.view->AddDataFileToMap(nullptr, bad, true, &reason));
    EXPECT_TRUE(reason.contains(bad)) << reason.toStdString();
    EXPECT_EQ(layers->count(), before);
}

TEST_F(MapContentsTest, AGroupsLayersGoToALayerFileAndComeBackIntoAnotherGroup)
{
    QTemporaryDir dir;
    auto source = addGroup("Source");
    add("world.shp", source.get());
    add("naturalearth_cities.shp", source.get());
    auto target = addGroup("Target");
    settle();

    // Export Layer File... of the group's menu writes the group's layers.
    kv::panes::ClearMarks(tree);
    kv::panes::MarkItem(node(source.get()));
    std::unique_ptr<QMenu> menu(pane->BuildContextMenu());
    QAction* save = findAction(menu.get(), ID_LAYER_EXPORT_LAYER_FILE);
    ASSERT_TRUE(save && save->isEnabled());
    answerFiles({dir.filePath("group.kly")});
    save->trigger();

    // Import Layer File... of the other group's menu puts them into that group.
    kv::panes::ClearMarks(tree);
    kv::panes::MarkItem(node(target.get()));
    menu.reset(pane->BuildContextMenu());
    QAction* import = findAction(menu.get(), ID_MAPFRAME_IMPORT_LAYER_FILE);
    ASSERT_TRUE(import && import->isEnabled());
    answerFiles({dir.filePath("group.kly")});
    // Counts the map's own entries. A layer that landed beside Target instead of in it would raise
    // this number.
    const int before = layers->count();
    import->trigger();
    settle();
    EXPECT_EQ(layers->count(), before) << "nothing lands beside the group";
    const auto into = target.query<ILayerGroup>();
    EXPECT_EQ(groupTitles(into.get()), groupTitles(source.query<ILayerGroup>().get()));
    EXPECT_EQ(childLabels(node(target.get())), childLabels(node(source.get()))) << "the group's row shows them";
}

TEST_F(MapContentsTest, ExportsAskBeforeReplacingAFileUnderTheNameWithItsEndingAdded)
{
    QTemporaryDir dir;
    auto world = add("world.shp");
    settle();
    kv::panes::ClearMarks(tree);
    kv::panes::MarkItem(node(world.get()));
    struct Case {
        int command;
        const char* ending;
    };
    for (const Case& c : {Case{ID_LAYER_EXPORT_LAYER_FILE, "kly"}, Case{ID_LAYER_EXPORT_SYMBOLOGY, "ksy"}}) {
        // For "kly" the typed name is old.kly.bak. It does not end in .kly, so the file written is
        // old.kly.bak.kly, and that is the name the question must be about.
        const QString typed = dir.filePath(QStringLiteral("old.%1.bak").arg(c.ending));
        const QString target = typed + QLatin1Char('.') + QLatin1String(c.ending);
        {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("keep me");
        }
        QString proposedEnding;
        UiSeam::setFileResponder([&](const FileDialogRequest& r) {
            proposedEnding = r.defaultExt;
            return FileDialogResult{true, {typed}, 1};
        });
        // No has to come first: after Yes the marker text is gone and there would be nothing left
        // to keep.
        for (const int answer : {IDNO, IDYES}) {
            int asked = 0;
            UiSeam::setMessageResponder([&](const MessageRequest& r) {
                // Only questions that name the final file count. Other messages get the same
                // answer but are not counted.
                if (r.text.contains(target)) ++asked;
                return answer;
            });
            pane->RunCommand(c.command);
            EXPECT_EQ(asked, 1) << c.ending;
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // Both sides are true after No and both false after Yes, so one line checks keeping
            // and replacing.
            EXPECT_EQ(f.readAll() == "keep me", answer == IDNO) << c.ending;
        }
        EXPECT_EQ(proposedEnding, QLatin1String(c.ending)) << "the dialog itself asks about the usual name";
        EXPECT_FALSE(QFileInfo::exists(typed));
    }
}
