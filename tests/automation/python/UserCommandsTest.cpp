// User commands written in Python, in the running program: their script
// files, their trip through a saved document, the trust a document's Python
// needs before it runs, a combo box's text reaching Python as a value, a
// user tool hearing the map view's mouse and keys, and Edit Source starting
// the user's editor.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolBar>
#include <csignal>

#include "app/AppStrings.h"
#include "app/CKvDToolBar.h"
#include "app/COptionSheet.h"
#include "app/OptionPages.h"
#include "app/PlaceholderViews.h"
#include <QPrinter>

#include "app/PrinterDefaults.h"
#include "app/IUserScripts.h"
#include "app/UserCommands.h"
#include "app/UserControls.h"
#include "automation/python/CPythonWindow.h"
#include "automation/python/PythonBridge.h"
#include "automation/python/PythonConsolePane.h"
#include "automation/python/ScriptEditor.h"
#include "automation/python/ScriptTrust.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/control/IMapCtrl.h"
#include "engine/display/IDisplayTransformation.h"
#include "platform/framework/ControlId.h"
#include "platform/registry/Profile.h"
#include "tests/panes/MapContentsFixture.h"

using kv::automation::python::PythonBridge;
using kv::framework::ScopedResponders;
using kv::framework::UiSeam;

namespace {

QString scratch(const QString& name) { return QDir(QString::fromStdString(kv::test::scratchDir())).filePath(name); }

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool writeAll(const QString& path, const QString& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0;
}

// The start of a combo box class that takes the box's state as it is, up to
// the body of its onEditChange.
const QString kComboClassHead = QStringLiteral(
    "class ComboBox(object):\n"
    "    def __init__(self):\n"
    "        self.items = []\n"
    "        self.editable = True\n"
    "        self.enabled = True\n"
    "    def onEditChange(self, text):\n");

// An editor program (a shell script named name beside args) that writes the
// count of its arguments and its first one into args, which is removed until
// it runs; empty when it could not be made.
QString recordingEditor(const QString& args, const QString& name)
{
    const QString folder = QFileInfo(args).path();
    QDir().mkpath(folder);
    QFile::remove(args);
    const QString editor = QDir(folder).filePath(name);
    const QString tmp = QFileInfo(args).fileName() + QStringLiteral(".tmp");
    if (!writeAll(editor, QStringLiteral("#!/bin/sh\ncd \"$(dirname \"$0\")\"\nprintf '%s\\n' \"$#\" \"$1\" > '%1'\n"
                                         "mv '%1' '%2'\n")
                              .arg(tmp, QFileInfo(args).fileName())))
        return {};
    QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return editor;
}

// An editor program that stays open like a real one: each start appends a
// line "<its process id> <the script's path>" to log, then it waits until
// killed.
QString stayingEditor(const QString& log)
{
    const QString editor = QDir(QFileInfo(log).path()).filePath(QStringLiteral("staying.sh"));
    QDir().mkpath(QFileInfo(log).path());
    QFile::remove(log);
    if (!writeAll(editor, QStringLiteral("#!/bin/sh\nprintf '%s %s\\n' \"$$\" \"$1\" >> '%1'\nexec sleep 60\n").arg(log)))
        return {};
    QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return editor;
}

QStringList linesOf(const QString& path) { return readAll(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

class UserCommandsTest : public MapContentsTest {
protected:
    void SetUp() override
    {
        MapContentsTest::SetUp();
        ASSERT_TRUE(PythonConsolePane());
        ASSERT_TRUE(PythonBridge::instance().interpreterStarted());
        PythonBridge::instance().setSharedValue(kv::automation::python::kBusyFlagName, kv::com::Variant(short(-1)));
        kv::registry::WriteProfileString(QString::fromLatin1(kScriptTrustSection), QString(), QString());
        RemoveUserCommands();
        mapViewSettings().currentToolId = 0;
    }
    void TearDown() override
    {
        RemoveUserCommands();
        mapViewSettings().currentToolId = 0;
        MapContentsTest::TearDown();
    }
    void trigger(int id)
    {
        QAction* action = program.frame->router()->action(id);
        program.frame->router()->updateAction(action);
        action->trigger();
    }
    // What Python prints for an expression of the main module.
    QString python(const QString& expression)
    {
        return PythonBridge::instance().run(QStringLiteral("print(%1)").arg(expression)).output.trimmed();
    }
    // Saves the document and opens it again: its commands come from the file.
    void saveAndReopen(const QString& path)
    {
        ASSERT_TRUE(program.doc->OnSaveDocument(path));
        ASSERT_TRUE(program.app->OnFileNew());
        ASSERT_TRUE(UserCommandList().empty());
        ASSERT_TRUE(program.app->OpenDocumentFile(path));
    }
    QToolBar* bar() const { return program.frame->builtInToolBars().front(); }
    // A user combo or edit box of the command on the first toolbar.
    template <class Box = QComboBox>
    Box* addBox(int id)
    {
        const UserControlKind kind = std::is_same_v<Box, QComboBox> ? UserControlKind::Combo : UserControlKind::Edit;
        QAction* action = MakeUserControl(kind, id, QStringLiteral("box"), *program.frame->router());
        bar()->addAction(action);
        return qobject_cast<Box*>(bar()->widgetForAction(action));
    }
    QComboBox* addCombo(int id) { return addBox<QComboBox>(id); }
    // Makes the folder anew, empty, and the working folder; the one before comes back.
    static QString enterEmptyFolder(const QString& folder)
    {
        QDir(folder).removeRecursively();
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString before = QDir::currentPath();
        QDir::setCurrent(folder);
        return before;
    }
    // The user combo box 10101 on the first toolbar, its class kComboClassHead
    // followed by body; null when it could not be made.
    QComboBox* comboOf(const QString& body)
    {
        auto made = std::make_shared<CKvCustCombo>(10101);
        made->m_source = kComboClassHead + body;
        UserCommandList() = {made};
        QComboBox* combo = addCombo(10101);
        return combo && combo->lineEdit() ? combo : nullptr;
    }
    // The focus reaching or leaving a widget, as the window system tells it.
    static void focus(QWidget* w, bool in, Qt::FocusReason reason = Qt::TabFocusReason)
    {
        QFocusEvent event(in ? QEvent::FocusIn : QEvent::FocusOut, reason);
        QCoreApplication::sendEvent(w, &event);
    }
};

TEST_F(UserCommandsTest, ScriptFilesArePrivateAndTheEditedSourceTravelsWithTheDocument)
{
    auto button = std::make_shared<CKvCustButton>(10100);
    EXPECT_EQ(button->m_source, UserCommandTemplate(QStringLiteral("Button"), kUserButtonTemplate).trimmed());
    EXPECT_EQ(button->m_className, QStringLiteral("Button"));
    auto combo = std::make_shared<CKvCustCombo>(10101);
    combo->m_className = QStringLiteral("Picker");
    ASSERT_TRUE(button->WriteScriptFile());
    ASSERT_TRUE(combo->WriteScriptFile());
    // In a folder of this user alone, under names nobody can foresee.
    const QFileInfo folder(UserScriptFolder());
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    for (const auto& [path, stem] : {std::pair{button->m_scriptPath, "Button"}, std::pair{combo->m_scriptPath, "Picker"}}) {
        EXPECT_EQ(QFileInfo(path).absolutePath(), folder.absoluteFilePath());
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QLatin1String(stem))) << path.toStdString();
        EXPECT_TRUE(path.endsWith(QLatin1String(".py")));
    }
    EXPECT_EQ(readAll(button->m_scriptPath), button->m_source);
    // The user's editor changes the script; saving keeps the change.
    const QString edited = QStringLiteral("class Button(object):\n    def onClick(self):\n        print('edited é')\n");
    ASSERT_TRUE(writeAll(button->m_scriptPath, edited));
    const QString oldScript = button->m_scriptPath;
    // A script file that went away meanwhile keeps the source held: nothing is lost.
    ASSERT_TRUE(QFile::remove(combo->m_scriptPath));
    UserCommandList() = {button, combo};
    button.reset();
    combo.reset();
    saveAndReopen(scratch(QStringLiteral("usercommands.kvd")));
    EXPECT_FALSE(QFile::exists(oldScript));
    ASSERT_EQ(UserCommandList().size(), 2u);
    auto* read = dynamic_cast<CKvCustButton*>(UserCommandList()[0].get());
    auto* readCombo = dynamic_cast<CKvCustCombo*>(UserCommandList()[1].get());
    ASSERT_TRUE(read && readCombo);
    EXPECT_EQ(read->m_source, edited);
    EXPECT_EQ(readCombo->m_className, QStringLiteral("Picker"));
    EXPECT_EQ(readCombo->m_source, UserCommandTemplate(QStringLiteral("ComboBox"), kUserComboTemplate));
    EXPECT_TRUE(read->m_fromDocument);
}

TEST_F(UserCommandsTest, DocumentPythonRunsOnlyOnceTrustedAndAChangedScriptAsksAgain)
{
    const QString marker = scratch(QStringLiteral("clicked.txt"));
    QFile::remove(marker);
    auto button = std::make_shared<CKvCustButton>(10100);
    button->m_source = QStringLiteral("class Button(object):\n    def onClick(self):\n        open(%1, 'a').write('x')\n")
                           .arg(QStringLiteral("'%1'").arg(marker));
    UserCommandList() = {button};
    button.reset();
    // Made here, the user's own button runs without a question.
    ScopedResponders scope;
    int asked = 0;
    int answer = kv::framework::IDCANCEL;
    QString shownCode;
    UiSeam::setDialogResponder([&](QDialog& d) {
        if (d.objectName() != QLatin1String("ScriptTrustDialog")) return int(kv::framework::IDCANCEL);
        ++asked;
        if (auto* code = d.findChild<QPlainTextEdit*>()) shownCode = code->toPlainText();
        return answer;
    });
    trigger(10100);
    EXPECT_EQ(readAll(marker), QStringLiteral("x"));
    EXPECT_EQ(asked, 0);

    const QString path = scratch(QStringLiteral("trust.kvd"));
    saveAndReopen(path);
    QFile::remove(marker);
    // Refused: nothing runs, and a later click asks again.
    trigger(10100);
    trigger(10100);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_TRUE(shownCode.contains(QLatin1String("def onClick"))) << shownCode.toStdString();
    // Trusted: it runs, and goes on running without a question, also after
    // the document was opened again.
    answer = kv::framework::IDOK;
    trigger(10100);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(readAll(marker), QStringLiteral("x"));
    trigger(10100);
    ASSERT_TRUE(program.app->OpenDocumentFile(path));
    trigger(10100);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(readAll(marker), QStringLiteral("xxx"));
    // The script changed (in the editor): it asks again before it runs.
    CKvCustBase* command = FindUserCommand(10100);
    ASSERT_TRUE(command && command->WriteScriptFile());
    ASSERT_TRUE(writeAll(command->m_scriptPath, command->scriptText() + QStringLiteral("# changed\n")));
    answer = kv::framework::IDCANCEL;
    trigger(10100);
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(readAll(marker), QStringLiteral("xxx"));
}

TEST_F(UserCommandsTest, RefusedComboTypingAsksOnceAndTheQuestionShowsTheDocumentsNameAsItIs)
{
    ASSERT_TRUE(comboOf(QStringLiteral("        global typed_seen\n        typed_seen = text\n")));
    // A document named with markup, as a received file may be.
    const QString path = scratch(QStringLiteral("<b>bold<img src=x>.kvd"));
    saveAndReopen(path);
    QComboBox* combo = addCombo(10101);
    ASSERT_TRUE(combo && combo->lineEdit());
    ScopedResponders scope;
    int asked = 0;
    QString shownText;
    Qt::TextFormat shownFormat = Qt::AutoText;
    UiSeam::setDialogResponder([&](QDialog& d) {
        if (d.objectName() != QLatin1String("ScriptTrustDialog")) return int(kv::framework::IDCANCEL);
        ++asked;
        if (auto* text = d.findChild<QLabel*>(QStringLiteral("ScriptTrustText"))) {
            shownText = text->text();
            shownFormat = text->textFormat();
        }
        return int(kv::framework::IDCANCEL);
    });
    PythonBridge::instance().run(QStringLiteral("typed_seen = 'nothing'"));
    // Refused at the first key: the keys that follow run nothing and ask nothing.
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("abc"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(python(QStringLiteral("typed_seen")), QStringLiteral("nothing"));
    // Enter is the user asking: the question comes again.
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(python(QStringLiteral("typed_seen")), QStringLiteral("nothing"));
    EXPECT_EQ(shownFormat, Qt::PlainText);
    EXPECT_TRUE(shownText.contains(path)) << shownText.toStdString();
}

TEST_F(UserCommandsTest, TypedComboTextReachesPythonAsAValueAndRunsNothing)
{
    // Commands that ran would leave files in the working folder.
    const QString folder = scratch(QStringLiteral("attack"));
    const QString before = enterEmptyFolder(folder);
    auto made = std::make_shared<CKvCustCombo>(10101);
    made->m_source = kComboClassHead + QStringLiteral(
        "        global last_text\n"
        "        last_text = text\n"
        "        self.items = ['first', text]\n");
    UserCommandList() = {made};
    QComboBox* combo = addCombo(10101);
    ASSERT_TRUE(combo && combo->lineEdit());
    // Each would run a command at every keystroke if the text were put into
    // the code between quotes (and "touch pwned" once the text is whole).
    const QString attacks[] = {QStringLiteral("'); import os; os.system('touch pwned'); ('"),
                               QStringLiteral("\"); import os; os.system(\"touch pwned\"); (\""),
                               QStringLiteral("\\\"); __import__('os').system('touch pwned'); (\""),
                               QStringLiteral("'); import os; os.system('touch pwned') #")};
    for (const QString& attack : attacks) {
        combo->lineEdit()->clear();
        QTest::keyClicks(combo->lineEdit(), attack);
        EXPECT_TRUE(QDir(folder).isEmpty()) << QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join(' ').toStdString();
        EXPECT_EQ(python(QStringLiteral("last_text")), attack);
        // The items the class left are the combo box's items.
        EXPECT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->itemText(1), attack);
    }
    // A read-only box runs nothing when typed in.
    PythonBridge::instance().run(QStringLiteral("last_text = 'unchanged'"));
    combo->lineEdit()->setReadOnly(true);
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("x"));
    EXPECT_EQ(python(QStringLiteral("last_text")), QStringLiteral("unchanged"));
    QDir::setCurrent(before);
}

TEST_F(UserCommandsTest, WhileTheBusyFlagHoldsAnEventRunsNothingAndReadsBackNoState)
{
    auto made = std::make_shared<CKvCustCombo>(10101);
    made->m_source = kComboClassHead + QStringLiteral(
        "        global busy_seen\n"
        "        busy_seen = text\n"
        "        self.items = ['changed']\n");
    auto button = std::make_shared<CKvCustButton>(10102);
    button->m_source = QStringLiteral("class Button(object):\n    def onClick(self):\n        global busy_seen\n"
                                      "        busy_seen = 'clicked'\n");
    UserCommandList() = {made, button};
    QComboBox* combo = addCombo(10101);
    ASSERT_TRUE(combo && combo->lineEdit());
    PythonBridge::instance().run(QStringLiteral("busy_seen = 'nothing'"));
    CPythonWindow* pane = PythonConsolePane();
    pane->ClearConsole();
    // Another holder of the shared flag says busy: nothing of an event runs,
    // and the console stays as it was.
    PythonBridge::instance().run(QStringLiteral("import kvpyd\nkvpyd.setSharedValue('wxpython safe state', 0)"));
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("a"));
    trigger(10102);
    EXPECT_EQ(python(QStringLiteral("busy_seen")), QStringLiteral("nothing"));
    EXPECT_EQ(pane->console()->toPlainText(), QStringLiteral(">>> "));
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("item1"));
    UserScriptEvent click;
    click.call = QStringLiteral("onClick()");
    EXPECT_FALSE(userScripts().runUserScriptEvent(*button, click).ran);
    // A document's command asks no trust question while busy: its answer
    // could run nothing.
    ScopedResponders scope;
    int asked = 0;
    UiSeam::setDialogResponder([&](QDialog& d) {
        if (d.objectName() == QLatin1String("ScriptTrustDialog")) ++asked;
        return int(kv::framework::IDCANCEL);
    });
    button->m_fromDocument = true;
    trigger(10102);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(python(QStringLiteral("busy_seen")), QStringLiteral("nothing"));
    button->m_fromDocument = false;
    // Free again: the next keystroke runs and its state is applied.
    PythonBridge::instance().setSharedValue(kv::automation::python::kBusyFlagName, kv::com::Variant(short(-1)));
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("b"));
    EXPECT_EQ(python(QStringLiteral("busy_seen")), QStringLiteral("ab"));
    EXPECT_EQ(combo->count(), 1);
    EXPECT_TRUE(userScripts().runUserScriptEvent(*button, click).ran);
    EXPECT_EQ(python(QStringLiteral("busy_seen")), QStringLiteral("clicked"));
}

TEST_F(UserCommandsTest, TheCommandOfAComboBoxIsEnterInItsBox)
{
    QComboBox* combo = comboOf(QStringLiteral(
        "        pass\n"
        "    def onEnter(self):\n"
        "        global entered\n"
        "        entered = entered + 1\n"));
    ASSERT_TRUE(combo);
    PythonBridge::instance().run(QStringLiteral("entered = 0"));
    trigger(10101);
    EXPECT_EQ(python(QStringLiteral("entered")), QStringLiteral("1"));
    // Enter typed in the box (the box has the focus, its edit field is its proxy) is one Enter.
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(python(QStringLiteral("entered")), QStringLiteral("2"));
    // A read-only box takes no Enter, from its command either.
    combo->lineEdit()->setReadOnly(true);
    trigger(10101);
    EXPECT_EQ(python(QStringLiteral("entered")), QStringLiteral("2"));
}

TEST_F(UserCommandsTest, UserToolHearsTheMapViewsMouseAndKeysWithMapCoordinates)
{
    add("world.shp");
    program.view->mapControl()->setExtent({-40, -20, 40, 20});
    QCoreApplication::processEvents();
    QString source = UserCommandTemplate(QStringLiteral("Tool"), kUserToolTemplate);
    source += QStringLiteral(
        "calls = globals().setdefault('tool_calls', [])\n"
        "def _record(name):\n"
        "    def method(self, *args):\n"
        "        calls.append(name + ' ' + ' '.join('%g' % a if isinstance(a, float) else str(a) for a in args))\n"
        "    return method\n"
        "for _n in ['onMouseDown', 'onMouseDownMap', 'onMouseUp', 'onMouseUpMap', 'onMouseMove', 'onDblClick', "
        "'onKeyDown', 'onKeyUp']:\n"
        "    setattr(Tool, _n, _record(_n))\n");
    UserCommandList() = {std::make_shared<CKvCustTool>(10102)};
    UserCommandList().front()->m_source = source;
    trigger(10102);
    EXPECT_EQ(mapViewSettings().currentToolId, 10102);
    EXPECT_TRUE(program.checked(10102));

    ScopedResponders scope;
    UiSeam::setMenuResponder([](QMenu&) -> QAction* { return nullptr; });
    QWidget* control = program.view->mapControl()->widget();
    const QPoint at(120, 80);
    const WKSPoint mapAt = program.view->displayTransformation()->deviceToMap(at.x(), at.y());
    QTest::mousePress(control, Qt::LeftButton, Qt::ShiftModifier, at);
    QTest::mouseRelease(control, Qt::LeftButton, Qt::ShiftModifier, at);
    QTest::mouseClick(control, Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseDClick(control, Qt::LeftButton, Qt::NoModifier, at);
    QTest::keyClick(control, Qt::Key_A);
    const QString calls = python(QStringLiteral("'\\n'.join(tool_calls)"));
    const auto has = [&](const QString& line) {
        EXPECT_TRUE(calls.split(QLatin1Char('\n')).contains(line)) << line.toStdString() << "\n in \n" << calls.toStdString();
    };
    has(QStringLiteral("onMouseDown 120 80 1 1"));
    has(QStringLiteral("onMouseDownMap %1 %2 1 1").arg(QString::asprintf("%g", mapAt.x), QString::asprintf("%g", mapAt.y)));
    has(QStringLiteral("onMouseUp 120 80 1 1"));
    // The right-button release reaches the tool after the view's context menu.
    has(QStringLiteral("onMouseUp 120 80 2 0"));
    has(QStringLiteral("onMouseUpMap %1 %2 2 0").arg(QString::asprintf("%g", mapAt.x), QString::asprintf("%g", mapAt.y)));
    has(QStringLiteral("onDblClick "));
    EXPECT_TRUE(calls.contains(QLatin1String("onKeyDown "))) << calls.toStdString();
    EXPECT_TRUE(calls.contains(QLatin1String("onKeyUp "))) << calls.toStdString();
    // Another tool takes over: the user tool hears nothing more.
    PythonBridge::instance().run(QStringLiteral("tool_calls.clear()"));
    mapViewSettings().currentToolId = 0;
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(python(QStringLiteral("len(tool_calls)")), QStringLiteral("0"));
}

TEST_F(UserCommandsTest, AButtonSelectsTheLargestCountryThroughTheMapView)
{
    auto world = add("world.shp");
    auto button = std::make_shared<CKvCustButton>(10100);
    button->m_source = QStringLiteral(
        "import kvpy\n"
        "class Button(object):\n"
        "    def onClick(self):\n"
        "        lo, hi = 0.0, 1e9\n"
        "        while hi - lo > 1:\n"
        "            mid = (lo + hi) / 2\n"
        "            if kvpy.view.Select('world', 'area_km2 > %f' % mid) > 0:\n"
        "                lo = mid\n"
        "            else:\n"
        "                hi = mid\n"
        "        print(kvpy.view.Select('world', 'area_km2 > %f' % lo))\n");
    UserCommandList() = {button};
    trigger(10100);
    auto selection = world.query<IFeatureSelection>();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->count(), 1);
    // Above the largest area nothing is left.
    EXPECT_EQ(python(QStringLiteral("kvpy.view.Select('world', 'area_km2 > 17000000')")), QStringLiteral("1"));
    EXPECT_EQ(python(QStringLiteral("kvpy.view.Select('world', 'area_km2 > 18000000')")), QStringLiteral("0"));
    // A layer the map does not have is an error in Python, not a crash.
    EXPECT_FALSE(PythonBridge::instance().run(QStringLiteral("kvpy.view.Select('nowhere', '1 = 1')")).errors.isEmpty());
}

TEST_F(UserCommandsTest, EditSourceStartsTheNamedEditorWithTheScriptAsOneArgument)
{
    UserCommandList() = {std::make_shared<CKvCustButton>(10100), std::make_shared<CKvCustTool>(10101)};
    QToolBar* mine = program.frame->CreateUserToolBar(QStringLiteral("Mine"));
    ASSERT_TRUE(mine);
    for (const auto& [kind, id] : {std::pair{UserControlKind::Button, 10100}, std::pair{UserControlKind::Tool, 10101}})
        mine->addAction(MakeUserControl(kind, id, QStringLiteral("mine"), *program.frame->router()));
    const QString args = QDir(scratch(QStringLiteral("my editor"))).filePath(QStringLiteral("args.txt"));
    const QString editor = recordingEditor(args, QStringLiteral("ed it's.sh"));
    ASSERT_FALSE(editor.isEmpty());
    kv::registry::WriteProfileString(QString::fromLatin1(kPythonEditorSection), QString::fromLatin1(kPythonEditorEntry), editor);

    ScopedResponders scope;
    QStringList offered;
    UiSeam::setMenuResponder([&](QMenu& menu) -> QAction* {
        for (QAction* a : menu.actions()) offered << a->text();
        for (QAction* a : menu.actions())
            if (a->text() == kv::app::LoadAppString(kv::ids::IDS_EDIT_SOURCE)) return a;
        return nullptr;
    });
    const auto openMenu = [&](int id) {
        QWidget* button = mine->widgetForAction(program.frame->router()->action(id));
        ASSERT_TRUE(button);
        const QPoint inside = button->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, inside, button->mapToGlobal(inside));
        QCoreApplication::sendEvent(button, &event);
    };
    openMenu(10100);
    ASSERT_FALSE(offered.isEmpty());
    EXPECT_EQ(offered.front(), kv::app::LoadAppString(kv::ids::IDS_EDIT_SOURCE));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(args); }, 5000)) << "the editor did not run";
    const QString scriptPath = FindUserCommand(10100)->m_scriptPath;
    EXPECT_EQ(readAll(args), QStringLiteral("1\n%1\n").arg(scriptPath));

    // An editor that is not there is named in a message (for the tool, whose
    // editor has not been started).
    UiSeam::clearLog();
    kv::registry::WriteProfileString(QString::fromLatin1(kPythonEditorSection), QString::fromLatin1(kPythonEditorEntry),
                                     QStringLiteral("kv-no-such-editor"));
    UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return int(kv::framework::IDOK); });
    openMenu(10101);
    ASSERT_FALSE(UiSeam::messages().empty());
    EXPECT_TRUE(UiSeam::messages().back().text.contains(QLatin1String("\"kv-no-such-editor\"")));
    kv::registry::WriteProfileString(QString::fromLatin1(kPythonEditorSection), QString::fromLatin1(kPythonEditorEntry), QString());
}

// The editor stays open on a command's script: a second Edit Source on the
// same command starts none, while a command made anew under the same id (as
// by another document) has a script of its own and gets an editor of its own.
TEST_F(UserCommandsTest, AnOpenEditorKeepsItsScriptAndDoesNotStandForAnotherCommandOfTheSameId)
{
    const QString log = QDir(scratch(QStringLiteral("staying editor"))).filePath(QStringLiteral("starts.txt"));
    const QString editor = stayingEditor(log);
    ASSERT_FALSE(editor.isEmpty());
    kv::registry::WriteProfileString(QString::fromLatin1(kPythonEditorSection), QString::fromLatin1(kPythonEditorEntry), editor);
    ScopedResponders scope;
    UiSeam::setMenuResponder([](QMenu& menu) -> QAction* {
        for (QAction* a : menu.actions())
            if (a->text() == kv::app::LoadAppString(kv::ids::IDS_EDIT_SOURCE)) return a;
        return nullptr;
    });
    UserCommandList() = {std::make_shared<CKvCustButton>(10100)};
    QToolBar* mine = program.frame->CreateUserToolBar(QStringLiteral("Mine"));
    ASSERT_TRUE(mine);
    mine->addAction(MakeUserControl(UserControlKind::Button, 10100, QStringLiteral("mine"), *program.frame->router()));
    QWidget* button = mine->widgetForAction(program.frame->router()->action(10100));
    ASSERT_TRUE(button);
    const auto editSource = [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, button->rect().center(), button->mapToGlobal(button->rect().center()));
        QCoreApplication::sendEvent(button, &event);
        return FindUserCommand(10100)->m_scriptPath;
    };
    const auto started = [&](const QString& script) {
        return QTest::qWaitFor([&] { return readAll(log).contains(script); }, 5000);
    };

    const QString first = editSource();
    ASSERT_TRUE(started(first));
    EXPECT_EQ(editSource(), first);
    UserCommandList() = {std::make_shared<CKvCustButton>(10100)};
    const QString second = editSource();
    EXPECT_NE(second, first);
    ASSERT_TRUE(started(second)) << "the earlier command's open editor stood for this one";
    const QStringList lines = linesOf(log);
    QStringList scripts;
    for (const QString& line : lines) scripts << line.section(QLatin1Char(' '), 1);
    EXPECT_EQ(scripts, QStringList({first, second})) << "one editor per script, started in the order asked";
    // The editors end with the test.
    for (const QString& line : lines) {
        const qint64 pid = line.section(QLatin1Char(' '), 0, 0).toLongLong();
        if (pid > 0) ::kill(pid_t(pid), SIGTERM);
    }
    kv::registry::WriteProfileString(QString::fromLatin1(kPythonEditorSection), QString::fromLatin1(kPythonEditorEntry), QString());
}

// A class whose every event method appends its name and arguments to the
// module-level list "calls".
QString recordingClass(const QString& name, const QStringList& methods)
{
    QString source = QStringLiteral("calls = globals().setdefault('calls', [])\nclass %1(object):\n    pass\n").arg(name);
    source += QStringLiteral(
        "def _record(name):\n"
        "    def method(self, *args):\n"
        "        calls.append(name + ' ' + ' '.join('%g' % a if isinstance(a, float) else str(a) for a in args))\n"
        "    return method\n");
    for (const QString& m : methods) source += QStringLiteral("setattr(%1, '%2', _record('%2'))\n").arg(name, m);
    return source;
}

TEST_F(UserCommandsTest, EditBoxRunsItsEventsWithTheTextAsAValueAndItsPythonTravelsWithTheDocument)
{
    const QString folder = scratch(QStringLiteral("edit attack"));
    const QString before = enterEmptyFolder(folder);
    // A new edit box starts from its class template.
    auto made = std::make_shared<CKvCustEdit>(10103);
    EXPECT_EQ(made->m_className, QStringLiteral("EditBox"));
    EXPECT_EQ(made->m_source, UserCommandTemplate(QStringLiteral("EditBox"), kUserEditTemplate));
    made->m_source = recordingClass(QStringLiteral("EditBox"), {"onEditChange", "onEnter", "onFocus"});
    UserCommandList() = {made};
    QLineEdit* edit = addBox<QLineEdit>(10103);
    ASSERT_TRUE(edit);
    PythonBridge::instance().run(QStringLiteral("calls.clear()"));
    const auto calls = [&] { return python(QStringLiteral("'|'.join(calls)")); };

    const QString attack = QStringLiteral("'); import os; os.system('touch pwned'); ('");
    focus(edit, true);
    focus(edit, true);
    QTest::keyClicks(edit, attack.left(3));
    QTest::keyClick(edit, Qt::Key_Return);
    focus(edit, false);
    EXPECT_EQ(calls(), QStringLiteral("onFocus True|onEditChange '|onEditChange ')|onEditChange ');|onEnter ');|onFocus False"));
    // The whole attack typed and entered runs nothing of it.
    edit->clear();
    QTest::keyClicks(edit, attack);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(QDir(folder).isEmpty());
    EXPECT_EQ(python(QStringLiteral("calls[-1]")), QStringLiteral("onEnter ") + attack);
    // The edit box's command is Enter in it.
    PythonBridge::instance().run(QStringLiteral("calls.clear()"));
    trigger(10103);
    EXPECT_EQ(calls(), QStringLiteral("onEnter ") + attack);
    QDir::setCurrent(before);

    // Saved and opened again: the box keeps its Python, which runs only once trusted.
    saveAndReopen(scratch(QStringLiteral("editbox.kvd")));
    auto* read = dynamic_cast<CKvCustEdit*>(FindUserCommand(10103));
    ASSERT_TRUE(read);
    ASSERT_TRUE(addBox<QLineEdit>(10103));
    EXPECT_TRUE(read->m_fromDocument);
    EXPECT_TRUE(read->m_source.contains(QLatin1String("onEnter")));
    ScopedResponders scope;
    int asked = 0;
    UiSeam::setDialogResponder([&](QDialog& d) {
        asked += d.objectName() == QLatin1String("ScriptTrustDialog");
        return int(kv::framework::IDCANCEL);
    });
    PythonBridge::instance().run(QStringLiteral("calls.clear()"));
    trigger(10103);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(calls(), QString());
}

TEST_F(UserCommandsTest, ComboBoxHearsItsFocusComeAndGoOnce)
{
    QComboBox* combo = comboOf(QStringLiteral(
        "        pass\n"
        "    def onFocus(self, focused):\n"
        "        global focus_seen\n"
        "        focus_seen.append(focused)\n"));
    ASSERT_TRUE(combo);
    PythonBridge::instance().run(QStringLiteral("focus_seen = []"));
    // The box and its edit field are one: focus between them is no change,
    // nor is the drop-down list opening.
    focus(combo, true);
    focus(combo->lineEdit(), true);
    focus(combo, false, Qt::PopupFocusReason);
    EXPECT_EQ(python(QStringLiteral("focus_seen")), QStringLiteral("[True]"));
    focus(combo->lineEdit(), false);
    focus(combo, false);
    focus(combo, true);
    EXPECT_EQ(python(QStringLiteral("focus_seen")), QStringLiteral("[True, False, True]"));
}

TEST_F(UserCommandsTest, UserToolShowsItsCursorAndHearsTheDrawingsAndThePageLayout)
{
    add("world.shp");
    QString source = recordingClass(QStringLiteral("Tool"), {"onMouseDown", "onMouseDownMap", "onMouseUp", "onMouseUpMap",
                                                             "onMouseMove", "onMouseMoveMap", "onKeyDown"});
    source += QStringLiteral("class Tool(Tool):\n"
                             "    cursor = 'pointingHand'\n"
                             "    def onAfterDraw(self):\n"
                             "        calls.append('onAfterDraw')\n");
    auto tool = std::make_shared<CKvCustTool>(10102);
    tool->m_source = source;
    // A second tool without a cursor of its own, nor an after-draw event.
    auto plain = std::make_shared<CKvCustTool>(10104);
    plain->m_source = QStringLiteral("class Tool(object):\n    cursor = 'no such cursor'\n");
    UserCommandList() = {tool, plain};
    QWidget* control = program.view->mapControl()->widget();
    const Qt::CursorShape viewCursor = program.view->mapControl()->mouseIcon().shape();
    ASSERT_NE(viewCursor, Qt::PointingHandCursor);
    trigger(10102);
    EXPECT_EQ(control->cursor().shape(), Qt::PointingHandCursor);
    trigger(10102);
    EXPECT_EQ(control->cursor().shape(), Qt::PointingHandCursor);
    trigger(10104);
    EXPECT_EQ(control->cursor().shape(), viewCursor);
    trigger(10102);
    EXPECT_EQ(control->cursor().shape(), Qt::PointingHandCursor);
    // A built-in tool takes the map back with its own cursor.
    trigger(kv::ids::ID_PAN);
    EXPECT_EQ(control->cursor().shape(), Qt::OpenHandCursor);

    // After each drawing of the map, while the tool is current.
    trigger(10102);
    QCoreApplication::processEvents();
    PythonBridge::instance().run(QStringLiteral("calls.clear()"));
    program.view->mapControl()->drawNow();
    program.view->mapControl()->drawNow();
    QCoreApplication::processEvents();
    EXPECT_EQ(python(QStringLiteral("calls.count('onAfterDraw')")), QStringLiteral("1"));
    program.view->mapControl()->drawNow();
    QCoreApplication::processEvents();
    EXPECT_EQ(python(QStringLiteral("calls.count('onAfterDraw')")), QStringLiteral("2"));
    trigger(10104);
    program.view->mapControl()->drawNow();
    QCoreApplication::processEvents();
    EXPECT_EQ(python(QStringLiteral("calls.count('onAfterDraw')")), QStringLiteral("2"));

    // On the page layout the tool shows its cursor there and hears the page
    // with positions in the page unit.
    SetAppPrinterDefaults(nullptr);
    program.frame->OnLayoutView();
    ASSERT_TRUE(program.frame->layoutShown());
    kv::app::LayoutViewPlaceholder* page = program.frame->layoutView();
    ASSERT_TRUE(page);
    // Shown, the page is set up.
    program.frame->show();
    page->resize(800, 600);
    QCoreApplication::processEvents();
    trigger(10102);
    EXPECT_EQ(page->cursor().shape(), Qt::PointingHandCursor);
    PythonBridge::instance().run(QStringLiteral("calls.clear()"));
    const QPoint at(page->width() / 2, page->height() / 2);
    double mmX = 0, mmY = 0;
    ASSERT_TRUE(page->pagePointAt(at, mmX, mmY));
    const double perUnit = page->pageUnit() == 0 ? 25.4 : page->pageUnit() == 1 ? 10.0 : 1.0;
    QTest::mousePress(page, Qt::LeftButton, Qt::ControlModifier, at);
    QTest::mouseRelease(page, Qt::LeftButton, Qt::ControlModifier, at);
    QTest::keyClick(page, Qt::Key_A);
    const QString pageCalls = python(QStringLiteral("'|'.join(calls)"));
    const QString xy = QString::asprintf("%g %g", mmX / perUnit, mmY / perUnit);
    for (const QString& line : {QStringLiteral("onMouseDown %1 %2 1 2").arg(at.x()).arg(at.y()),
                                QStringLiteral("onMouseDownMap %1 1 2").arg(xy),
                                QStringLiteral("onMouseUp %1 %2 1 2").arg(at.x()).arg(at.y()),
                                QStringLiteral("onMouseUpMap %1 1 2").arg(xy), QStringLiteral("onKeyDown 65 0")})
        EXPECT_TRUE(pageCalls.split(QLatin1Char('|')).contains(line)) << line.toStdString() << " in " << pageCalls.toStdString();
    program.frame->OnMapView();
}

TEST_F(UserCommandsTest, ThePythonEditorNamedInTheOptionsOpensTheSource)
{
    UserCommandList() = {std::make_shared<CKvCustButton>(10100)};
    const QString args = QDir(scratch(QStringLiteral("options editor"))).filePath(QStringLiteral("args.txt"));
    const QString editor = recordingEditor(args, QStringLiteral("editor.sh"));
    ASSERT_FALSE(editor.isEmpty());
    kv::registry::WriteProfileString(QString::fromLatin1(kPythonEditorSection), QString::fromLatin1(kPythonEditorEntry), QString());

    // Tools > Options..., General: the editor's path typed in, then OK.
    ScopedResponders scope;
    QString shown = QStringLiteral("(not shown)");
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* sheet = dynamic_cast<COptionSheet*>(&d);
        if (!sheet) return int(kv::framework::IDCANCEL);
        auto* field = kv::framework::findControlAs<QLineEdit>(sheet->generalPage(), 2716);
        if (!field) return int(kv::framework::IDCANCEL);
        shown = field->text();
        field->setText(editor);
        return int(kv::framework::IDOK);
    });
    trigger(kv::ids::ID_TOOLS_OPTIONS);
    EXPECT_EQ(shown, QString());
    EXPECT_EQ(PythonEditorProgram(), editor);
    // Edit Source on the button starts it with the script.
    UiSeam::setMenuResponder([](QMenu& menu) -> QAction* {
        for (QAction* a : menu.actions())
            if (a->text() == kv::app::LoadAppString(kv::ids::IDS_EDIT_SOURCE)) return a;
        return nullptr;
    });
    QToolBar* mine = program.frame->CreateUserToolBar(QStringLiteral("Mine"));
    ASSERT_TRUE(mine);
    mine->addAction(MakeUserControl(UserControlKind::Button, 10100, QStringLiteral("mine"), *program.frame->router()));
    QWidget* button = mine->widgetForAction(program.frame->router()->action(10100));
    ASSERT_TRUE(button);
    QContextMenuEvent event(QContextMenuEvent::Mouse, button->rect().center(), button->mapToGlobal(button->rect().center()));
    QCoreApplication::sendEvent(button, &event);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(args); }, 5000)) << "the editor did not run";
    EXPECT_EQ(readAll(args), QStringLiteral("1\n%1\n").arg(FindUserCommand(10100)->m_scriptPath));
    // The sheet shows the editor named when it opens again.
    UiSeam::setDialogResponder([&](QDialog& d) {
        if (auto* sheet = dynamic_cast<COptionSheet*>(&d))
            if (auto* field = kv::framework::findControlAs<QLineEdit>(sheet->generalPage(), 2716)) shown = field->text();
        return int(kv::framework::IDCANCEL);
    });
    trigger(kv::ids::ID_TOOLS_OPTIONS);
    EXPECT_EQ(shown, editor);
    kv::registry::WriteProfileString(QString::fromLatin1(kPythonEditorSection), QString::fromLatin1(kPythonEditorEntry), QString());
}

}  // namespace
