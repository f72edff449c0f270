// The table contents of the shown program: stand-alone tables listed by
// workspace, enumerated by clients, added from files, kept in the document,
// and edited in sessions that are started, saved and stopped for all at once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QMenu>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <deque>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "document/CKestrava3Doc.h"
#include "document/DocumentNetworkAccess.h"
#include "document/ITableContents.h"
#include "engine/control/ITableSourceControl.h"
#include "engine/formats/DataFormats.h"
#include "engine/data/IFeature.h"
#include "engine/sources/IRelates.h"
#include "engine/data/IWorkspaceEdit.h"
#include "engine/sources/TableSource.h"
#include "panes/CKvTableContent.h"
#include "panes/CWorkSpaceTableBar.h"
#include "panes/InstallPanes.h"
#include "panes/TreeFunctions.h"
#include "platform/files/AtomicFile.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/app/ShownProgram.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using namespace kv::framework;
using namespace kv::ids;

namespace {

// A data set known only by its path.
class PathOnly : public kv::com::ComObject<ILayerDataSource> {
public:
    explicit PathOnly(std::string path) : path_(std::move(path)) {}
    std::string typeText() override { return "Table"; }
    std::string path() override { return path_; }

private:
    std::string path_;
};

// Wraps the path in a PathOnly data set, so no file has to exist for it. The default name "t"
// matches no file name used in these tests, so a clash of names arises only where a test passes a
// name of its own.
ComPtr<ITableSource> sourceAt(const std::string& path, const std::string& name = "t")
{
    auto ts = kv::com::make<kv::engine::TableSource>();
    ts->setName(name);
    ts->setDataset(kv::com::make<PathOnly>(path).query<IUnknown>().get());
    return ts.query<ITableSource>();
}

// Each test gets a started program, its table pane and tree, and a scratch folder. Message boxes
// don't wait for a user: their texts go into messages and their results come from answers, front
// first, so a test queues its answers in the order in which the questions will come.
class TableContentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is set before the program starts. The call is static and outlives the
        // fixture, which is why TearDown clears it again.
        CKestrava3App::SetProgramFolder(QString::fromStdString(kv::test::sourceDir()) + QStringLiteral("/data"));
        ASSERT_TRUE(program.start());
        pane = kv::panes::TableContentsPane();
        ASSERT_TRUE(pane);
        tree = pane->tree();
        dir = QString::fromStdString(kv::test::scratchDir());
        UiSeam::setMessageResponder([this](const MessageRequest& r) {
            messages.push_back(r.text);
            // With no answer queued a box returns IDOK, which is neither Yes nor No. A test that
            // expects a Yes/No question must therefore queue the answer itself, while plain
            // notices need no entry unless a later question follows them.
            if (answers.empty()) return int(IDOK);
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    void TearDown() override { CKestrava3App::SetProgramFolder({}); }

    // The labels of the workspace nodes, each followed by its tables' labels.
    std::vector<std::vector<std::string>> listing() const
    {
        // The root's own label is left out. A workspace without tables still gives a row of one
        // element, and a tree without a root gives an empty list, so both states can be told
        // apart.
        std::vector<std::vector<std::string>> out;
        QTreeWidgetItem* root = tree->root();
        for (int i = 0; root && i < root->childCount(); ++i) {
            std::vector<std::string> row{root->child(i)->text(0).toStdString()};
            for (int j = 0; j < root->child(i)->childCount(); ++j)
                row.push_back(root->child(i)->child(j)->text(0).toStdString());
            out.push_back(row);
        }
        return out;
    }
    // A copy of a sample file in a folder of the scratch directory.
    QString copySample(const char* sample, const QString& folder, const QString& name)
    {
        QDir().mkpath(dir + QLatin1Char('/') + folder);
        const QString to = dir + QLatin1Char('/') + folder + QLatin1Char('/') + name;
        // QFile::copy does not overwrite, so a second copy to the same folder and name fails the
        // test. Tests that need several copies give them different names.
        EXPECT_TRUE(QFile::copy(QString::fromStdString(kv::test::samplePath(sample)), to));
        // A copy takes over the permissions of its source. Write access is set here so that saving
        // edits works even when the samples are read-only.
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
        return to;
    }
    // Writes a table of two rows and two fields and returns its path. An existing file is
    // truncated and written again, which lets a test put back a file it removed. The file is
    // closed when the function returns, so the caller can open it at once.
    QString writeCsv(const QString& folder, const QString& name)
    {
        QDir().mkpath(dir + QLatin1Char('/') + folder);
        const QString to = dir + QLatin1Char('/') + folder + QLatin1Char('/') + name;
        QFile f(to);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("iso_a3,note\nFRA,one\nDEU,two\n");
        return to;
    }
    void addFiles(const QStringList& files)
    {
        // The list is captured by value because the responder stays installed after this function
        // returns. It answers further file dialogs with the same files until another responder
        // replaces it.
        UiSeam::setFileResponder([files](const FileDialogRequest&) { return FileDialogResult{true, files, 1}; });
        // An ASSERT in a helper leaves only the helper. The test itself goes on, and its later
        // checks on the listing then fail as well.
        ASSERT_TRUE(pane->CommandEnabled(ID_TABLES_ADD_FROM_FILE));
        pane->RunCommand(ID_TABLES_ADD_FROM_FILE);
    }
    // Saves, starts an empty document and loads the saved one. The check between the two proves
    // that the tables seen afterwards come from the file and were not left over in the tree. Nodes
    // and sources fetched before this call belong to the old document and must be looked up again.
    void reopen()
    {
        const QString path = dir + QStringLiteral("/tables.kvd");
        ASSERT_TRUE(program.doc->OnSaveDocument(path));
        ASSERT_TRUE(program.app->OnFileNew());
        EXPECT_EQ(listing().size(), 0u);
        ASSERT_TRUE(program.app->OpenDocumentFile(path));
    }
    // Finds a table by its exact label, case included. The result is null when no node has that
    // label, which tests use to show that a table was removed; if several nodes share it, the last
    // one walked wins.
    ComPtr<ITableSource> sourceOf(const std::string& label)
    {
        ComPtr<ITableSource> found;
        kv::panes::ForEachTreeItem(tree, nullptr, [&](QTreeWidgetItem* item) {
            if (item->text(0).toStdString() == label) found = CKvTableContent::GetItemTableSource(item, tree);
        });
        return found;
    }
    // The value of field `field` in the first row of a table file, read afresh.
    static std::string firstValue(const QString& path, int field)
    {
        // The file is opened directly and not through the pane's source. An edit that lives only
        // in a session is therefore not seen here, and comparing the two shows whether a save has
        // reached the disk. The table must exist and have at least one row.
        auto table = kv::engine::openFeatureClass(path.toStdString()).query<ITable>();
        return kv::engine::toText(table->row(0)->value(field));
    }
    // Changes one value through the source's own data set. store() hands the changed row back to
    // the table; while a session runs, the file keeps its old value until the edits are saved. The
    // source must be non-null and its data set must be a table.
    static void editFirstRow(ITableSource* ts, int field, const std::string& text)
    {
        auto row = kv::com::query<ITable>(ts->dataset().get())->row(0);
        row->setValue(field, text);
        row->store();
    }

    ScopedResponders responders;
    kv::test::ShownProgram program;
    CWorkSpaceTableBar* pane = nullptr;
    CKvTableContent* tree = nullptr;
    QString dir;
    std::vector<QString> messages;
    std::deque<int> answers;
};

}  // namespace

TEST_F(TableContentsTest, TablesAreListedUnderTheFolderOfTheirData)
{
    struct Case {
        const char* path;
        const char* workspace;
        const char* label;
    };
    // Runs of separators collapse to one, so "/data//sub//rivers.csv" gives "/data/sub" and
    // "rivers.csv". The kind of separator is kept, a trailing one leaves the label empty, a bare
    // file name has an empty workspace, and a file directly under the root keeps "/" as its
    // workspace.
    const Case cases[] = {
        {"/data/roads.dbf", "/data", "roads.dbf"},
        {"/data//sub//rivers.csv", "/data/sub", "rivers.csv"},
        {"/data/sub/", "/data/sub", ""},
        {"C:\\data\\roads.dbf", "C:\\data", "roads.dbf"},
        {"C:\\\\data\\\\\\lakes.dbf", "C:\\data", "lakes.dbf"},
        {"roads.dbf", "", "roads.dbf"},
        {"/roads.dbf", "/", "roads.dbf"},
    };
    for (const Case& c : cases) {
        QString workspace, label;
        ASSERT_TRUE(CKvTableContent::ListingOf(sourceAt(c.path).get(), workspace, label)) << c.path;
        EXPECT_EQ(workspace.toStdString(), c.workspace) << c.path;
        EXPECT_EQ(label.toStdString(), c.label) << c.path;
    }
    // A source that names no data is not listed.
    QString workspace, label;
    // This source has neither a data set nor a name set, so there is no path to split and
    // ListingOf returns false.
    auto bare = kv::com::make<kv::engine::TableSource>();
    EXPECT_FALSE(CKvTableContent::ListingOf(bare.query<IUnknown>().get(), workspace, label));
}

TEST_F(TableContentsTest, AWorkspaceListsATableNameOnceWhateverItsCase)
{
    // Collects one entry for each insertion, in call order, with null standing for a refused one.
    // The indexes checked below follow from the order of the six calls.
    std::vector<QTreeWidgetItem*> notified;
    QObject listener;  // the connection ends with the test
    QObject::connect(tree, &CKvTableContent::tableSourceInserted, &listener,
                     [&](QTreeWidgetItem* node) { notified.push_back(node); });
    auto roads = sourceAt("/b/roads.dbf");
    EXPECT_TRUE(tree->InsertTableSource(roads.get(), true));
    EXPECT_TRUE(tree->InsertTableSource(sourceAt("/a/lakes.dbf").get(), false));
    // The same name in another case is listed already; the pane hears of it with no node.
    EXPECT_FALSE(tree->InsertTableSource(sourceAt("/b/ROADS.DBF").get(), true));
    // A listed table's own name counts as well.
    EXPECT_TRUE(tree->InsertTableSource(sourceAt("/b/x.dbf", "Rivers.DBF").get(), true));
    // Refused because the new label "rivers.dbf" equals the name "Rivers.DBF" of the listed x.dbf
    // when case is ignored. The reverse is no clash: lakes.dbf and Roads.dbf in "/a" both have the
    // name "t" and both are listed, so it is the new table's label that is compared.
    EXPECT_FALSE(tree->InsertTableSource(sourceAt("/b/rivers.dbf").get(), true));
    // Accepted although "/b" already lists roads.dbf, because names are compared within one
    // workspace only.
    EXPECT_TRUE(tree->InsertTableSource(sourceAt("/a/Roads.dbf").get(), true));
    ASSERT_EQ(notified.size(), 6u);
    EXPECT_EQ(notified[2], nullptr);
    EXPECT_EQ(notified[4], nullptr);
    // Workspaces and tables stand in the order in which they were first inserted, not sorted: "/b"
    // comes before "/a".
    EXPECT_EQ(listing(),
              (std::vector<std::vector<std::string>>{{"/b", "roads.dbf", "x.dbf"}, {"/a", "lakes.dbf", "Roads.dbf"}}));
    // The selection stays on the last table listed.
    EXPECT_EQ(tree->GetFirstSelectedSource().get(), sourceOf("Roads.dbf").query<IUnknown>().get());

    // Clients walk the tables in tree order through the control.
    auto control = pane->GetTableSourceControl().query<ITableSourceControl>();
    ASSERT_TRUE(control);
    std::vector<std::string> walked;
    // The control hands out a counted reference through a raw pointer. attach takes that reference
    // over without adding another, so every pointer returned must go into a ComPtr or it would
    // leak.
    IUnknown* next = nullptr;
    ASSERT_EQ(control->NextTableSourceItem(nullptr, &next), S_OK);
    for (ComPtr<IUnknown> at = ComPtr<IUnknown>::attach(next); at;) {
        walked.push_back(kv::com::query<ITableSource>(at.get())->name());
        // The current item is passed in to get the one after it. It must stay referenced during
        // the call, so at is replaced only afterwards. The end of the list is S_OK with a null
        // item, not an error code.
        ASSERT_EQ(control->NextTableSourceItem(at.get(), &next), S_OK);
        at = ComPtr<IUnknown>::attach(next);
    }
    EXPECT_EQ(walked.size(), 4u);
    // Starting from a source that is not listed ends the walk in the same way, with S_OK and null,
    // and does not begin again at the first table.
    EXPECT_EQ(control->NextTableSourceItem(sourceAt("/c/none.dbf").get(), &next), S_OK);
    EXPECT_EQ(next, nullptr);

    // Removing a workspace's only table leaves the workspace.
    control->RemoveTableSource(roads.get());
    tree->RemoveTableSource(sourceOf("x.dbf").get());
    EXPECT_EQ(listing(), (std::vector<std::vector<std::string>>{{"/b"}, {"/a", "lakes.dbf", "Roads.dbf"}}));
}

// A client may keep the control after the pane and its tree closed: it then
// answers every call and changes nothing.
TEST(TableContentsControl, AControlKeptAfterItsTreeClosedAnswersAndDoesNothing)
{
    const auto first = [](ITableSourceControl* control) {
        IUnknown* next = nullptr;
        EXPECT_EQ(control->NextTableSourceItem(nullptr, &next), S_OK);
        return ComPtr<IUnknown>::attach(next);
    };
    auto roads = sourceAt("/a/roads.dbf");
    ComPtr<ITableSourceControl> control;
    {
        CWorkSpaceTableBar pane(nullptr);
        ASSERT_EQ(pane.OnCreate(), 0);
        control = pane.GetTableSourceControl().query<ITableSourceControl>();
        ASSERT_TRUE(control);
        EXPECT_EQ(control->AddTableSource(roads.get()), S_OK);
        // Shows that the control really works while the tree is there. Without this, the null
        // results below would prove nothing.
        EXPECT_TRUE(kv::com::sameObject(first(control.get()), roads));
        ASSERT_TRUE(pane.tree());
        // The tree goes first while its pane still exists, so the control has to notice the loss
        // of the tree itself and cannot rely on the pane's end.
        delete pane.tree();
        EXPECT_FALSE(first(control.get()));
    }
    EXPECT_EQ(control->AddTableSource(roads.get()), S_OK);
    EXPECT_EQ(control->RemoveTableSource(roads.get()), S_OK);
    EXPECT_FALSE(first(control.get()));
    IUnknown** none = nullptr;
    // A null result pointer is still reported as E_POINTER with no tree left, so the argument
    // check does not depend on the tree.
    EXPECT_EQ(control->NextTableSourceItem(nullptr, none), E_POINTER);
}

TEST_F(TableContentsTest, CsvAndDbaseTablesSurviveSavingAndReopening)
{
    const QString csv = writeCsv(QStringLiteral("text"), QStringLiteral("notes.csv"));
    const QString dbf = copySample("columbus.dbf", QStringLiteral("base"), QStringLiteral("columbus.dbf"));
    // The name contains ".csv" and ".txt" but ends in ".bin", and the file is empty. It must be
    // refused without keeping the two real tables in the same choice from being added.
    const QString junk = dir + QStringLiteral("/text/junk.csv.txt.bin");
    QFile(junk).open(QIODevice::WriteOnly);
    // Clears the flag so that the next check can be met only by the adding of the tables.
    program.doc->SetModifiedFlag(false);
    addFiles({csv, dbf, junk});
    EXPECT_TRUE(program.doc->IsModified());
    const auto expected = std::vector<std::vector<std::string>>{{(dir + QStringLiteral("/text")).toStdString(), "notes.csv"},
                                                                {(dir + QStringLiteral("/base")).toStdString(), "columbus.dbf"}};
    EXPECT_EQ(listing(), expected);
    // The file that is no table is named to the user.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(junk));

    reopen();
    EXPECT_EQ(listing(), expected);
    EXPECT_FALSE(program.doc->IsModified());
    auto table = kv::com::query<ITable>(sourceOf("notes.csv")->dataset().get());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_GT(kv::com::query<ITable>(sourceOf("columbus.dbf")->dataset().get())->rowCount(), 0);

    // A table whose file went stays listed and is stored as it was read.
    ASSERT_TRUE(QFile::remove(csv));
    messages.clear();
    // The save inside this call happens after the file was deleted, so the document has to store
    // the table without its data. Loading then fails to read it, tells the user, and keeps the
    // entry.
    reopen();
    EXPECT_EQ(listing().size(), 2u);
    EXPECT_EQ(listing()[0][0], (dir + QStringLiteral("/text")).toStdString());
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().contains(QStringLiteral("notes"))) << messages.back().toStdString();
    // The file is put back before the last reopening, but the table in memory is still the unread
    // one. The save must therefore write out the path it was loaded with, or the listing could not
    // match again.
    writeCsv(QStringLiteral("text"), QStringLiteral("notes.csv"));
    reopen();
    EXPECT_EQ(listing(), expected);
}

TEST_F(TableContentsTest, StoppingEditsAsksPerTableAndCancelKeepsEverySession)
{
    EXPECT_FALSE(pane->CommandEnabled(ID_TABLES_START_EDITING));
    const QString a = copySample("columbus.dbf", QStringLiteral("e"), QStringLiteral("a.dbf"));
    const QString b = copySample("columbus.dbf", QStringLiteral("e"), QStringLiteral("b.dbf"));
    const QString c = copySample("columbus.dbf", QStringLiteral("e"), QStringLiteral("c.dbf"));
    addFiles({a, b, c});
    // The field is addressed by position, so it must exist in the sample. Its first value must
    // also differ from the texts written below, or the comparisons of file and session would tell
    // nothing.
    const int field = 5;
    const std::string before = firstValue(a, field);
    ASSERT_TRUE(pane->CommandEnabled(ID_TABLES_START_EDITING));
    pane->RunCommand(ID_TABLES_START_EDITING);
    EXPECT_TRUE(pane->editing());
    EXPECT_FALSE(pane->CommandEnabled(ID_TABLES_START_EDITING));
    EXPECT_TRUE(pane->CommandEnabled(ID_TABLES_STOP_EDITING));
    EXPECT_TRUE(pane->CommandEnabled(ID_TABLES_SAVE_EDITS));
    for (const char* t : {"a.dbf", "b.dbf", "c.dbf"}) editFirstRow(sourceOf(t).get(), field, "77");
    // The session shows the edit; the file does not have it yet.
    EXPECT_EQ(kv::engine::toText(kv::com::query<ITable>(sourceOf("a.dbf")->dataset().get())->row(0)->value(field)), "77");
    EXPECT_EQ(firstValue(a, field), before);

    // Yes saves the first, No passes the second, Cancel stops at the third.
    answers = {IDYES, IDNO, IDCANCEL};
    // The questions come in listing order. Yes writes a.dbf at once, while No for b.dbf throws
    // nothing away yet: the Cancel at c.dbf keeps all three sessions, and b.dbf still holds its
    // 77, as the save below shows.
    pane->RunCommand(ID_TABLES_STOP_EDITING);
    EXPECT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].toStdString(), "Save changes to 'a'?");
    EXPECT_EQ(firstValue(a, field), "77");
    EXPECT_EQ(firstValue(b, field), before);
    EXPECT_TRUE(pane->editing());
    // A running session is recognised by the data set answering to IWorkspaceEdit. After a
    // completed stop the same query gives null, which the end of this test relies on.
    for (const char* t : {"a.dbf", "b.dbf", "c.dbf"})
        EXPECT_TRUE(kv::com::query<IWorkspaceEdit>(sourceOf(t)->dataset().get())) << t;

    // Save Edits saves every table and keeps the sessions.
    answers.clear();
    pane->RunCommand(ID_TABLES_SAVE_EDITS);
    // This 77 is the edit answered with No earlier. It could be saved because the cancelled stop
    // left it in the session.
    EXPECT_EQ(firstValue(b, field), "77");
    EXPECT_EQ(firstValue(c, field), "77");
    EXPECT_TRUE(kv::com::query<IWorkspaceEdit>(sourceOf("b.dbf")->dataset().get()));

    // A stop answered throughout ends every session and the editing state;
    // only the table that holds an edit is asked about (a and b were saved).
    editFirstRow(sourceOf("c.dbf").get(), field, "88");
    answers = {IDNO};
    messages.clear();
    pane->RunCommand(ID_TABLES_STOP_EDITING);
    EXPECT_EQ(QStringList(messages.begin(), messages.end()), QStringList{QStringLiteral("Save changes to 'c'?")});
    EXPECT_FALSE(pane->editing());
    // The No discards 88, so the file keeps the 77 written by Save Edits.
    EXPECT_EQ(firstValue(c, field), "77");
    for (const char* t : {"a.dbf", "b.dbf", "c.dbf"})
        EXPECT_FALSE(kv::com::query<IWorkspaceEdit>(sourceOf(t)->dataset().get())) << t;
}

TEST_F(TableContentsTest, ATableWhoseSaveFailsKeepsItsSessionAndItsEdits)
{
    const QString a = copySample("columbus.dbf", QStringLiteral("f"), QStringLiteral("a.dbf"));
    const QString b = copySample("columbus.dbf", QStringLiteral("f"), QStringLiteral("b.dbf"));
    addFiles({a, b});
    const int field = 5;
    pane->RunCommand(ID_TABLES_START_EDITING);
    editFirstRow(sourceOf("a.dbf").get(), field, "55");
    editFirstRow(sourceOf("b.dbf").get(), field, "66");
    // The first file goes away, so its edits cannot be written.
    const QString aside = dir + QStringLiteral("/aside.dbf");
    ASSERT_TRUE(QFile::rename(a, aside));
    // The answers are used up in this order: Yes to saving a.dbf, OK to the message that it
    // failed, Yes to saving b.dbf. Without the OK in the middle, the second Yes would be spent on
    // the failure message.
    answers = {IDYES, IDOK, IDYES};
    // Called directly to get at the result, which is negative when a table could not be saved. The
    // failure of a.dbf does not stop the run: b.dbf is still written and its session ends, while
    // a.dbf keeps its session and its edits.
    EXPECT_LT(pane->EditTables(2, true), 0);
    // The message names the file that failed.
    const auto failures = std::count_if(messages.begin(), messages.end(), [&](const QString& m) {
        return m.startsWith(QStringLiteral("Update error!")) && m.contains(a);
    });
    EXPECT_EQ(failures, 1) << QStringList(messages.begin(), messages.end()).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(firstValue(b, field), "66");
    auto kept = kv::com::query<IWorkspaceEdit>(sourceOf("a.dbf")->dataset().get());
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->hasEdits());
    EXPECT_FALSE(kv::com::query<IWorkspaceEdit>(sourceOf("b.dbf")->dataset().get()));

    // Closing the document stops the edits; the failed table holds the document open.
    ASSERT_TRUE(QFile::rename(aside, a));
    program.doc->SetModifiedFlag(false);
    answers = {IDYES};
    messages.clear();
    pane->RunCommand(ID_TABLES_STOP_EDITING);
    EXPECT_EQ(firstValue(a, field), "55");
    EXPECT_FALSE(pane->editing());

    // Removing a table being edited asks too; Cancel keeps it listed.
    pane->RunCommand(ID_TABLES_START_EDITING);
    editFirstRow(sourceOf("b.dbf").get(), field, "99");
    // The remove command works on the marked nodes, so old marks are cleared before the two tables
    // are marked.
    kv::panes::ClearMarks(tree);
    kv::panes::ForEachTreeItem(tree, nullptr, [&](QTreeWidgetItem* item) {
        if (item->text(0) == QStringLiteral("b.dbf") || item->text(0) == QStringLiteral("a.dbf")) kv::panes::MarkItem(item);
    });
    answers = {IDCANCEL};
    messages.clear();
    // Tables are handled one by one: a.dbf is already gone when the Cancel for b.dbf comes, and it
    // is not put back. The editing state lasts as long as b.dbf keeps its session.
    pane->RunCommand(ID_TABLES_REMOVE_TABLES);
    // a.dbf, unchanged, goes unasked; b.dbf stays with its session.
    EXPECT_EQ(QStringList(messages.begin(), messages.end()), QStringList{QStringLiteral("Save changes to 'b'?")});
    EXPECT_FALSE(sourceOf("a.dbf"));
    ASSERT_TRUE(sourceOf("b.dbf"));
    EXPECT_TRUE(pane->editing());
    answers = {IDNO};
    // The mark on b.dbf outlived the cancelled removal, so the command can run again without
    // marking it anew. With the last table gone the editing state ends too, and the edit to 99 is
    // dropped, leaving 66 in the file.
    pane->RunCommand(ID_TABLES_REMOVE_TABLES);
    EXPECT_FALSE(sourceOf("b.dbf"));
    EXPECT_FALSE(pane->editing());
    EXPECT_EQ(firstValue(b, field), "66");
}

TEST_F(TableContentsTest, ATableSaveOntoAFullDiskSaysSoNamingTheFile)
{
    const QString a = copySample("columbus.dbf", QStringLiteral("g"), QStringLiteral("a.dbf"));
    addFiles({a});
    const int field = 5;
    const std::string before = firstValue(a, field);
    pane->RunCommand(ID_TABLES_START_EDITING);
    // Saved from the command and on removing the table: each tells the reason.
    for (const int command : {ID_TABLES_SAVE_EDITS, ID_TABLES_REMOVE_TABLES}) {
        SCOPED_TRACE(command);
        editFirstRow(sourceOf("a.dbf").get(), field, "44");
        kv::panes::ClearMarks(tree);
        kv::panes::ForEachTreeItem(tree, nullptr, [&](QTreeWidgetItem* item) {
            if (item->text(0) == QStringLiteral("a.dbf")) kv::panes::MarkItem(item);
        });
        // The queue is set afresh in every pass, so answers left over from one command cannot
        // reach the questions of the next.
        answers = {IDYES, IDOK};
        messages.clear();
        {
            // Makes writes fail with the disk-full error as long as the object lives. The inner
            // block ends it right after the command, so the checks below run with normal file
            // access.
            kv::files::ScopedWriteFault full(kv::files::ScopedWriteFault::At::Write, 0, ENOSPC);
            pane->RunCommand(command);
        }
        const auto told = std::count_if(messages.begin(), messages.end(), [&](const QString& m) {
            // The reason is compared with the system's own text for the error code, so the test
            // does not depend on the wording or language of the platform.
            return m.startsWith(QStringLiteral("Update error!")) && m.contains(a) && m.contains(qt_error_string(ENOSPC));
        });
        EXPECT_EQ(told, 1) << QStringList(messages.begin(), messages.end()).join(QLatin1Char('|')).toStdString();
        // The failed save must leave the old file whole and readable, not cut short or half
        // written.
        EXPECT_EQ(firstValue(a, field), before);
        // The table and its edits stay.
        ASSERT_TRUE(sourceOf("a.dbf"));
        EXPECT_TRUE(kv::com::query<IWorkspaceEdit>(sourceOf("a.dbf")->dataset().get())->hasEdits());
    }
}

// The start command runs once, before b.dbf exists in the pane. The editing state thus belongs to
// the pane and reaches tables added later, not just those listed when it began.
TEST_F(TableContentsTest, ATableAddedWhileEditingJoinsTheSession)
{
    addFiles({copySample("columbus.dbf", QStringLiteral("g"), QStringLiteral("a.dbf"))});
    pane->RunCommand(ID_TABLES_START_EDITING);
    addFiles({copySample("columbus.dbf", QStringLiteral("g"), QStringLiteral("b.dbf"))});
    EXPECT_TRUE(kv::com::query<IWorkspaceEdit>(sourceOf("b.dbf")->dataset().get()));
}

TEST_F(TableContentsTest, MenusFollowTheNodeAndCommandsWithoutTheirFeatureStayDisabled)
{
    addFiles({writeCsv(QStringLiteral("m"), QStringLiteral("n.csv"))});
    // The tree has three levels: the root, the workspaces below it, and the tables below those.
    // The nodes are fetched after the file is added, since the workspace node comes with its first
    // table.
    QTreeWidgetItem* root = tree->root();
    QTreeWidgetItem* workspace = root->child(0);
    QTreeWidgetItem* table = workspace->child(0);
    struct Case {
        QTreeWidgetItem* node;
        const char* menu;
        int actions;
    };
    for (const Case& c : {Case{root, "tableContentsMenu336", 3}, Case{workspace, "tableContentsMenu337", 2},
                          Case{table, "tableContentsMenu340", 8}}) {
        // The caller owns the menu, so the unique_ptr deletes it after each round. Both name and
        // number of actions are pinned, so adding an entry to one of these menus means changing
        // this table.
        std::unique_ptr<QMenu> menu(pane->BuildContextMenu(c.node));
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->objectName().toStdString(), c.menu);
        EXPECT_EQ(menu->actions().size(), c.actions) << c.menu;
    }
    for (int id : {ID_TABLES_OPEN_TABLE, ID_TABLES_EXPORT_TABLE})
        EXPECT_FALSE(pane->CommandEnabled(id)) << id;
    // Properties is the pane's own: the marked table's sheet, titled with its name.
    kv::panes::ClearMarks(tree);
    kv::panes::MarkItem(table);
    ASSERT_TRUE(pane->CommandEnabled(ID_TABLES_TABLE_PROPERTIES));
    QString title;
    // Stands in for the user: it notes the title of the sheet and closes it with Cancel. It holds
    // a reference to a local variable and is therefore removed again right after the command.
    UiSeam::setDialogResponder([&](QDialog& d) {
        title = d.windowTitle();
        return int(IDCANCEL);
    });
    pane->RunCommand(ID_TABLES_TABLE_PROPERTIES);
    UiSeam::setDialogResponder({});
    // The word's text brings its own leading blank, as on layers' sheets.
    EXPECT_EQ(title, QStringLiteral("n  Properties"));
    // Joins are the pane's own: a marked table can always get one.
    EXPECT_TRUE(pane->CommandEnabled(ID_LAYER_CREATE_JOIN));

    // Select All marks the tables only; Collapse All folds the root and the workspaces.
    kv::panes::MarkItem(root);
    pane->RunCommand(ID_TABLES_SELECT_ALL);
    EXPECT_FALSE(kv::panes::IsMarked(root));
    EXPECT_TRUE(kv::panes::IsMarked(table));
    EXPECT_EQ(tree->CountSelected(2), 1);
    pane->RunCommand(ID_TABLES_COLLAPSE_ALL);
    EXPECT_FALSE(root->isExpanded());
    EXPECT_FALSE(workspace->isExpanded());
}

TEST_F(TableContentsTest, AddedTablesBringThePaneToTheFront)
{
    QDockWidget* tables = program.frame->dockPane(ID_PANE_TABLE_CONTENTS);
    QDockWidget* layers = program.frame->dockPane(ID_PANE_MAP_CONTENTS);
    ASSERT_TRUE(tables && layers);
    layers->raise();
    // Raising a dock pane takes effect through the event loop, so pending events are handled
    // before the visible regions are read.
    QCoreApplication::processEvents();
    // The table pane must be fully covered at the start, or its being visible later would not show
    // that adding a table raised it.
    ASSERT_TRUE(tables->visibleRegion().isEmpty());
    addFiles({writeCsv(QStringLiteral("front"), QStringLiteral("n.csv"))});
    QCoreApplication::processEvents();
    EXPECT_FALSE(tables->visibleRegion().isEmpty());
    // That the layers are hidden now shows that the two panes share one place and have changed
    // over, and are not simply both in view.
    EXPECT_TRUE(layers->visibleRegion().isEmpty());
}

TEST_F(TableContentsTest, ANewDocumentStartsWithoutEditing)
{
    addFiles({copySample("columbus.dbf", QStringLiteral("n"), QStringLiteral("a.dbf"))});
    pane->RunCommand(ID_TABLES_START_EDITING);
    ASSERT_TRUE(pane->editing());
    // Closing asks about the table's edits, then about the document.
    answers = {IDNO, IDNO};
    ASSERT_TRUE(program.app->OnFileNew());
    EXPECT_FALSE(pane->editing());
    EXPECT_FALSE(pane->CommandEnabled(ID_TABLES_STOP_EDITING));
    // A table of the new document is not put into a session.
    addFiles({copySample("columbus.dbf", QStringLiteral("n2"), QStringLiteral("b.dbf"))});
    // The counterpart of the test where an added table joins the session: the editing state of the
    // closed document must not carry over to tables of the next one.
    EXPECT_FALSE(kv::com::query<IWorkspaceEdit>(sourceOf("b.dbf")->dataset().get()));
}

TEST_F(TableContentsTest, ATableKeepsTheRelatesMadeFromItsMenu)
{
    addFiles({writeCsv(QStringLiteral("r"), QStringLiteral("a.csv")), writeCsv(QStringLiteral("r"), QStringLiteral("b.csv"))});
    kv::panes::ClearMarks(tree);
    kv::panes::ForEachTreeItem(tree, nullptr, [&](QTreeWidgetItem* item) {
        if (item->text(0) == QStringLiteral("a.csv")) kv::panes::MarkItem(item);
    });
    ASSERT_TRUE(pane->CommandEnabled(ID_LAYER_CREATE_RELATE));
    EXPECT_FALSE(pane->CommandEnabled(ID_LAYER_REMOVE_RELATE_FIRST));
    EXPECT_FALSE(pane->CommandEnabled(ID_LAYER_REMOVE_ALL_RELATES));
    // The dialog offers the other table only, with the name the next number gives.
    std::vector<std::string> offered;
    // Acts as a user who accepts the dialog as it comes up: it notes the proposed name and the
    // tables offered, then returns OK without changing anything. The relates checked below
    // therefore hold the dialog's defaults.
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* name = d.findChild<QLineEdit*>(QStringLiteral("relateName"));
        auto* table = d.findChild<QComboBox*>(QStringLiteral("joinTable"));
        EXPECT_TRUE(name && table);
        // EXPECT_TRUE does not leave the lambda, so this keeps the missing controls from being
        // used. Cancel then makes no relate and the count below fails.
        if (!name || !table) return int(IDCANCEL);
        offered.push_back(name->text().toStdString());
        for (int i = 0; i < table->count(); ++i) offered.push_back(table->itemText(i).toStdString());
        return int(IDOK);
    });
    program.doc->SetModifiedFlag(false);
    pane->RunCommand(ID_LAYER_CREATE_RELATE);
    pane->RunCommand(ID_LAYER_CREATE_RELATE);
    // Both runs add to one flat list, a name followed by the tables offered. The relate's own
    // table "a" is not among them, and the second run proposes the next number, 2, because the
    // first relate exists by then.
    EXPECT_EQ(offered, (std::vector<std::string>{"Relate 1", "b", "Relate 2", "b"}));
    EXPECT_TRUE(program.doc->IsModified());
    auto relates = sourceOf("a.csv").query<ILayerRelates>();
    ASSERT_EQ(relates->relateCount(), 2);
    EXPECT_EQ(relates->relateAt(0).query<IRelateDefinition>()->tableField(), "iso_a3");

    reopen();
    // Reopening creates new sources, so the relates are fetched again. The old pointer would still
    // show the object of the closed document and prove nothing about what was stored.
    relates = sourceOf("a.csv").query<ILayerRelates>();
    ASSERT_EQ(relates->relateCount(), 2);
    EXPECT_EQ(relates->relateAt(1).query<IRelateDefinition>()->name(), "Relate 2");
    EXPECT_EQ(relates->relateAt(1).query<IRelateDefinition>()->tableName(), "b");
    // "Relate" of the Remove list takes the first; Remove All the rest.
    kv::panes::ClearMarks(tree);
    kv::panes::ForEachTreeItem(tree, nullptr, [&](QTreeWidgetItem* item) {
        if (item->text(0) == QStringLiteral("a.csv")) kv::panes::MarkItem(item);
    });
    pane->RunCommand(ID_LAYER_REMOVE_RELATE_FIRST);
    ASSERT_EQ(relates->relateCount(), 1);
    // Removing the first relate moves the second to index 0, and it keeps the name "Relate 2"
    // without being numbered again.
    EXPECT_EQ(relates->relateAt(0).query<IRelateDefinition>()->name(), "Relate 2");
    pane->RunCommand(ID_LAYER_REMOVE_ALL_RELATES);
    EXPECT_EQ(relates->relateCount(), 0);
    EXPECT_FALSE(pane->CommandEnabled(ID_LAYER_REMOVE_ALL_RELATES));
}

TEST_F(TableContentsTest, AddTableOffersTheFoldersTablesNotListedYetAndOpensTheChosenOnes)
{
    addFiles({writeCsv(QStringLiteral("more"), QStringLiteral("A.csv"))});
    copySample("columbus.dbf", QStringLiteral("more"), QStringLiteral("columbus.dbf"));
    writeCsv(QStringLiteral("more"), QStringLiteral("b.csv"));
    // Differs from the listed A.csv in case only. Where the file system ignores case this writes
    // the same file again with the same content, so the expected offer holds on both kinds of
    // system.
    writeCsv(QStringLiteral("more"), QStringLiteral("a.csv"));
    // Neither a table nor listed: a text of another kind and a sub-folder.
    QFile other(dir + QStringLiteral("/more/readme.md"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    QDir().mkpath(dir + QStringLiteral("/more/sub"));
    QTreeWidgetItem* workspace = tree->root()->child(0);
    ASSERT_TRUE(workspace);
    kv::panes::ClearMarks(tree);
    kv::panes::MarkItem(workspace);

    QStringList offered;
    // Starts as true so that a dialog that never opens, or lacks its controls, fails the check for
    // a disabled button instead of passing it by chance.
    bool okAtStart = true;
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* list = d.findChild<QListWidget*>();
        auto* ok = qobject_cast<QPushButton*>(kv::framework::findControl(&d, 1));
        if (!list || !ok) return int(IDCANCEL);
        for (int i = 0; i < list->count(); ++i) offered << list->item(i)->text();
        // The state of the button is read before anything is selected, because it is the dialog as
        // first shown that must not allow OK.
        okAtStart = ok->isEnabled();
        list->selectAll();
        return int(IDOK);
    });
    ASSERT_TRUE(pane->CommandEnabled(ID_TABLES_ADD_TABLE));
    pane->RunCommand(ID_TABLES_ADD_TABLE);
    // "A.csv" is listed already, and so counts "a.csv": the case of a name does not count.
    EXPECT_EQ(offered, QStringList({"b.csv", "columbus.dbf"}));
    EXPECT_FALSE(okAtStart);
    const auto rows = listing();
    ASSERT_EQ(rows.size(), 1u);
    // The first entry is the workspace label, a scratch path, and is skipped. The added tables
    // follow the one already listed, in the order of the dialog's list.
    EXPECT_EQ(std::vector<std::string>(rows[0].begin() + 1, rows[0].end()),
              (std::vector<std::string>{"A.csv", "b.csv", "columbus.dbf"}));
}

TEST_F(TableContentsTest, ATableKeptOfflineIsReadOnceTheUserAllowsItsPlace)
{
    const QByteArray rows = "iso_a3,note\nFRA,one\nDEU,two\n";
    kv::test::TestHttpServer server(kv::test::TestHttpServer::Mode::Answer, rows.toStdString());
    // The table is first added as an ordinary local file, which gives a valid saved document in
    // which only the path has to be changed.
    addFiles({writeCsv(QStringLiteral("net"), QStringLiteral("remote.csv"))});
    const QString path = dir + QStringLiteral("/net-table.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(path));
    // As someone else saved it: the table reads from a server.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    // Matches the whole path attribute that ends in remote.csv. Excluding quotes inside the value
    // keeps the match from running on into a neighbouring attribute.
    const QRegularExpression stored(QStringLiteral("path=\"[^\"]*remote\\.csv\""));
    ASSERT_TRUE(text.contains(stored));
    text.replace(stored, QStringLiteral("path=\"/vsicurl/%1\"").arg(QString::fromStdString(server.url("remote.csv"))));
    // Truncate is needed because the new text can be shorter than the old, and leftover bytes at
    // the end would spoil the document.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    file.close();

    int answer = IDCANCEL, asked = 0;
    // Captures answer by reference, so changing the variable later turns the refusal into consent
    // without installing another responder.
    UiSeam::setDialogResponder([&](QDialog&) {
        ++asked;
        return answer;
    });
    // Gives null unless exactly one table is listed, so the assertions on it check the count as
    // well. It asks anew each time and so sees the data set that is current at that moment.
    auto onlyTable = [] {
        const auto listed = tableContents().listedTableSources();
        return listed.size() == 1 ? kv::com::query<ITableSource>(listed.front().get()) : ComPtr<ITableSource>();
    };
    ASSERT_TRUE(program.app->OpenDocumentFile(path));
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(onlyTable());
    EXPECT_FALSE(onlyTable()->dataset());
    // Refusing must mean that the server was not even contacted. Checking just for a missing data
    // set would let a connection made before the question go unnoticed.
    EXPECT_EQ(server.connections(), 0);
    EXPECT_EQ(OfflineNetworkPlaces(*program.view), std::set<std::string>{server.place()});

    // Allowed later: the table reads its data at once, as the layers do.
    answer = IDOK;
    ASSERT_TRUE(AllowOfflineNetworkData(*program.view, nullptr));
    EXPECT_GT(server.connections(), 0);
    ASSERT_TRUE(onlyTable());
    // The data set was null before and is there now without the document being opened again:
    // allowing the place fills in the source that is already listed.
    auto table = kv::com::query<ITable>(onlyTable()->dataset().get());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rowCount(), 2);
    auto second = table->row(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(kv::engine::toText(second->value(second->fields()->find("iso_a3"))), "DEU");
    EXPECT_TRUE(OfflineNetworkPlaces(*program.view).empty());
}

// Data opened other than by Add Data or with a document (here a table added
// to the table contents) tells what its opening settled on its own too.
TEST_F(TableContentsTest, ATableWhoseOpeningSettledACutShortSaveSaysSo)
{
    const QString table = copySample("nc.dbf", QStringLiteral("settled"), QStringLiteral("counties.dbf"));
    const QString folder = QFileInfo(table).absolutePath();
    // What a save of it left when its program died before the save was decided.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral(".kvsave-dead01")));
    {
        // The inner block closes the file, so its text is on disk before the table is opened. It
        // names its target by file name alone, and that name must match the table copied above.
        QFile owner(QDir(folder).filePath(QStringLiteral(".kvsave-dead01/.owner")));
        ASSERT_TRUE(owner.open(QIODevice::WriteOnly));
        owner.write("kestrava save 1\ntarget counties.dbf\n");
    }
    messages.clear();
    addFiles({table});
    // Lets anything queued during the opening run before the folder and the messages are checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral(".kvsave-dead01"))));
    int told = 0;
    // Each message that names the table and speaks of a roll-back adds one. Asking for exactly one
    // catches a report given twice as well as a missing one.
    for (const QString& m : messages) told += m.contains(table) && m.contains(QStringLiteral("rolled back"));
    EXPECT_EQ(told, 1) << (messages.empty() ? std::string() : messages.back().toStdString());
}
