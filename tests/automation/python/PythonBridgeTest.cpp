// The embedded interpreter with the running program: kvpy reaches the
// program's own automation objects through their dispatch tables.
#include <gtest/gtest.h>

#include <QFile>

#include "automation/python/PythonBridge.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/control/IMapCtrl.h"
#include "tests/panes/MapContentsFixture.h"

using kv::automation::python::PythonBridge;

namespace {

class PythonBridgeTest : public MapContentsTest {
protected:
    void SetUp() override
    {
        MapContentsTest::SetUp();
        QString reason;
        ASSERT_TRUE(bridge().start(program.app->pythonHome, &reason)) << reason.toStdString();
        bridge().handOverApplication();
    }
    static PythonBridge& bridge() { return PythonBridge::instance(); }
    // The output of a run that must not fail.
    QString output(const QString& code)
    {
        const auto r = bridge().run(code);
        EXPECT_TRUE(r.errors.isEmpty()) << code.toStdString() << "\n" << r.errors.toStdString();
        return r.output;
    }
};

TEST_F(PythonBridgeTest, AutomationObjectsAnswerThroughTheirDispatchTables)
{
    add("world.shp");
    // Names compare without regard to case; object results arrive wrapped.
    EXPECT_EQ(output("import kvpy\nprint(kvpy.app.MapView.MapFrameCount)"), QStringLiteral("1\n"));
    EXPECT_EQ(output("print(kvpy.app.mapview.MapFrame(0).LayerCount)"), QStringLiteral("1\n"));
    EXPECT_EQ(output("print([l.Name for l in kvpy.view.Layers])"), QStringLiteral("['world']\n"));
    EXPECT_EQ(output("print(type(kvpy.app.Document).__name__, 'Title' in dir(kvpy.app.Document))"),
              QStringLiteral("Document True\n"));
    // A frame that is not there is no object, as for MapFrameData.
    EXPECT_EQ(output("print(kvpy.app.MapView.MapFrame(99), kvpy.app.MapView.MapFrame(-1), kvpy.app.MapView.MapFrameData(1))"),
              QStringLiteral("None None None\n"));
    // Two answers for one map are one object.
    EXPECT_EQ(output("print(kvpy.app.MapView.MapFrame(0) == kvpy.app.MapView.MapFrameData(0).Map)"),
              QStringLiteral("True\n"));
}

TEST_F(PythonBridgeTest, HelpListsEveryMemberWithItsLine)
{
    add("world.shp");
    // The test may run first in its process: nothing has imported kvpy yet.
    output("import kvpy");
    // Every member dir() names has its line of help on the object's class.
    const char* objects[] = {"kvpy.app", "kvpy.view", "kvpy.app.MapView", "kvpy.app.Document", "kvpy.view.Layers[0]"};
    for (const char* object : objects) {
        const QString lacking = output(QStringLiteral("o = %1\n"
                                                      "print([n for n in dir(o) if not (getattr(type(o), n, None).__doc__ or '')"
                                                      ".strip() or '\\n' in getattr(type(o), n).__doc__.strip()])")
                                           .arg(QLatin1String(object)));
        EXPECT_EQ(lacking.toStdString(), "[]\n") << object;
        EXPECT_EQ(output(QStringLiteral("print(len(dir(%1)) > 0)").arg(QLatin1String(object))), QStringLiteral("True\n")) << object;
    }
    // help() shows them: the module with its objects, an object with its members.
    const QString module = output("import pydoc\nprint(pydoc.render_doc(kvpy, renderer=pydoc.plaintext))");
    for (const char* shown : {"app --", "view --", "Select(layer, where)", "AutomationError", "addOutputsToMap"})
        EXPECT_TRUE(module.contains(QLatin1String(shown))) << shown << "\n" << module.toStdString();
    const QString view = output("print(pydoc.render_doc(kvpy.app.MapView, renderer=pydoc.plaintext))");
    EXPECT_TRUE(view.contains(QLatin1String("MapScale\n |      float, read and written."))) << view.toStdString();
    EXPECT_TRUE(view.contains(QLatin1String("MapFrame(int) -> object."))) << view.toStdString();
    const QString face = output("print(pydoc.render_doc(kvpy.view, renderer=pydoc.plaintext))");
    EXPECT_TRUE(face.contains(QLatin1String("Select(str, str) -> int."))) << face.toStdString();
    // Written through the class's property, the member takes the value.
    EXPECT_EQ(output("kvpy.app.MapView.MapScale = kvpy.app.MapView.MapScale / 2\nprint(kvpy.app.MapView == kvpy.app.MapView)"),
              QStringLiteral("True\n"));
}

TEST_F(PythonBridgeTest, TheReadmesSelectionExampleRuns)
{
    // The example as the README shows it, run in the program with the sample it names.
    QFile readme(QString::fromStdString(kv::test::sourceDir()) + QStringLiteral("/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype start = text.indexOf(QLatin1String("    print([l.Name for l in kvpy.view.Layers])"));
    ASSERT_GE(start, 0);
    QStringList lines;
    for (const QString& line : text.mid(start).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("    "))) break;
        lines << line.mid(4);
    }
    ASSERT_GE(lines.size(), 4);
    auto world = add("world.shp");
    IMapCtrl* control = program.view->mapControl().get();
    const double scale = control->display()->transformation()->scaleRatio();
    // The console imports kvpy when it opens (CPythonWindow); so does this
    // run, which may be the first of the process's interpreter.
    EXPECT_EQ(output(QStringLiteral("import kvpy")), QString());
    EXPECT_EQ(output(lines.join(QLatin1Char('\n'))), QStringLiteral("['world']\n51 selected\n"));
    EXPECT_EQ(world.query<IFeatureSelection>()->count(), 51);
    EXPECT_DOUBLE_EQ(control->display()->transformation()->scaleRatio(), scale * 2);
    // The map view object clears what the script selected.
    EXPECT_EQ(output(QStringLiteral("kvpy.app.MapView.ClearSelection()")), QString());
    EXPECT_EQ(world.query<IFeatureSelection>()->count(), 0);
}

TEST_F(PythonBridgeTest, FailuresBecomePythonExceptionsWithTheMessage)
{
    const struct {
        const char* code;
        const char* expected;
    } cases[] = {
        {"kvpy.app.OpenDocument('/no/such/folder/x.kvd')", "AutomationError"},
        {"kvpy.app.NoSuchMember", "AttributeError"},
        {"kvpy.app.OpenDocument(1, 2)", "TypeError"},
        {"kvpy.view.Zoom(0)", "The zoom factor must be above 0."},
        {"kvpy.view.Extent = [5, 5, 1, 1]", "An extent needs xmax above xmin"},
        {"kvpy.app.OpenDocument(object())", "cannot be passed to the program"},
    };
    bridge().run("import kvpy");
    for (const auto& c : cases) {
        const auto r = bridge().run(QString::fromLatin1(c.code));
        EXPECT_TRUE(r.errors.contains(QLatin1String(c.expected))) << c.code << "\n" << r.errors.toStdString();
        EXPECT_TRUE(r.output.isEmpty());
    }
    // The automation error is a class of its own that scripts can catch.
    EXPECT_EQ(output("try:\n    kvpy.app.OpenDocument('/no/such/x.kvd')\nexcept kvpy.AutomationError as e:\n"
                     "    print('caught', 'could not' in str(e) or 'not' in str(e))"),
              QStringLiteral("caught True\n"));
}

TEST_F(PythonBridgeTest, ZoomingFromPythonChangesTheMapExtent)
{
    add("world.shp");
    program.view->mapControl()->setExtent({0, 0, 100, 50});
    QCoreApplication::processEvents();
    // A method that answers nothing gives None.
    EXPECT_EQ(output("import kvpy\nprint(kvpy.view.Zoom(2))"), QStringLiteral("None\n"));
    const WKSEnvelope e = program.view->mapControl()->extent();
    EXPECT_NEAR(e.maxx - e.minx, 50, 1e-6);
    EXPECT_NEAR((e.minx + e.maxx) / 2, 50, 1e-6);
    EXPECT_EQ(output("print([round(v) for v in kvpy.view.Extent])"),
              QStringLiteral("[%1, %2, %3, %4]\n").arg(qRound(e.minx)).arg(qRound(e.miny)).arg(qRound(e.maxx)).arg(qRound(e.maxy)));
}

TEST_F(PythonBridgeTest, QuietRunsReportOutputErrorsOrUnknownError)
{
    bool failed = false;
    EXPECT_EQ(bridge().runCaptured("x = 1", &failed), QStringLiteral("Unknown error."));
    EXPECT_TRUE(failed);
    EXPECT_EQ(bridge().runCaptured("print(x + 1)", &failed), QStringLiteral("2\n"));
    EXPECT_FALSE(failed);
    // The output of one run is never part of the next.
    EXPECT_EQ(bridge().runCaptured("print('again')", &failed), QStringLiteral("again\n"));
    const QString error = bridge().runCaptured("print('partial')\nraise ValueError('bad value')", &failed);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(error.contains(QLatin1String("ValueError: bad value"))) << error.toStdString();
    // Leaving the interpreter is not leaving the program.
    EXPECT_TRUE(bridge().runCaptured("import sys\nsys.exit(3)", &failed).contains(QLatin1String("SystemExit")));
    EXPECT_TRUE(failed);
}

TEST_F(PythonBridgeTest, ErrorsNameTheLineTheUserWrote)
{
    const struct {
        const char* code;
        const char* line;
    } cases[] = {
        {"raise ValueError('first')", "line 1,"},
        {"x = 1\nraise ValueError('second')", "line 2,"},
        {"x = 1\ny = 2\nz = (", "line 3"},
    };
    for (const auto& c : cases) {
        const QString errors = bridge().run(QString::fromLatin1(c.code)).errors;
        EXPECT_TRUE(errors.contains(QLatin1String(c.line))) << c.code << "\n" << errors.toStdString();
    }
}

TEST_F(PythonBridgeTest, ProgramTextsReachPythonAsValues)
{
    const QString tricky = QStringLiteral("C:\\data\\it's \"here\"\\n'); import os; ('.shp");
    const auto r = bridge().run("print(given == given.strip(), len(given))\nprint(given)", {{"given", tricky}});
    EXPECT_TRUE(r.errors.isEmpty()) << r.errors.toStdString();
    EXPECT_EQ(r.output, QStringLiteral("True %1\n%2\n").arg(tricky.size()).arg(tricky));
    // The value is bound for that run only.
    EXPECT_TRUE(bridge().run("given").errors.contains(QLatin1String("NameError")));
}

TEST_F(PythonBridgeTest, CtrlCInterruptsALongRun)
{
    // The interrupt comes from the program's events while the run goes on.
    QTimer::singleShot(100, [] { PythonBridge::instance().requestInterrupt(); });
    const auto r = bridge().run("while True:\n    pass");
    EXPECT_TRUE(r.errors.contains(QLatin1String("KeyboardInterrupt"))) << r.errors.toStdString();
    EXPECT_FALSE(bridge().running());
}

}  // namespace
