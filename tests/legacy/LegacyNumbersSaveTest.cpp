// Numbers an old project gives that no document can hold are repaired by
// the import and named in its message, so that File > Save As writes a
// document File > Open takes back; a number that reaches the document some
// other way (a script, a property) is refused where it comes in, or fails the
// save in words with the file on disk unchanged.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <map>
#include <limits>

#include "document/CMapFrameData.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/ISymbol.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/elements/IGraphicsLayer.h"
#include "layout/CLayoutView.h"
#include "platform/com/Activation.h"
#include "engine/carto/ILabels.h"
#include "platform/com/ComError.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/app/ShownProgram.h"
#include "tests/legacy/LegacyImportRun.h"
#include "tests/legacy/LegacyProjectWriter.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using kv::test::LegacyLayerSpec;
using kv::test::LegacyProjectWriter;

// Named: the test programs are built in units of several files.
namespace legacy_numbers {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
    return path;
}

struct ProgramRun {
    QTemporaryDir dir;
    kv::test::ShownProgram program;
    std::vector<QString> messages;

    QString told() const
    {
        QString all;
        for (const QString& m : messages) all += m + QLatin1Char('\n');
        return all;
    }
    bool saveAs(const QString& path) { return kv::test::saveDocumentAsThroughCommand(program, path, messages); }
    void open(const QString& path) { kv::test::openDocumentThroughCommand(program, path, messages); }
    // The layers of the active map (those of groups too) by their path of
    // names, with their scale range.
    std::map<std::string, std::pair<double, double>> scales()
    {
        std::map<std::string, std::pair<double, double>> out;
        const std::function<void(ILayerGroup*, const std::string&)> walk = [&](ILayerGroup* layers, const std::string& above) {
            for (int32_t i = 0; layers && i < layers->count(); ++i) {
                auto layer = layers->layer(i);
                const std::string path = above + layer->name();
                out[path] = {layer->minimumScale(), layer->maximumScale()};
                walk(layer.query<ILayerGroup>().get(), path + "/");
            }
        };
        walk(program.view->GetActiveMap().query<ILayerGroup>().get(), "");
        return out;
    }
};

LegacyLayerSpec groupWithRatios(const char* name, double maxRatio, double minRatio)
{
    LegacyLayerSpec group = kv::test::legacyGroup(name);
    group.maxRatio = maxRatio;
    group.minRatio = minRatio;
    return group;
}

TEST(LegacyNumbersSave, ScaleRatiosWithoutAUsableScaleAreLeftOutNamedAndSaveAsWritesWhatOpens)
{
    const double tiny = std::numeric_limits<double>::denorm_min();
    // name, the two stored ratios, the scale range the layer gets, the words of the import.
    const struct {
        const char* name;
        double maxRatio, minRatio;
        double minScale, maxScale;
        const char* told;
    } cases[] = {
        {"Usable", 0.0001, 0.00001, 1 / 0.0001, 1 / 0.00001, nullptr},
        {"Overflowing", tiny, 0.00001, 0, 1 / 0.00001, "maximum-scale ratio 5e-324"},
        {"Negative", 0.0001, -2, 1 / 0.0001, 0, "minimum-scale ratio -2"},
        {"Infinite", std::numeric_limits<double>::infinity(), 0, 0, 0, "maximum-scale ratio inf"},
    };
    std::vector<LegacyLayerSpec> children;
    for (const auto& c : cases) children.push_back(groupWithRatios(c.name, c.maxRatio, c.minRatio));
    ProgramRun run;
    ASSERT_TRUE(run.program.start());
    const QString project = writeBytes(run.dir.filePath(QStringLiteral("proj/ratios.kvp")),
                                       LegacyProjectWriter::project(kv::test::legacyGroup("Layers", children)));
    run.messages = kv::test::importLegacyThroughCommand(run.program, project);
    const QString told = run.told();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.told) {
            EXPECT_FALSE(told.contains(QStringLiteral("\"%1\"").arg(QLatin1String(c.name)))) << told.toStdString();
            continue;
        }
        EXPECT_TRUE(told.contains(QStringLiteral("The layer \"%1\": its %2").arg(QLatin1String(c.name), QLatin1String(c.told))))
            << told.toStdString();
    }
    std::map<std::string, std::pair<double, double>> expected;
    for (const auto& c : cases) expected[c.name] = {c.minScale, c.maxScale};
    ASSERT_EQ(run.scales(), expected);

    const QString saved = run.dir.filePath(QStringLiteral("saved.kvd"));
    run.messages.clear();
    ASSERT_TRUE(run.saveAs(saved)) << run.told().toStdString();
    EXPECT_TRUE(run.messages.empty()) << run.told().toStdString();
    EXPECT_FALSE(readBytes(saved).contains("inf")) << "no number but finite ones are written";
    run.open(saved);
    EXPECT_TRUE(run.messages.empty()) << run.told().toStdString();
    EXPECT_EQ(run.program.doc->GetPathName(), saved);
    EXPECT_EQ(run.scales(), expected);
}

// The projects the fuzzer found: their import gave a layer, or a layer of a
// group, the scale "inf"; the saved document was refused whole, or read back
// without that group.
TEST(LegacyNumbersSave, TheFuzzersProjectsSaveAndOpenAgainWithEveryLayer)
{
    for (const char* name : {"layer-scale-overflows.kvp", "nested-group-scale-overflows.kvp"}) {
        SCOPED_TRACE(name);
        ProgramRun run;
        ASSERT_TRUE(run.program.start());
        const QByteArray bytes =
            readBytes(QString::fromStdString(kv::test::sourceDir() + "/tests/fuzz/corpus/legacy_project/" + name));
        ASSERT_FALSE(bytes.isEmpty());
        run.messages =
            kv::test::importLegacyThroughCommand(run.program, writeBytes(run.dir.filePath(QStringLiteral("proj/x.kvp")), bytes));
        EXPECT_TRUE(run.told().contains(QStringLiteral("gives no usable scale"))) << run.told().toStdString();
        const auto imported = run.scales();
        ASSERT_FALSE(imported.empty());
        const QString saved = run.dir.filePath(QStringLiteral("saved.kvd"));
        run.messages.clear();
        ASSERT_TRUE(run.saveAs(saved)) << run.told().toStdString();
        run.open(saved);
        EXPECT_EQ(run.program.doc->GetPathName(), saved) << run.told().toStdString();
        EXPECT_EQ(run.scales(), imported) << run.told().toStdString();
    }
}

// A script or a property page meets the same rule where the number comes in:
// a scale limit or reference scale that is not finite is refused in words.
TEST(LegacyNumbersSave, NumbersNoDocumentCanHoldAreRefusedWhereTheyComeIn)
{
    ProgramRun run;
    ASSERT_TRUE(run.program.start());
    auto layer = kv::com::createInstance<IMapLayer>(kv::engine::CLSID_GroupLayer);
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {inf, -inf, std::nan(""), -1.0}) {
        SCOPED_TRACE(bad);
        try {
            layer->setMinimumScale(bad);
            ADD_FAILURE() << "a minimum scale taken";
        } catch (const kv::com::ComError& e) {
            EXPECT_NE(e.text().find("A scale limit must be 0 (none) or a positive number"), std::string::npos) << e.text();
        }
        EXPECT_THROW(layer->setMaximumScale(bad), kv::com::ComError);
        try {
            run.program.doc->SetActiveReferenceScale(bad);
            ADD_FAILURE() << "a reference scale taken";
        } catch (const kv::com::ComError& e) {
            EXPECT_NE(e.text().find("A reference scale is 0 (none) or a positive number"), std::string::npos) << e.text();
        }
    }
    EXPECT_EQ(layer->minimumScale(), 0);
    EXPECT_EQ(run.program.doc->GetActiveReferenceScale(), 0);
}

// A number that got past those (the angle of a marker, which drawings set
// freely; a point of the map's mask) fails the save in words naming it; the
// file on disk is as it was.
TEST(LegacyNumbersSave, ASaveHoldingANumberTheReaderRefusesFailsNamedAndKeepsTheFile)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        std::function<void(ProgramRun&)> plant;
        const char* told;
    } cases[] = {
        {"a marker on the page turned by infinity",
         [inf](ProgramRun& run) {
             run.program.frame->OnLayoutView();
             auto* page = qobject_cast<CLayoutView*>(run.program.frame->layoutView());
             ASSERT_TRUE(page);
             page->resize(800, 600);
             QCoreApplication::processEvents();
             ASSERT_TRUE(page->graphicsLayer());
             auto symbol = kv::com::createInstance<IMarkerSymbol>(kv::engine::CLSID_SimpleMarkerSymbol);
             symbol->setAngle(inf);
             auto marker = kv::com::createInstance<IMapElement>(kv::engine::CLSID_MarkerElement);
             ASSERT_TRUE(marker);
             marker->setName("North");
             marker->setSymbol(symbol.query<ISymbol>().get());
             page->graphicsLayer()->add(marker.get());
         },
         "attribute 'angle' cannot be saved: 'inf'"},
        {"a mask point at infinity",
         [inf](ProgramRun& run) {
             CMapFrameData* frame = run.program.view->GetMapFrame(-99);
             ASSERT_TRUE(frame);
             frame->MaskPoints.push_back({inf, 0});
             frame->MaskPointCounts.push_back(1);
         },
         "A point of the map's mask cannot be saved: 'inf'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run;
        ASSERT_TRUE(run.program.start());
        const QString path = run.dir.filePath(QStringLiteral("kept.kvd"));
        ASSERT_TRUE(run.saveAs(path)) << run.told().toStdString();
        const QByteArray before = readBytes(path);
        ASSERT_FALSE(before.isEmpty());
        c.plant(run);
        run.program.doc->SetModifiedFlag(true);
        run.messages.clear();
        EXPECT_FALSE(run.saveAs(path));
        ASSERT_EQ(run.messages.size(), 1u) << run.told().toStdString();
        EXPECT_TRUE(run.messages[0].contains(QLatin1String(c.told))) << run.told().toStdString();
        EXPECT_TRUE(run.messages[0].contains(QStringLiteral("unchanged"))) << run.told().toStdString();
        EXPECT_EQ(readBytes(path), before);
        EXPECT_TRUE(run.program.doc->IsModified());
    }
}

}  // namespace legacy_numbers
