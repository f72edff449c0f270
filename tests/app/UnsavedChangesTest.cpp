// A modified document asks whether to save it before New, Open, Close, Exit,
// the window's close button or a shell open replaces or ends it: Yes saves
// (through Save As when it has no file), No discards, Cancel keeps everything,
// and a save that fails or is cancelled stops the action.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/CMainFrame.h"
#include "document/CKestrava3Doc.h"
#include "document/WithoutEditing.h"
#include "document/CKestrava3View.h"
#include "document/WithoutTableContents.h"
#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"
#include "tests/app/AppTestSupport.h"

using namespace kv::framework;
using namespace kv::ids;

namespace {

// The actions fall into three groups by what is expected when they go ahead: New and Close leave
// an empty untitled document, Open and ShellOpen load the other document, and Exit and CloseButton
// end the program.
enum class Action { New,
                    Open,
                    Close,
                    Exit,
                    CloseButton,
                    ShellOpen };
// Each value is a whole situation, not just the button pressed: it also settles whether the
// document has a file and how the save turns out.
enum class Answer { Unmodified,
                    YesWithPath,
                    YesSaveAsGiven,
                    YesSaveAsCancelled,
                    YesSaveFails,
                    No,
                    Cancel };

// Also supplies the suffix of the generated test names, where GoogleTest accepts no spaces or
// punctuation.
const char* actionName(Action a)
{
    switch (a) {
    case Action::New: return "New";
    case Action::Open: return "Open";
    case Action::Close: return "Close";
    case Action::Exit: return "Exit";
    case Action::CloseButton: return "CloseButton";
    case Action::ShellOpen: return "ShellOpen";
    }
    return "?";
}

// runCase uses these texts as folder names too, so they must differ from each other and be valid
// in a path.
const char* answerName(Answer a)
{
    switch (a) {
    case Answer::Unmodified: return "unmodified";
    case Answer::YesWithPath: return "Yes with a file";
    case Answer::YesSaveAsGiven: return "Yes, Save As given a name";
    case Answer::YesSaveAsCancelled: return "Yes, Save As cancelled";
    case Answer::YesSaveFails: return "Yes, the save fails";
    case Answer::No: return "No";
    case Answer::Cancel: return "Cancel";
    }
    return "?";
}

// A file that is missing or cannot be opened reads as empty. The untouched-file check relies on
// this when current.kvd was never written: empty before equals empty after.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool mentions(const QString& path, const char* text) { return readAll(path).contains(text); }

// Runs once for each Action. The temporary folder belongs to one test, and runCase gives each
// answer a subfolder of it.
class UnsavedChanges : public AppTest, public ::testing::WithParamInterface<Action> {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
    }

    QString file(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

    // Needs an active map, since the result of the query is used without a test.
    static int layerCount(CKestrava3Doc* doc) { return doc->mapView()->GetActiveMap().query<ILayerGroup>()->count(); }

    void runCase(Action action, Answer answer);
    static QString otherDocument(CKestrava3App& app, CMainFrame* frame, CKestrava3Doc* doc);

    QTemporaryDir dir_;
};

// The document that Open opens, holding two layers. Every case starts a
// program of its own, and adding the layers and saving them is most of a
// case's set-up: the first case's program makes the file, and every case
// only opens it.
QString UnsavedChanges::otherDocument(CKestrava3App& app, CMainFrame* frame, CKestrava3Doc* doc)
{
    // Static, so the folder outlives the single case and is removed when the process ends.
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("other.kvd"));
    // The file's existence is what tells the first case from the later ones.
    if (!QFileInfo::exists(path)) {
        addSampleLayer(frame, "rivers.geojson");
        addSampleLayer(frame, "naturalearth_cities.shp");
        EXPECT_TRUE(doc->OnSaveDocument(path));
        // Empties the document again after its layers were saved, because the caller goes on with
        // the same document and expects no layers.
        EXPECT_TRUE(app.OnFileNew());
    }
    return path;
}

void UnsavedChanges::runCase(Action action, Answer answer)
{
    SCOPED_TRACE(std::string(actionName(action)) + " / " + answerName(answer));
    // A folder for each answer keeps the files of one case from being taken for those of another.
    const QString caseDir = file(answerName(answer));
    QDir().mkpath(caseDir);
    const QString current = caseDir + "/current.kvd";  // the modified document's file
    const QString saveAs = caseDir + "/chosen.kvd";    // the name given to Save As
    const QString gone = caseDir + "/gone";

    // A new program for each case, so the modified mark, the file name and closingFlag carry
    // nothing over from the case before.
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    auto* doc = qobject_cast<CKestrava3Doc*>(app.document());
    ASSERT_TRUE(frame && doc);
    EXPECT_FALSE(doc->IsModified()) << "a fresh document has nothing to save";
    // Must come before the current document is prepared, because the first call fills, saves and
    // resets this very document.
    const QString other = otherDocument(app, frame, doc);
    ASSERT_EQ(layerCount(doc), 0);

    // The current document: saved without layers where it has a file, then one layer added.
    const bool hasFile = answer != Answer::YesSaveAsGiven && answer != Answer::YesSaveAsCancelled;
    QString path;
    if (answer == Answer::YesSaveFails) {
        QDir().mkpath(gone);
        path = gone + "/current.kvd";
        ASSERT_TRUE(doc->OnSaveDocument(path));
        ASSERT_TRUE(QDir(gone).removeRecursively());  // the folder went away meanwhile
    } else if (hasFile) {
        path = current;
        ASSERT_TRUE(doc->OnSaveDocument(path));
    }
    // Added after the first save, so world.shp gets into the file only if a later save writes it.
    addSampleLayer(frame, "world.shp");
    ASSERT_EQ(layerCount(doc), 1);
    if (answer == Answer::Unmodified) {
        // Saving again clears the modified mark but keeps the layer, so this case differs from the
        // others only in having nothing to ask.
        ASSERT_TRUE(doc->OnSaveDocument(path));
    }
    ASSERT_EQ(doc->IsModified(), answer != Answer::Unmodified);
    // Taken after all the preparing saves, so any later difference comes from the action. It is
    // empty where current.kvd does not exist.
    const QByteArray before = readAll(current);

    int prompts = 0;
    QString promptText;
    // Drops earlier messages, so the count of 2 expected for a failed save covers the action
    // alone.
    UiSeam::clearLog();
    UiSeam::setMessageResponder([&](const MessageRequest& r) {
        // The low four bits of the message box flags hold the set of buttons, and icon flags lie
        // above them. Masking recognises the save prompt by its Yes, No and Cancel buttons; other
        // messages get OK and are not counted as prompts.
        if ((r.flags & 0xF) != MB_YESNOCANCEL) return IDOK;  // error reports
        ++prompts;
        promptText = r.text;
        switch (answer) {
        case Answer::No: return IDNO;
        case Answer::Cancel: return IDCANCEL;
        default: return IDYES;
        }
    });
    int saveAsDialogs = 0;
    UiSeam::setFileResponder([&](const FileDialogRequest& r) {
        // The same responder serves the Open command, which gets the other document; only save
        // dialogs are counted.
        if (r.open) return FileDialogResult{true, {other}, 1};
        ++saveAsDialogs;
        EXPECT_EQ(QFileInfo(r.fileName).fileName(), QStringLiteral("Untitled.kvd"));
        // A default result stands for a cancelled dialog.
        if (answer == Answer::YesSaveAsCancelled) return FileDialogResult{};
        // Cuts off the four characters of .kvd, so the dialog returns a name ending in "chosen"
        // while the checks look for chosen.kvd.
        return FileDialogResult{true, {saveAs.chopped(4)}, 1};  // the extension comes from the filter
    });

    bool closedByButton = false;
    switch (action) {
    case Action::New: frame->router()->execute(ID_FILE_NEW); break;
    case Action::Open: frame->router()->execute(ID_FILE_OPEN); break;
    case Action::Close: frame->router()->execute(ID_FILE_CLOSE); break;
    case Action::Exit: frame->router()->execute(ID_APP_EXIT); break;
    // QWidget::close returns whether the window accepted closing, which is checked further down.
    case Action::CloseButton: closedByButton = frame->close(); break;
    case Action::ShellOpen: app.OpenDocumentFile(other); break;
    }
    // The responders refer to locals of this function, so they are removed once the action is
    // over.
    UiSeam::setMessageResponder({});
    UiSeam::setFileResponder({});

    // The prompt names the document.
    if (answer == Answer::Unmodified) {
        EXPECT_EQ(prompts, 0);
    } else {
        EXPECT_EQ(prompts, 1);
        // The prompt shows the file name without its folder, or Untitled when there is no file. A
        // document whose folder vanished still shows current.kvd.
        EXPECT_EQ(promptText, QStringLiteral("Save changes to %1?").arg(hasFile ? "current.kvd" : "Untitled"));
    }
    EXPECT_EQ(saveAsDialogs, answer == Answer::YesSaveAsGiven || answer == Answer::YesSaveAsCancelled ? 1 : 0);

    // Files afterwards.
    switch (answer) {
    case Answer::YesWithPath:
        EXPECT_TRUE(mentions(current, "world.shp")) << "Yes saved the added layer";
        break;
    case Answer::YesSaveAsGiven:
        EXPECT_TRUE(mentions(saveAs, "world.shp")) << "Save As wrote the chosen file";
        break;
    case Answer::YesSaveFails:
        // The failed save must not create the missing folder again.
        EXPECT_FALSE(QFileInfo::exists(gone));
        EXPECT_EQ(UiSeam::messages().size(), 2u) << "the prompt and the failed save's report";
        break;
    default:
        // Covers Unmodified, No, Cancel and a cancelled Save As. None of them may write anything,
        // even where the action goes ahead.
        EXPECT_EQ(readAll(current), before) << "the file on disk is untouched";
        EXPECT_FALSE(QFileInfo::exists(saveAs));
        break;
    }

    // A cancelled Save As and a failed save have to stop the action just as Cancel does, since
    // going on would lose the added layer.
    const bool proceeds = answer == Answer::Unmodified || answer == Answer::YesWithPath ||
                          answer == Answer::YesSaveAsGiven || answer == Answer::No;
    const bool ends = action == Action::Exit || action == Action::CloseButton;
    if (!proceeds) {
        // Everything stays: the layer, the mark, the file name, the window.
        EXPECT_EQ(layerCount(doc), 1);
        EXPECT_TRUE(doc->IsModified());
        // For a cancelled Save As the path is empty, so this also checks that the document did not
        // take the suggested name.
        EXPECT_EQ(doc->GetPathName(), path);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_FALSE(frame->closingFlag);
    } else if (ends) {
        EXPECT_FALSE(frame->isVisible());
        EXPECT_TRUE(frame->closingFlag);
        if (action == Action::CloseButton) {
            EXPECT_TRUE(closedByButton);
        }
    } else if (action == Action::Open || action == Action::ShellOpen) {
        EXPECT_EQ(doc->GetPathName(), other);
        // The old document had one layer and the other has two, so the count shows which one is
        // loaded.
        EXPECT_EQ(layerCount(doc), 2);
        EXPECT_FALSE(doc->IsModified());
    } else {
        // New and Close are expected to end in the same state: no file name, no layers, nothing to
        // save.
        EXPECT_TRUE(doc->GetPathName().isEmpty());
        EXPECT_EQ(layerCount(doc), 0);
        EXPECT_FALSE(doc->IsModified());
    }
    app.ExitInstance();
}

}  // namespace

TEST_P(UnsavedChanges, EachAnswerDoesWhatItSays)
{
    // A failed assertion inside runCase leaves only that case, so the remaining answers are still
    // tried.
    for (Answer answer : {Answer::Unmodified, Answer::YesWithPath, Answer::YesSaveAsGiven, Answer::YesSaveAsCancelled,
                          Answer::YesSaveFails, Answer::No, Answer::Cancel})
        runCase(GetParam(), answer);
}

INSTANTIATE_TEST_SUITE_P(Actions, UnsavedChanges,
                         ::testing::Values(Action::New, Action::Open, Action::Close, Action::Exit,
                                           Action::CloseButton, Action::ShellOpen),
                         [](const ::testing::TestParamInfo<Action>& info) { return actionName(info.param); });

// Pending edits of an edit session and of stand-alone tables are asked about
// first; cancelling either stops the action before the document is asked.
TEST_F(AppTest, CancelledEditPromptsStopTheActionBeforeTheDocumentIsAsked)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    auto* doc = qobject_cast<CKestrava3Doc*>(app.document());
    ASSERT_TRUE(doc);
    // With the mark set, the document would be asked about if the action got that far, so a
    // missing question means an earlier step stopped it.
    doc->SetModifiedFlag(true);
    // Overrides just the prompt and takes the rest from WithoutEditing. The object is declared
    // before the ScopedInterface that refers to it, so it is destroyed after it.
    struct EditsOfTheCase : WithoutEditing {
        std::function<bool(bool)> save;
        bool saveEditsPrompt(bool allowCancel) override { return save(allowCancel); }
    } edits;
    const kv::framework::ScopedInterface<IFrameEditing> editsInPlace(frameEditingSlot(), edits);
    struct TablesOfTheCase : WithoutTableContents {
        std::function<int(int, bool)> edit;
        int editTables(int action, bool ask) override { return edit(action, ask); }
    } tables;
    const kv::framework::ScopedInterface<ITableContents> tablesInPlace(tableContentsSlot(), tables);
    struct Case {
        bool editsGoOn;
        int tables;
        bool documentAsked;
    };
    // The rounds stop one step later each time: false from the edit prompt ends the first, -1 from
    // the tables ends the second, and in the third both let the action pass and the document
    // prompt is reached.
    for (const Case c : {Case{false, 0, false}, Case{true, -1, false}, Case{true, 0, true}}) {
        std::vector<std::string> calls;
        edits.save = [&](bool allowCancel) {
            EXPECT_TRUE(allowCancel);
            calls.push_back("edits");
            return c.editsGoOn;
        };
        tables.edit = [&](int action, bool ask) {
            EXPECT_EQ(action, 2);
            EXPECT_TRUE(ask);
            calls.push_back("tables");
            return c.tables;
        };
        UiSeam::setMessageResponder([&](const MessageRequest&) {
            calls.push_back("document");
            // Cancel here makes the third round fail as well, so OnFileNew is expected to return
            // false in all three.
            return IDCANCEL;
        });
        EXPECT_FALSE(app.OnFileNew());
        // The last entry shows how far the questions got. For the second round it must be
        // "tables", which means the document was not asked.
        EXPECT_EQ(calls.back(), c.documentAsked ? "document" : c.editsGoOn ? "tables"
                                                                           : "edits");
        EXPECT_TRUE(doc->IsModified());
    }
    // Clears the mark, so that no unsaved change is left when the program ends.
    doc->SetModifiedFlag(false);
    app.ExitInstance();
}
