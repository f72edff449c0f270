// The Python console pane of the running program, driven by keys as the user
// drives it, with the real interpreter.
#include <gtest/gtest.h>

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QProcess>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include "automation/python/CHintDialog.h"
#include "automation/python/CPythonWindow.h"
#include "automation/python/ConsoleText.h"
#include "automation/python/PythonBridge.h"
#include "automation/python/PythonConsolePane.h"
#include "engine/control/IMapCtrl.h"
#include "panes/TreeFunctions.h"
#include "tests/panes/MapContentsFixture.h"

using kv::automation::python::PythonBridge;

namespace {

// Key presses sent to the console widget reach the embedded interpreter through the pane, and the
// checks read back the console's text and colours, the map's layers and extent, and names held by
// the interpreter. Code given straight to PythonBridge::run prepares or inspects that state
// without going through the console. The bridge is one instance shared by the process, so SetUp
// puts the busy flag and the addOutputsToMap switch back to known values before each test. Most
// tests call ClearConsole first, so that the text they compare starts at a bare prompt.
class PythonConsoleTest : public MapContentsTest {
protected:
    // The base class comes first because the program that the pane and dock are looked up in
    // belongs to it. ASSERT_TRUE leaves SetUp before a null pointer can be used.
    void SetUp() override
    {
        MapContentsTest::SetUp();
        pane = PythonConsolePane();
        ASSERT_TRUE(pane);
        dock = program.frame->dockPane(kv::ids::ID_PANE_PYTHON_CONSOLE);
        ASSERT_TRUE(dock);
        dock->show();
        QCoreApplication::processEvents();
        console = pane->console();
        ASSERT_TRUE(console);
        // -1 lets code run and 0 means busy. Setting it here keeps a test that stopped while the
        // flag was 0 from blocking the runs of the next one.
        PythonBridge::instance().setSharedValue(kv::automation::python::kBusyFlagName, kv::com::Variant(short(-1)));
        // With the switch off, a path that a test prints does not become a layer by accident.
        PythonBridge::instance().run("import kvpy\nkvpy.env.addOutputsToMap = False");
    }
    // Each character is a press and a release through the widget's own key handling, so
    // completion, automatic brackets and colouring act as they do for a user.
    void type(const QString& text) { QTest::keyClicks(console, text); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(console, k, m); }
    // Types a line and runs it; the console's text afterwards.
    QString enter(const QString& line)
    {
        type(line);
        // The run happens inside this key click, so the text read next already holds the output
        // and the new prompt.
        key(Qt::Key_Return);
        return text();
    }
    QString text() const { return console->toPlainText(); }
    // The colour of the character at a text index.
    QColor colourAt(int index) const
    {
        QTextCursor c(console->document());
        // QTextCursor::charFormat describes the character before the cursor, so the cursor goes
        // one past the index.
        c.setPosition(index + 1);
        return c.charFormat().foreground().color();
    }
    // The Windows colour order keeps red in the lowest byte: 0x0000FF becomes QColor(255, 0, 0),
    // and 0xFF0000 becomes blue.
    static QColor windows(unsigned bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

    // These pointers are looked up anew in SetUp and are not deleted by the fixture.
    CPythonWindow* pane = nullptr;
    QDockWidget* dock = nullptr;
    QTextEdit* console = nullptr;
};

TEST_F(PythonConsoleTest, EnterRunsTheLineAndShowsItsResult)
{
    pane->ClearConsole();
    EXPECT_EQ(enter(QStringLiteral("x = 1")), QStringLiteral(">>> x = 1\n>>> "));
    const QString shown = enter(QStringLiteral("len([1, 2])"));
    EXPECT_TRUE(shown.endsWith(QStringLiteral(">>> len([1, 2])\n2\n>>> "))) << shown.toStdString();
    // The typed line holds a 2 as well, inside "[1, 2]". Searching from the end finds the printed
    // result.
    EXPECT_EQ(colourAt(int(shown.lastIndexOf(QLatin1Char('2')))), windows(CPythonWindow::kOutputColour));
    // The temporary result name is gone again.
    EXPECT_TRUE(PythonBridge::instance().run("preTranslateMsg").errors.contains(QLatin1String("NameError")));
    // An error shows in red and the next prompt follows.
    const QString failed = enter(QStringLiteral("1/0"));
    EXPECT_TRUE(failed.contains(QLatin1String("ZeroDivisionError"))) << failed.toStdString();
    EXPECT_EQ(colourAt(int(failed.indexOf(QLatin1String("ZeroDivisionError")))), windows(CPythonWindow::kErrorColour));
    EXPECT_TRUE(failed.endsWith(QLatin1String("\n>>> ")));
}

// A call inside a statement must not trigger the wrap for lone calls: assigning "raise
// ValueError(...)" to a name is not valid Python and would end in a SyntaxError instead of the
// error the user asked for.
TEST_F(PythonConsoleTest, AStatementWithACallRunsAsTyped)
{
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"raise ValueError('as typed')", "ValueError: as typed"},
        {"assert len([]), 'an empty list'", "AssertionError: an empty list"},
    };
    for (const auto& c : cases) {
        pane->ClearConsole();
        const QString shown = enter(QString::fromLatin1(c.line));
        EXPECT_TRUE(shown.contains(QLatin1String(c.error))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QLatin1String("SyntaxError"))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QLatin1String("\n>>> ")));
    }
    // An expression still shows its value.
    pane->ClearConsole();
    EXPECT_TRUE(enter(QStringLiteral("max(3, 4)")).endsWith(QStringLiteral("\n4\n>>> ")));
}

TEST_F(PythonConsoleTest, ShiftEnterContinuesTheBlockAndBackspaceJoinsLines)
{
    pane->ClearConsole();
    type(QStringLiteral("for i in range(2):"));
    key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(text(), QStringLiteral(">>> for i in range(2):\n... "));
    // Backspace right after "... " takes the line back to the one above.
    key(Qt::Key_Backspace);
    EXPECT_EQ(text(), QStringLiteral(">>> for i in range(2):"));
    // Ctrl+Enter continues the block just as Shift+Enter does. The plain Enter further down runs
    // both lines together, and i * 10 for 0 and 1 prints 0 and 10.
    key(Qt::Key_Return, Qt::ControlModifier);
    type(QStringLiteral("    print(i * 10)"));
    key(Qt::Key_Return);
    EXPECT_TRUE(text().endsWith(QStringLiteral("...     print(i * 10)\n0\n10\n>>> "))) << text().toStdString();
    // Backspace right after ">>> " is refused.
    key(Qt::Key_Backspace);
    EXPECT_TRUE(text().endsWith(QLatin1String(">>> ")));
}

TEST_F(PythonConsoleTest, KeysInEarlierTextAreDroppedAndArrowsStillMove)
{
    pane->ClearConsole();
    enter(QStringLiteral("print('done')"));
    const QString before = text();
    QTextCursor c = console->textCursor();
    // Position 2 lies inside the first prompt, so both typing and Delete are refused there, while
    // Right still moves the caret on to 3.
    c.setPosition(2);
    console->setTextCursor(c);
    type(QStringLiteral("zz"));
    key(Qt::Key_Delete);
    EXPECT_EQ(text(), before);
    key(Qt::Key_Right);
    EXPECT_EQ(console->textCursor().position(), 3);
    // Back at the end, Up brings the last block again.
    console->moveCursor(QTextCursor::End);
    key(Qt::Key_Up);
    EXPECT_TRUE(text().endsWith(QLatin1String(">>> print('done')"))) << text().toStdString();
}

TEST_F(PythonConsoleTest, RunPythonCodeHonoursTheBusyFlagAndEchoes)
{
    // It starts as true so that the false expected below must have been written by the call.
    bool failed = true;
    EXPECT_EQ(pane->RunPythonCode(QStringLiteral("z = 5"), false, &failed), QString());
    EXPECT_FALSE(failed);
    // The same kind of silent assignment counts as a failure here: RunPythonCaptured reports a run
    // without output as "Unknown error.", where RunPythonCode returns empty text and no failure.
    EXPECT_EQ(pane->RunPythonCaptured(QStringLiteral("z = 6"), &failed), QStringLiteral("Unknown error."));
    EXPECT_TRUE(failed);

    // Busy: nothing runs and the console stays as it was.
    pane->ClearConsole();
    PythonBridge::instance().run("import kvpyd\nkvpyd.setSharedValue('wxpython safe state', 0)");
    // A call turned away by the flag returns empty text with failed set to false, the same answer
    // as a run that printed nothing.
    EXPECT_EQ(pane->RunPythonCode(QStringLiteral("print('ran'); z = 7"), true, &failed), QString());
    EXPECT_FALSE(failed);
    EXPECT_EQ(text(), QStringLiteral(">>> "));
    // PythonBridge::run does not consult the flag, so z can be read while it says busy. The 6
    // comes from the captured run above and shows that "z = 7" was not executed.
    EXPECT_EQ(PythonBridge::instance().run("print(z)").output, QStringLiteral("6\n"));
    // The flag has to be free again, or the next RunPythonCode would be turned away too.
    PythonBridge::instance().setSharedValue(kv::automation::python::kBusyFlagName, kv::com::Variant(short(-1)));

    // While a run goes on the flag says busy.
    EXPECT_EQ(pane->RunPythonCode(QStringLiteral("import kvpyd\nprint(kvpyd.sharedValue('wxpython safe state'))"), false, &failed),
              QStringLiteral("0"));
    EXPECT_EQ(PythonBridge::instance().sharedValue(kv::automation::python::kBusyFlagName).toInt32(), -1);

    // An error with echo: a line break, the error in red, a new prompt.
    EXPECT_EQ(pane->RunPythonCode(QStringLiteral("raise KeyError('k')"), true, &failed), QString());
    EXPECT_TRUE(failed);
    EXPECT_TRUE(text().startsWith(QLatin1String(">>> \nTraceback"))) << text().toStdString();
    EXPECT_TRUE(text().endsWith(QLatin1String("KeyError: 'k'\n>>> "))) << text().toStdString();
}

TEST_F(PythonConsoleTest, PrintedOutputsJoinTheMapOnlyWhenAskedAndWithACall)
{
    const QString path = QString::fromStdString(kv::test::samplePath("world.shp"));
    const int before = layers->count();
    bool failed = false;
    // "value" is bound for this run only, so the script copies it to a name that later runs can
    // use. Passing the path as a value also avoids quoting it inside the code.
    PythonBridge::instance().run("given_path = value", {{"value", path}});
    pane->RunPythonCode(QStringLiteral("print(given_path)"), true, &failed);
    EXPECT_EQ(layers->count(), before);
    PythonBridge::instance().run("kvpy.env.addOutputsToMap = True");
    pane->RunPythonCode(QStringLiteral("print(given_path)"), true, &failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(layers->count(), before + 1);
    PythonBridge::instance().run("kvpy.env.addOutputsToMap = False");
    // Turning the switch off again stops further additions but leaves the layer already added, so
    // the count stays at before + 1.
    pane->RunPythonCode(QStringLiteral("print(given_path)"), true, &failed);
    EXPECT_EQ(layers->count(), before + 1);
    // A line whose result is a kvpy.Result adds its outputs.
    PythonBridge::instance().run("kvpy.env.addOutputsToMap = True\nother_path = value",
                                 {{"value", QString::fromStdString(kv::test::samplePath("rivers.geojson"))}});
    // The line is typed without its closing parenthesis, because the one that came with "("
    // completes the call.
    enter(QStringLiteral("kvpy.Result(other_path"));
    EXPECT_EQ(layers->count(), before + 2);
}

TEST_F(PythonConsoleTest, CompletionListsNamesSizedToThemAndFollowsThePrefix)
{
    pane->ClearConsole();
    type(QStringLiteral("kvpy."));
    CHintDialog* popup = pane->completionPopup();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(popup->isVisible());
    QListWidget* list = popup->list();
    QStringList names;
    for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
    for (const char* expected : {"app", "view", "env", "Result", "AutomationError"})
        EXPECT_TRUE(names.contains(QLatin1String(expected))) << expected;
    // Names with a leading underscore, which dir() would also list, are left out.
    for (const QString& n : names) EXPECT_FALSE(n.startsWith(QLatin1Char('_'))) << n.toStdString();
    const int rows = list->count();
    const int itemHeight = list->sizeHintForRow(0);
    EXPECT_EQ(popup->width(), 200);
    // Half a row is added to the visible ones, and beyond ten rows the height stays at 10.5. With
    // rows 16 pixels high, 5 entries give 88 pixels and 12 entries give 168.
    EXPECT_EQ(popup->height(), int((rows > 10 ? 10.5 : rows + 0.5) * itemHeight));
    // Typing selects the first entry with that beginning; Tab puts it in the line.
    type(QStringLiteral("vi"));
    // The popup stays open while the prefix is typed, and the selection moves to the match without
    // the list being opened again.
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("view"));
    key(Qt::Key_Tab);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(text().endsWith(QLatin1String(">>> kvpy.view"))) << text().toStdString();
}

TEST_F(PythonConsoleTest, AClosingParenthesisTypedOverTheAutomaticOneClosesTheCallOnce)
{
    pane->ClearConsole();
    // After a completion "(" brings its ")"; the ")" the user types anyway
    // steps over it, also after arguments were typed in between.
    const QString shown = enter(QStringLiteral("kvpy.Result('a', 'b')"));
    EXPECT_TRUE(shown.startsWith(QLatin1String(">>> kvpy.Result('a', 'b')\n<Result 'a', 'b'>\n>>> "))) << shown.toStdString();
    // A ")" typed elsewhere is an ordinary character.
    pane->ClearConsole();
    // The line runs as typed: len of the pair is 2, and the Result shows it as the text '2'.
    const QString nested = enter(QStringLiteral("kvpy.Result(len((1, 2)))"));
    EXPECT_TRUE(nested.startsWith(QLatin1String(">>> kvpy.Result(len((1, 2)))\n<Result '2'>\n>>> "))) << nested.toStdString();
}

TEST_F(PythonConsoleTest, NestedCallsAfterCompletionsRunAsTypedKeyByKey)
{
    // Each "(" after a completion brings a ")"; typed key by key, every ")"
    // the user types (one inside a string too) must leave the line as typed.
    const struct {
        // The rows use the raw string delimiter py because their text contains )", which would end
        // a raw string without a delimiter.
        const char* line;
        // In the first row the inner Result prints as <Result ')'>. That text holds single quotes,
        // so Python shows it in double quotes inside the outer one.
        const char* output;
    } cases[] = {
        {R"py(kvpy.Result(kvpy.Result(")")))py", R"py(<Result "<Result ')'>">)py"},
        {R"py(e = kvpy.env; print(kvpy.Result(str((1, ")")))))py", R"py(<Result "(1, ')')">)py"},
        {R"py(print(kvpy.Result(len(("a)", (2, 3)))), ")"))py", R"py(<Result '2'> ))py"},
    };
    for (const auto& c : cases) {
        pane->ClearConsole();
        const QString line = QString::fromUtf8(c.line);
        type(line);  // one key press and release per character
        // Comparing the line before Enter catches a bracket too many or too few in the text
        // itself, rather than through whatever Python makes of it.
        EXPECT_EQ(text().toStdString(), ">>> " + line.toStdString());
        key(Qt::Key_Return);
        const QString shown = text();
        EXPECT_FALSE(shown.contains(QLatin1String("Error"))) << shown.toStdString();
        EXPECT_EQ(shown.toStdString(), QStringLiteral(">>> %1\n%2\n>>> ").arg(line, QString::fromUtf8(c.output)).toStdString());
    }
}

TEST_F(PythonConsoleTest, ALongListIsTenAndAHalfHighAndPagesByTen)
{
    // Two digits in each name, a00 to a11, make alphabetical order the same as numerical order, so
    // a row's number is also the number in its name.
    PythonBridge::instance().run("class Many: pass\nmany = Many()\nfor i in range(12): setattr(many, 'a%02d' % i, i)");
    pane->ClearConsole();
    type(QStringLiteral("many."));
    CHintDialog* popup = pane->completionPopup();
    ASSERT_TRUE(popup && popup->isVisible());
    QListWidget* list = popup->list();
    ASSERT_EQ(list->count(), 12);
    EXPECT_EQ(popup->height(), int(10.5 * list->sizeHintForRow(0)));
    list->setCurrentRow(4);
    key(Qt::Key_PageDown);
    // Ten rows on from row 4 would be 14, which is past the end, so the selection stops at the
    // last row, 11. PageUp then goes from 11 back to 1.
    EXPECT_EQ(list->currentRow(), 11);
    // The moved selection shows in the line at once.
    EXPECT_TRUE(text().endsWith(QLatin1String("many.a11"))) << text().toStdString();
    key(Qt::Key_PageUp);
    EXPECT_EQ(list->currentRow(), 1);
    // A name Python does not know opens no list.
    key(Qt::Key_Escape);
    pane->ClearConsole();
    type(QStringLiteral("nosuchname."));
    // Both no popup at all and a hidden one left from an earlier completion count as no list.
    EXPECT_TRUE(!pane->completionPopup() || !pane->completionPopup()->isVisible());
}

TEST_F(PythonConsoleTest, ALayerReferenceRunsWithItsPathAsAValue)
{
    // A data source whose path holds a quote and a backslash.
    QDir scratch(QString::fromStdString(kv::test::scratchDir()));
    // Where "/" separates folders, the backslash is an ordinary character, so this makes one
    // folder whose name contains it.
    ASSERT_TRUE(scratch.mkpath(QStringLiteral("it's\\here")));
    const QString path = scratch.filePath(QStringLiteral("it's\\here/sq\"uare.geojson"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"n":1},)"
            R"("geometry":{"type":"Point","coordinates":[1,2]}}]})");
    f.close();
    QString reason;
    ASSERT_TRUE(program.view->AddDataFileToMap(nullptr, path, false, &reason)) << reason.toStdString();

    pane->ClearConsole();
    type(QStringLiteral("p = Kestrava."));
    CHintDialog* popup = pane->completionPopup();
    ASSERT_TRUE(popup && popup->isVisible());
    // Typing the dot after Kestrava filled the references from the map, which holds just the one
    // layer added above.
    ASSERT_EQ(pane->layerReferences().size(), 1);
    const QString key0 = pane->layerReferences().firstKey();
    EXPECT_TRUE(key0.startsWith(QLatin1String("TOC_Layers_'")));
    // With the list open, Return accepts the entry and does not run the line. The second Return,
    // with the list closed, runs it.
    key(Qt::Key_Return);
    EXPECT_TRUE(text().endsWith(QStringLiteral("p = Kestrava.") + key0)) << text().toStdString();
    key(Qt::Key_Return);
    // p holds the path character for character, quotes and backslash included, which it would not
    // if the path had been pasted into the code as a literal.
    EXPECT_EQ(PythonBridge::instance().run("print(p)").output, path + QLatin1Char('\n'));
}

TEST_F(PythonConsoleTest, KeywordsAndBuiltinNamesAreColoured)
{
    pane->ClearConsole();
    type(QStringLiteral("import os; len"));
    // The space ends the word len before the colours are read. os is neither a keyword nor a
    // builtin name and stays black.
    key(Qt::Key_Space);
    const QString t = text();
    EXPECT_EQ(colourAt(int(t.indexOf(QLatin1String("import")))), windows(CPythonWindow::kKeywordColour));
    EXPECT_EQ(colourAt(int(t.indexOf(QLatin1String("len")))), windows(CPythonWindow::kBuiltinColour));
    EXPECT_EQ(colourAt(int(t.indexOf(QLatin1String("os")))), QColor(Qt::black));
    EXPECT_EQ(colourAt(int(t.indexOf(QLatin1String(">>>")))), windows(CPythonWindow::kPromptColour));
}

TEST_F(PythonConsoleTest, TheConsoleListsTheLayersAndZoomsTheMap)
{
    add("world.shp");
    program.view->mapControl()->setExtent({-40, -20, 40, 20});
    QCoreApplication::processEvents();
    pane->ClearConsole();
    const QString listed = enter(QStringLiteral("print([l.Name for l in kvpy.view.Layers])"));
    EXPECT_TRUE(listed.contains(QLatin1String("['world']"))) << listed.toStdString();
    // The extent is read back instead of reusing the numbers set above, so the check holds
    // whatever extent the control settled on. Zoom(4) then divides both width and height by 4.
    const WKSEnvelope before = program.view->mapControl()->extent();
    // After a completion, "(" brings its ")" and the caret stays between them.
    enter(QStringLiteral("kvpy.view.Zoom(4"));
    const WKSEnvelope e = program.view->mapControl()->extent();
    EXPECT_NEAR(e.maxx - e.minx, (before.maxx - before.minx) / 4, 1e-6);
    EXPECT_NEAR(e.maxy - e.miny, (before.maxy - before.miny) / 4, 1e-6);
}

TEST_F(PythonConsoleTest, AScaleSetFromPythonIsDrawnAtOnce)
{
    add("world.shp");
    IMapCtrl* control = program.view->mapControl().get();
    control->setExtent({-40, -20, 40, 20});
    // The picture is finished before it is copied, so a later difference comes from the new scale
    // and not from a drawing still under way.
    control->drawNow();
    const QImage before = control->picture().copy();
    const double ratio = control->display()->transformation()->scaleRatio();
    pane->ClearConsole();
    const QString shown = enter(QStringLiteral("kvpy.app.MapView.MapScale = kvpy.app.MapView.MapScale * 4"));
    EXPECT_FALSE(shown.contains(QLatin1String("Error"))) << shown.toStdString();
    EXPECT_DOUBLE_EQ(control->display()->transformation()->scaleRatio(), ratio * 4);
    // The view draws the new scale by itself, nothing else asking it to.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !control->isDrawing() && control->picture() != before; }, 5000));
    const QImage redrawn = control->picture().copy();
    control->drawNow();
    // A full draw on demand has to give the same picture. This rules out that the view had stopped
    // at a partial or merely stretched one.
    EXPECT_EQ(redrawn, control->picture());
}

TEST_F(PythonConsoleTest, PythonNamesTheLayersAsTheMapContentsDo)
{
    // A geodatabase with a feature dataset, made by another program.
    const QString gdb = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/holdout.gdb");
    QProcess ogr;
    ogr.start(QStringLiteral("ogr2ogr"), {QStringLiteral("-f"), QStringLiteral("OpenFileGDB"), gdb,
                                          QString::fromStdString(kv::test::samplePath("nc.shp")), QStringLiteral("-nln"),
                                          QStringLiteral("us_states"), QStringLiteral("-lco"),
                                          QStringLiteral("FEATURE_DATASET=usa")});
    // This needs ogr2ogr on the path. If the program cannot be started, waitForFinished returns
    // false and the test stops here.
    ASSERT_TRUE(ogr.waitForFinished(60000));
    ASSERT_EQ(ogr.exitCode(), 0) << ogr.readAllStandardError().toStdString();
    QString reason;
    ASSERT_TRUE(program.view->AddDataFileToMap(nullptr, gdb, false, &reason)) << reason.toStdString();
    settle();
    // What the contents pane shows, in its order.
    QStringList shown;
    // Items whose object is not a map layer are skipped, so the list holds the database, its
    // dataset and the layer, in tree order.
    kv::panes::ForEachTreeItem(tree, nullptr, [&](QTreeWidgetItem* item) {
        if (kv::com::query<IMapLayer>(kv::panes::GetItemObject(item).get()))
            shown << QString::fromStdString(kv::panes::EntryLabel(kv::panes::GetItemObject(item).get()));
    });
    EXPECT_EQ(shown.join(QLatin1Char('|')).toStdString(), "holdout.gdb|usa|us_states");
    // Layers gives containers and the layers inside them as one flat list, which is why its names
    // can be compared directly with the walk over the tree.
    const auto listed = PythonBridge::instance().run("print('|'.join(l.Name for l in kvpy.view.Layers))");
    EXPECT_EQ(listed.output.trimmed().toStdString(), shown.join(QLatin1Char('|')).toStdString()) << listed.errors.toStdString();
    // The shown name selects, and completion offers it.
    const auto selected = PythonBridge::instance().run("print(kvpy.view.Select('us_states', \"NAME = 'Ashe'\"))");
    EXPECT_EQ(selected.output.trimmed().toStdString(), "1") << selected.errors.toStdString();
    pane->ClearConsole();
    type(QStringLiteral("Kestrava."));
    EXPECT_TRUE(pane->layerReferences().contains(QStringLiteral("TOC_Layers_'us_states'")))
        << pane->layerReferences().keys().join(QLatin1Char(' ')).toStdString();
}

TEST_F(PythonConsoleTest, AConsoleStartsWithTheProgramsModuleImported)
{
    // SetUp has already imported kvpy into the shared interpreter. Without removing the name, the
    // check at the end would pass whatever the new window did.
    PythonBridge::instance().deleteName(QStringLiteral("kvpy"));
    ASSERT_TRUE(PythonBridge::instance().run("kvpy").errors.contains(QLatin1String("NameError")));
    CPythonWindow fresh(program.frame);
    // The window is built by hand here, so OnCreate is called directly. It returns 0 on success,
    // and kvpy has to be imported by the time it returns.
    ASSERT_EQ(fresh.OnCreate(), 0);
    const auto run = PythonBridge::instance().run("print(kvpy.app is not None)");
    EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
    EXPECT_EQ(run.output.trimmed(), QStringLiteral("True"));
}

TEST_F(PythonConsoleTest, CtrlCInterruptsTheRunningLine)
{
    pane->ClearConsole();
    // The timer is armed before the line is entered, because enter() does not return until the
    // endless loop ends. It can fire only because the program's events are still handled during
    // the run.
    QTimer::singleShot(150, console, [this] { QTest::keyClick(console, Qt::Key_C, Qt::ControlModifier); });
    const QString shown = enter(QStringLiteral("while True: pass"));
    EXPECT_TRUE(shown.contains(QLatin1String("KeyboardInterrupt"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QLatin1String(">>> ")));
    // Keys typed during the run were not taken in.
    EXPECT_FALSE(PythonBridge::instance().running());
}

TEST_F(PythonConsoleTest, PythonEditorCommandShowsAndHidesThePane)
{
    // SetUp showed the dock, so it is hidden first. The command toggles: the first trigger has to
    // show the pane and the second has to hide it, with the check mark following.
    dock->hide();
    QCoreApplication::processEvents();
    EXPECT_TRUE(program.enabled(kv::ids::ID_TOOLS_PYTHON_EDITOR));
    program.frame->router()->action(kv::ids::ID_TOOLS_PYTHON_EDITOR)->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dock->isVisible());
    EXPECT_TRUE(program.checked(kv::ids::ID_TOOLS_PYTHON_EDITOR));
    program.frame->router()->action(kv::ids::ID_TOOLS_PYTHON_EDITOR)->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(dock->isVisible());
}

}  // namespace
