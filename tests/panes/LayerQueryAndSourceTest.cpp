// What a feature layer shows and where its data lies, set through the sheet
// the Map pane opens: the definition query with its builder, the description,
// transparency and hyperlink field, Set Data Source for a layer whose file
// moved, Allow Network Access for one whose data was kept offline, and the
// hyperlinks of its features.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QSpinBox>
#include <QTemporaryDir>

#include "document/CKestrava3Doc.h"
#include "engine/data/ITableSource.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/ILayerExtras.h"
#include "engine/carto/LayerFile.h"
#include "engine/control/IMapCtrl.h"
#include "engine/formats/OpenedAhead.h"
#include "engine/formats/WholeFileCopy.h"
#include "panes/ContentDelegate.h"
#include "platform/framework/ColorButton.h"
#include "panes/QueryBuilderDialog.h"
#include "panes/TreeFunctions.h"
#include "resources/ids/Ids.h"
#include "tests/panes/PropertySheetFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LandGeoJson.h"
#include "tests/support/TestHttpServer.h"

using kv::com::ComPtr;
using kv::framework::IDCANCEL;
using kv::framework::IDOK;
using kv::framework::UiSeam;
using kv::test::field;
using kv::test::showTab;

namespace {
// What the Source page shows in its row of that label.
QString sourceRow(QDialog& d, const char* label)
{
    // Leaves the sheet on the Source page, so a caller that wants another page has to switch
    // again.
    showTab(d, "Source");
    auto* row = d.findChild<QLabel*>(QStringLiteral("source:") + QLatin1String(label));
    // A missing row gives an empty string, which fails the caller's comparison instead of crashing
    // here.
    return row ? row->text() : QString();
}

// Copies the files that make up a shapefile under a new stem. The target has no ending:
// "old/countries" becomes old/countries.shp, .shx and so on. A failed copy ends this helper and is
// recorded, but the calling test goes on.
void copySample(const char* stem, const QString& to)
{
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"}) {
        const QString from = QString::fromStdString(kv::test::samplePath(std::string(stem) + ext));
        ASSERT_TRUE(QFile::copy(from, to + QLatin1String(ext))) << from.toStdString();
    }
}
}  // namespace

class LayerQueryAndSourceTest : public LayerPropertiesTest {
protected:
    // The colour the map view shows at a map point after a full drawing.
    QColor shownAt(double x, double y)
    {
        // The picture shows the last drawing, so a drawing has to be finished before it is taken.
        program.view->mapControl()->drawNow();
        const QImage picture = program.view->mapControl()->picture();
        // The point must lie inside the view, as QImage gives an invalid colour for a pixel
        // outside the picture.
        const QPointF at = program.view->displayTransformation()->mapToDevice(x, y);
        return picture.pixelColor(at.toPoint());
    }
    // Types a clause on the Definition Query page and presses OK; the text
    // of any message comes back.
    QStringList setQuery(IMapLayer* layer, const QString& clause)
    {
        // doubleClickRow returns after the sheet has been answered, so the list is complete when
        // it is handed back. An empty list means the clause was accepted.
        QStringList messages;
        UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& r) {
            messages << r.text;
            return IDOK;
        });
        UiSeam::setDialogResponder([&](QDialog& d) {
            showTab(d, "Definition Query");
            field<QPlainTextEdit>(d, "definitionQuery")->setPlainText(clause);
            return IDOK;
        });
        doubleClickRow(layer);
        return messages;
    }
};

TEST_F(LayerQueryAndSourceTest, AQueryFromThePageLimitsWhatTheLayerDrawsCountsAndSelects)
{
    auto world = add("world.shp");
    settle();
    auto layer = world.query<IFeatureLayer>();
    // Longitude and latitude: the first point lies in the Pacific, the others in Brazil and
    // Nigeria. The colours are taken without a query, as the reference for the drawings below.
    const QColor sea = shownAt(-150, 0), brazil = shownAt(-50, -10), nigeria = shownAt(8, 9);
    // If land and sea had the same colour, the check that Brazil disappears would prove nothing.
    ASSERT_NE(brazil, sea);
    program.doc->SetModifiedFlag(false);

    EXPECT_TRUE(setQuery(world.get(), QStringLiteral("[continent] = 'Africa'")).isEmpty());
    EXPECT_EQ(layer->definitionQuery(), "[continent] = 'Africa'");
    EXPECT_TRUE(program.doc->IsModified());
    EXPECT_EQ(shownAt(-50, -10), sea) << "Brazil is left out";
    EXPECT_EQ(shownAt(8, 9), nigeria) << "Nigeria is drawn";
    QString features;
    UiSeam::setDialogResponder([&](QDialog& d) {
        features = sourceRow(d, "Features:");
        return IDCANCEL;
    });
    doubleClickRow(world.get());
    EXPECT_EQ(features, QStringLiteral("51 of 177 (definition query)"));
    auto selection = world.query<IFeatureSelection>();
    // No filter of its own, so what limits the selection is the definition query: 51 features, as
    // the Source page says, and not 177.
    selection->select(nullptr, kSelectReplace);
    EXPECT_EQ(selection->count(), 51);

    // An empty clause shows everything again.
    EXPECT_TRUE(setQuery(world.get(), QString()).isEmpty());
    EXPECT_EQ(layer->definitionQuery(), "");
    EXPECT_EQ(shownAt(-50, -10), brazil);
}

TEST_F(LayerQueryAndSourceTest, ABadClauseIsReportedInTheParsersWordsAndTheOldQueryStays)
{
    auto world = add("world.shp");
    settle();
    auto layer = world.query<IFeatureLayer>();
    // A valid query that differs from all the clauses below, so that any change to it would show.
    layer->setDefinitionQuery("[continent] = 'Europe'");
    struct Case {
        const char* clause;
        const char* named;  // what the message must name
    };
    // An unknown field, a doubled operator, a quote left open and a bracket left open. Each
    // message must hold a word that leads the user to the mistake.
    const Case cases[] = {
        {"[no_such_field] = 1", "no_such_field"},
        {"[continent] = = 'Asia'", "position"},
        {"[continent] = 'Asia", "quote"},
        {"([continent] = 'Asia'", "position"},
    };
    for (const Case& c : cases) {
        const QStringList messages = setQuery(world.get(), QString::fromLatin1(c.clause));
        ASSERT_EQ(messages.size(), 1) << c.clause;
        // The case is ignored, as the word may begin a sentence in the message.
        EXPECT_TRUE(messages[0].contains(QLatin1String(c.named), Qt::CaseInsensitive)) << messages[0].toStdString();
        EXPECT_EQ(layer->definitionQuery(), "[continent] = 'Europe'") << c.clause;
    }

    // The builder's Verify tells the same before anything is applied.
    QStringList told;
    UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& r) {
        told << r.text;
        return IDOK;
    });
    // Serves two dialogs. The click on queryBuilder opens the builder while the sheet is still
    // open, so this responder is entered a second time from within itself, and the object name
    // tells which dialog it has.
    UiSeam::setDialogResponder([&](QDialog& d) {
        if (d.objectName() == QStringLiteral("queryBuilderDialog")) {
            auto* text = field<QPlainTextEdit>(d, "queryClause");
            // The first clause is complete and the message gives its number of matches. The second
            // lacks the value after the operator. Cancelling the builder then keeps both away from
            // the page.
            text->setPlainText(QStringLiteral("[pop] > 100000000"));
            field<QPushButton>(d, "verifyQuery")->click();
            text->setPlainText(QStringLiteral("[pop] >"));
            field<QPushButton>(d, "verifyQuery")->click();
            return IDCANCEL;
        }
        showTab(d, "Definition Query");
        field<QPushButton>(d, "queryBuilder")->click();
        return IDCANCEL;
    });
    doubleClickRow(world.get());
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told[0].contains(QStringLiteral("verified successfully: 12 features"))) << told[0].toStdString();
    EXPECT_TRUE(told[1].contains(QStringLiteral("not valid"))) << told[1].toStdString();
}

TEST_F(LayerQueryAndSourceTest, TheBuilderQuotesValuesThatHoldQuotes)
{
    // A quote inside a text is doubled, as in SQL, so that it does not end the literal. Numbers
    // are written without quotes.
    EXPECT_EQ(QueryBuilderDialog::Literal(std::string("O'Brien")), QStringLiteral("'O''Brien'"));
    EXPECT_EQ(QueryBuilderDialog::Literal(int64_t(42)), QStringLiteral("42"));
    EXPECT_EQ(QueryBuilderDialog::Literal(2.5), QStringLiteral("2.5"));

    QTemporaryDir dir;
    const QString path = dir.filePath("owners.geojson");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray json = R"({"type":"FeatureCollection","features":[)";
    // O'Brien appears twice to show that the value list drops duplicates. D''Arcy already holds
    // two quotes; both are doubled, which makes four in the literal.
    const char* owners[] = {"O'Brien", "Smith", "D''Arcy", "O'Brien"};
    for (int i = 0; i < 4; ++i)
        json += QByteArray(i ? "," : "") + R"({"type":"Feature","properties":{"owner":")" + owners[i] +
                R"("},"geometry":{"type":"Point","coordinates":[)" + QByteArray::number(i) + ",1]}}";
    file.write(json + "]}");
    // Closing writes out what is still buffered, so that the layer is opened on the whole file.
    file.close();
    ASSERT_TRUE(program.view->AddDataFileToMap(map.get(), path, false));
    settle();
    auto owners_ = layers->layer(0);
    QStringList values;
    UiSeam::setDialogResponder([&](QDialog& d) {
        if (d.objectName() == QStringLiteral("queryBuilderDialog")) {
            auto* fields = field<QListWidget>(d, "queryFields");
            const auto found = fields->findItems(QStringLiteral("owner"), Qt::MatchExactly);
            EXPECT_EQ(found.size(), 1);
            fields->setCurrentItem(found.front());
            field<QPushButton>(d, "getUniqueValues")->click();
            auto* list = field<QListWidget>(d, "queryValues");
            for (int i = 0; i < list->count(); ++i) values << list->item(i)->text();
            // Builds the clause as a user does: a double click on the field, the operator's
            // button, a double click on the value. itemDoubleClicked is sent by hand, as no mouse
            // is involved.
            Q_EMIT fields->itemDoubleClicked(found.front());
            field<QPushButton>(d, "op:=")->click();
            const auto obrien = list->findItems(QStringLiteral("'O''Brien'"), Qt::MatchExactly);
            EXPECT_EQ(obrien.size(), 1);
            // EXPECT does not stop the lambda, so front() needs its own guard against an empty
            // result.
            if (!obrien.isEmpty()) Q_EMIT list->itemDoubleClicked(obrien.front());
            return IDOK;
        }
        showTab(d, "Definition Query");
        field<QPushButton>(d, "queryBuilder")->click();
        return IDOK;
    });
    doubleClickRow(owners_.get());
    // Three values from four features, in sorted order and already quoted for use in a clause.
    EXPECT_EQ(values, QStringList({"'D''''Arcy'", "'O''Brien'", "'Smith'"}));
    auto layer = owners_.query<IFeatureLayer>();
    EXPECT_EQ(layer->definitionQuery(), "[owner] = 'O''Brien'");
    auto selection = owners_.query<IFeatureSelection>();
    selection->select(nullptr, kSelectReplace);
    // The doubled quote has to be read back as a single one, or neither feature would match.
    EXPECT_EQ(selection->count(), 2) << "both O'Brien features match";
}

TEST_F(LayerQueryAndSourceTest, WhatThePagesSetComesBackWithTheDocumentAndALayerFile)
{
    auto world = add("world.shp");
    auto relief = add("elev.tif");
    settle();
    // The line break, the ampersand and the angle brackets all need care in XML, so a missing
    // escape would show after reading back.
    const QString description = QStringLiteral("Countries of the world.\nSource: the sample data & <friends>.");
    UiSeam::setDialogResponder([&](QDialog& d) {
        field<QPlainTextEdit>(d, "layerDescription")->setPlainText(description);
        field<QLineEdit>(d, "outBeyond")->setText(QStringLiteral("50000000"));
        field<QLineEdit>(d, "inBeyond")->setText(QStringLiteral("1000"));
        showTab(d, "Display");
        field<QSpinBox>(d, "transparency")->setValue(40);
        auto* link = field<QComboBox>(d, "hyperlinkField");
        // Looked up by the item's data, which is the field's name, and not by the text shown.
        link->setCurrentIndex(link->findData(QStringLiteral("name_long")));
        field<QCheckBox>(d, "mapTips")->setChecked(true);
        auto* colour = field<kv::framework::ColorButton>(d, "selectionColor");
        colour->setColor(QColor(255, 0, 0));
        Q_EMIT colour->colorChanged(QColor(255, 0, 0));
        showTab(d, "Definition Query");
        field<QPlainTextEdit>(d, "definitionQuery")->setPlainText(QStringLiteral("[pop] > 1000000"));
        return IDOK;
    });
    doubleClickRow(world.get());
    UiSeam::setDialogResponder([&](QDialog& d) {
        showTab(d, "Display");
        EXPECT_FALSE(d.findChild<QComboBox*>(QStringLiteral("hyperlinkField"))) << "rasters have no fields";
        field<QSpinBox>(d, "transparency")->setValue(75);
        return IDOK;
    });
    doubleClickRow(relief.get());
    // The first argument is the feature's id. Feature 3 gets two links, to check that their order
    // is kept, and the texts hold characters that XML or quoting could damage.
    world.query<ILayerHyperlinks>()->add(3, "https://example.org/a?b=1&c='2'");
    world.query<ILayerHyperlinks>()->add(3, "/data/notes.txt");
    world.query<ILayerHyperlinks>()->add(10, "O'Brien.html");

    // One list of expectations for three states: as set, after the document is reopened, and after
    // the layer file is read. where tells them apart in a failure.
    auto check = [&](IMapLayer* feature, IMapLayer* raster, const char* where) {
        ASSERT_TRUE(feature && raster) << where;
        EXPECT_EQ(kv::com::query<ILayerDescription>(feature)->description(), description.toStdString()) << where;
        EXPECT_EQ(kv::com::query<ILayerTransparency>(feature)->transparency(), 40) << where;
        EXPECT_EQ(kv::com::query<IHyperlinkField>(feature)->hyperlinkField(), "name_long") << where;
        EXPECT_TRUE(kv::com::query<IFieldInfos>(feature)->mapTips()) << where;
        EXPECT_EQ(feature->maximumScale(), 50000000) << where;
        EXPECT_EQ(feature->minimumScale(), 1000) << where;
        EXPECT_EQ(kv::com::query<IFeatureSelection>(feature)->selectionSymbol()->color(), 0x0000FFu) << where;
        EXPECT_EQ(kv::com::query<IFeatureLayer>(feature)->definitionQuery(), "[pop] > 1000000") << where;
        auto links = kv::com::query<ILayerHyperlinks>(feature);
        EXPECT_EQ(links->count(3), 2) << where;
        EXPECT_EQ(links->link(3, 0), "https://example.org/a?b=1&c='2'") << where;
        EXPECT_EQ(links->link(3, 1), "/data/notes.txt") << where;
        EXPECT_EQ(links->link(10, 0), "O'Brien.html") << where;
        // A feature that was given no link, to show that links are not spread to neighbouring ids.
        EXPECT_EQ(links->count(4), 0) << where;
        EXPECT_EQ(kv::com::query<ILayerTransparency>(raster)->transparency(), 75) << where;
    };
    // Checks the live layers first. If this passes and a later call fails, the value was lost in
    // saving or loading and not on the page.
    check(world.get(), relief.get(), "set");

    QTemporaryDir dir;
    const std::string kly = dir.filePath("both.kly").toStdString();
    // Written before another document is opened, from the layers the sheet changed.
    kv::engine::saveLayerFile(kly, {world, relief});
    ASSERT_TRUE(program.doc->OnSaveDocument(dir.filePath("extras.kvd")));
    ASSERT_TRUE(program.app->OpenDocumentFile(dir.filePath("extras.kvd")));
    settle();
    // The member still refers to the map of the earlier document, so it has to be fetched again.
    layers = program.view->GetActiveMap().query<ILayerGroup>();
    // Finds the layers by title, so the check does not depend on their order. Null when there is
    // none, which the ASSERT in check reports.
    auto byTitle = [](ILayerGroup* g, const std::string& title) {
        for (int i = 0; i < g->count(); ++i)
            if (g->layer(i)->title() == title) return g->layer(i);
        return ComPtr<IMapLayer>();
    };
    check(byTitle(layers.get(), world->title()).get(), byTitle(layers.get(), relief->title()).get(), "document");

    auto group = kv::com::createInstance<ILayerGroup>(kv::engine::CLSID_GroupLayer);
    kv::engine::loadLayerFile(kly, group.get());
    check(byTitle(group.get(), world->title()).get(), byTitle(group.get(), relief->title()).get(), "layer file");
}

TEST_F(LayerQueryAndSourceTest, SetDataSourceRepairsALayerWhoseFileMovedAndRefusesAnotherKind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("old") && QDir(dir.path()).mkdir("new"));
    copySample("world", dir.filePath("old/countries"));
    ASSERT_TRUE(program.view->AddDataFileToMap(map.get(), dir.filePath("old/countries.shp"), false));
    settle();
    {
        ComPtr<IMapLayer> layer = layers->layer(0);
        // These values differ from what a newly added layer would have, so a repair that simply
        // made a new layer would be noticed.
        layer->setTitle("My Countries");
        layer.query<IFeatureLayer>()->setDefinitionQuery("[continent] = 'Africa'");
        layer.query<ILayerTransparency>()->setTransparency(20);
    }
    // Taken before the document is saved, to compare with the repaired layer's symbol.
    const uint32_t fill = layers->layer(0).query<IFeatureLayer>()->renderer()->symbols().front()->color();
    ASSERT_TRUE(program.doc->OnSaveDocument(dir.filePath("moved.kvd")));
    // The data moves away; the document comes back with the layer broken.
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
        ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral("old/countries") + QLatin1String(ext)),
                                  dir.filePath(QStringLiteral("new/countries") + QLatin1String(ext))));
    // Opening may report the missing data. The answer lets the opening go on, and the text is not
    // examined here.
    UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return IDOK; });
    ASSERT_TRUE(program.app->OpenDocumentFile(dir.filePath("moved.kvd")));
    settle();
    // Both members still point into the document that was open before.
    map = program.view->GetActiveMap();
    layers = map.query<ILayerGroup>();
    ComPtr<IMapLayer> broken = layers->layer(0);
    ASSERT_FALSE(broken.query<ILayerStatus>()->valid());
    // The row's picture must agree with the layer's status, so a user sees that the data is
    // missing.
    EXPECT_EQ(kv::panes::PictureOf(broken.get(), 0), kv::panes::LayerPicture::Broken);

    // Points are refused by name; the layer stays broken and keeps its source.
    QStringList messages;
    UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& r) {
        messages << r.text;
        return IDOK;
    });
    // The file responder refers to this variable, so giving it a new value later redirects the
    // same dialog to the moved file.
    QString chosen = QString::fromStdString(kv::test::samplePath("naturalearth_cities.shp"));
    UiSeam::setFileResponder(
        [&](const kv::framework::FileDialogRequest&) { return kv::framework::FileDialogResult{true, {chosen}, 1}; });
    QString shownSource;
    UiSeam::setDialogResponder([&](QDialog& d) {
        showTab(d, "Source");
        field<QPushButton>(d, "setDataSource")->click();
        // Read after the file is chosen and before OK, so it shows the page's pending choice and
        // not the layer's source.
        shownSource = sourceRow(d, "Data Source:");
        return IDOK;
    });
    doubleClickRow(broken.get());
    EXPECT_EQ(shownSource, chosen) << "the page shows the chosen file until it is applied";
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("naturalearth_cities.shp"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("point"))) << messages[0].toStdString();
    EXPECT_FALSE(broken.query<ILayerStatus>()->valid());
    // The refused file must not replace the old path, though the data is no longer there.
    EXPECT_NE(broken.query<ILayerStatus>()->dataSource().find("old/countries.shp"), std::string::npos);

    // The moved file repairs it: name, query, symbol and transparency stay.
    messages.clear();
    chosen = dir.filePath("new/countries.shp");
    program.doc->SetModifiedFlag(false);
    // The same responders run again: the sheet presses Set Data Source and gets the new path from
    // chosen.
    doubleClickRow(broken.get());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
    EXPECT_TRUE(broken.query<ILayerStatus>()->valid());
    EXPECT_NE(broken.query<ILayerStatus>()->dataSource().find("new/countries.shp"), std::string::npos);
    EXPECT_EQ(broken->title(), "My Countries");
    auto layer = broken.query<IFeatureLayer>();
    EXPECT_EQ(layer->definitionQuery(), "[continent] = 'Africa'");
    EXPECT_EQ(layer->renderer()->symbols().front()->color(), fill);
    EXPECT_EQ(broken.query<ILayerTransparency>()->transparency(), 20);
    EXPECT_EQ(kv::panes::PictureOf(broken.get(), 0), kv::panes::LayerPicture::Visible);
    EXPECT_TRUE(program.doc->IsModified());
    auto selection = broken.query<IFeatureSelection>();
    selection->select(nullptr, kSelectReplace);
    // The kept query works on the new file: 51 is the number of African countries found in the
    // same sample elsewhere in these tests.
    EXPECT_EQ(selection->count(), 51);
}

// A large file that GDAL reads whole is read for Set Data Source as Add Data
// reads it: on a worker behind a progress window with Cancel; a cancel leaves
// the layer as it was, an OK points it at the file read there.
TEST_F(LayerQueryAndSourceTest, SetDataSourceReadsALargeFileOnAWorkerWithCancel)
{
    QTemporaryDir dir;
    const QString small = dir.filePath("coast.geojson"), large = dir.filePath("land.geojson");
    kv::test::writeLandGeoJson(small.toStdString(), 64 * 1024, 50);
    const auto made = kv::test::writeLandGeoJson(large.toStdString(), 3 * 1024 * 1024, 400);
    // Makes sure the file is one that is read whole. Otherwise no progress window would be due and
    // the counts below would fail for the wrong reason.
    ASSERT_TRUE(kv::engine::WholeFileCopy::wanted(large.toStdString()));
    ASSERT_TRUE(program.view->AddDataFileToMap(map.get(), small, false));
    settle();
    ComPtr<IMapLayer> layer = layers->layer(0);
    const std::string before = layer.query<ILayerStatus>()->dataSource();
    QStringList messages;
    UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& r) {
        messages << r.text;
        return IDOK;
    });
    UiSeam::setFileResponder(
        [&](const kv::framework::FileDialogRequest&) { return kv::framework::FileDialogResult{true, {large}, 1}; });
    // Cancel has to come first: it is compared with the original source, which OK replaces.
    for (const int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        int progressWindows = 0;
        UiSeam::setDialogResponder([&](QDialog& d) {
            // The progress window opens during the click on setDataSource, so this branch runs
            // inside the call that handles the sheet. Its answer decides the reading, while the
            // sheet itself is closed with OK both times.
            if (auto* progress = qobject_cast<QProgressDialog*>(&d)) {
                ++progressWindows;
                EXPECT_EQ(progress->windowTitle(), QStringLiteral("Set Data Source"));
                return answer;
            }
            showTab(d, "Source");
            field<QPushButton>(d, "setDataSource")->click();
            // The cast gives both return statements the same type, as the lambda's return type is
            // deduced.
            return int(IDOK);
        });
        doubleClickRow(layer.get());
        EXPECT_EQ(progressWindows, 1) << "the file is read behind a progress window";
        // Cancelling is the user's choice and not an error, so it must stay without a message too.
        EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
        if (answer == IDCANCEL) EXPECT_EQ(layer.query<ILayerStatus>()->dataSource(), before);
    }
    EXPECT_EQ(layer.query<ILayerStatus>()->dataSource(), large.toStdString());
    // The count comes from the writer of the file, so the layer is shown to read the whole of it.
    EXPECT_EQ(layer.query<IFeatureLayer>()->featureClass()->featureCount(nullptr), made.features);
    // The responders refer to local variables, some of which ended with the loop, and the wait
    // below processes events. They are taken away first.
    UiSeam::setFileResponder({});
    UiSeam::setDialogResponder({});
    // The cancelled reading's worker stops at its next read.
    QElapsedTimer waited;
    // Waits while events are still processed, for at most 60 seconds, so that a stuck worker
    // cannot hang the test. Leaving at once could remove the temporary folder while the file is
    // still being read.
    waited.start();
    while (kv::engine::OpenedAhead::working() > 0 && waited.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST_F(LayerQueryAndSourceTest, AllowNetworkAccessReadsALayerKeptOfflineAtOnce)
{
    // A document someone else saved: its one layer reads from a server.
    kv::test::TestHttpServer server(kv::test::TestHttpServer::Mode::Answer,
                                    R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},)"
                                    R"("geometry":{"type":"Point","coordinates":[1,2]}}]})");
    QTemporaryDir dir;
    QFile::copy(QString::fromStdString(kv::test::samplePath("rivers.geojson")), dir.filePath("rivers.geojson"));
    ASSERT_TRUE(program.view->AddDataFileToMap(map.get(), dir.filePath("rivers.geojson"), false));
    settle();
    const QString path = dir.filePath("remote.kvd");
    // Saved first with a local file, so the document is a real one in which a single path is then
    // changed.
    ASSERT_TRUE(program.doc->OnSaveDocument(path));
    QByteArray text = kv::test::readAll(path);
    // replace does nothing when the text is not found, and the test would then open a plain local
    // layer. This check catches a change in how paths are written.
    ASSERT_TRUE(text.contains("path=\"rivers.geojson\""));
    text.replace("path=\"rivers.geojson\"", "path=\"" + QByteArray::fromStdString(server.url("points.geojson")) + "\"");
    kv::test::writeAll(path, text);

    // Kept offline when it opens.
    bool pageOffered = false, pageOffersAfter = true;
    int questions = 0;
    // Captured by reference: Cancel keeps the layer offline while the document opens, and OK later
    // allows the access.
    int answer = IDCANCEL;
    UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return IDOK; });
    UiSeam::setDialogResponder([&](QDialog& d) -> int {
        // The question about network access is known by its list of places. All other dialogs here
        // are the layer's sheet.
        if (d.findChild<QListWidget*>(QStringLiteral("places"))) {
            ++questions;
            return answer;
        }
        showTab(d, "Source");
        auto* allow = field<QPushButton>(d, "allowNetworkAccess");
        // isHidden tells the button's own state. isVisible would also depend on whether the
        // windows around it are on screen.
        pageOffered = !allow->isHidden();
        // The click asks the question again, which enters this responder a second time and is
        // answered with OK. The button is then expected to be gone, which the next line records.
        allow->click();
        pageOffersAfter = !allow->isHidden();
        return IDOK;
    });
    ASSERT_TRUE(program.app->OpenDocumentFile(path));
    settle();
    EXPECT_EQ(questions, 1);
    // Refusing must mean that the server is not contacted at all, not merely that its answer is
    // ignored.
    EXPECT_EQ(server.connections(), 0);
    layers = program.view->GetActiveMap().query<ILayerGroup>();
    ComPtr<IMapLayer> remote = layers->layer(0);
    ASSERT_FALSE(remote.query<ILayerStatus>()->valid());

    // Allowed from its Source page: read at once, drawn as any layer.
    answer = IDOK;
    doubleClickRow(remote.get());
    EXPECT_TRUE(pageOffered);
    // One question at opening and one from the page.
    EXPECT_EQ(questions, 2);
    EXPECT_GT(server.connections(), 0);
    EXPECT_TRUE(remote.query<ILayerStatus>()->valid()) << remote.query<ILayerStatus>()->errorText();
    EXPECT_FALSE(pageOffersAfter);
    // The server's reply holds one point, while the sample file was replaced in the document, so
    // the data must have come over the network.
    EXPECT_EQ(remote.query<IFeatureLayer>()->featureClass()->featureCount(nullptr), 1);
    EXPECT_EQ(kv::panes::PictureOf(remote.get(), 0), kv::panes::LayerPicture::Visible);
}

TEST_F(LayerQueryAndSourceTest, RemoveAllHyperlinksIsOfferedOnlyWhileThereAreSome)
{
    auto world = add("world.shp");
    settle();
    auto links = world.query<ILayerHyperlinks>();
    // Builds a new menu at each call, because an action shows whether it was enabled when its menu
    // was made. The one fetched before the links were added would tell nothing about them.
    auto removeAll = [&]() -> QAction* {
        kv::panes::ClearMarks(tree);
        kv::panes::MarkItem(node(world.get()));
        auto* menu = pane->BuildContextMenu();
        if (!menu) return nullptr;
        // The action belongs to the menu and is used after this lambda returns, so the pane takes
        // the menu as its child and keeps it alive.
        menu->setParent(pane);
        for (QAction* a : menu->actions())
            if (a->data().toInt() == kv::ids::ID_LAYER_REMOVE_ALL_HYPERLINKS) return a;
        return nullptr;
    };
    QAction* action = removeAll();
    ASSERT_TRUE(action);
    EXPECT_FALSE(action->isEnabled());
    // Two different features, so the command must clear the whole layer and not just one feature's
    // links.
    links->add(5, "https://example.org");
    links->add(6, "https://example.com");
    action = removeAll();
    ASSERT_TRUE(action);
    EXPECT_TRUE(action->isEnabled());
    // Adding the links may have set the flag, so it is cleared to show that the removal itself
    // changes the document.
    program.doc->SetModifiedFlag(false);
    action->trigger();
    settle();
    EXPECT_TRUE(links->isEmpty());
    EXPECT_EQ(links->count(5), 0);
    EXPECT_TRUE(program.doc->IsModified());
    // Asks the pane directly, without a menu: with no links left, the command is off again.
    EXPECT_FALSE(pane->CommandEnabled(kv::ids::ID_LAYER_REMOVE_ALL_HYPERLINKS));
}
