/*
 * Each test starts the program anew and reaches the table window through the pane's own commands,
 * with the file dialog answered by a responder. A test then clicks in the grid to set what a
 * command acts on, and calls choose() with a menu id and a command id. Edits touch a fresh copy of
 * the sample, so they do not carry over to the next test.
 */
#pragma once
// The shown program with a copy of a dBase table added to the table contents
// and its table window open; choose() picks a popup menu's entry as the user does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>

#include "app/CKestrava3App.h"
#include "panes/CKvTableContent.h"
#include "panes/CWorkSpaceTableBar.h"
#include "panes/InstallPanes.h"
#include "panes/TreeFunctions.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tables/CDlgDBTable.h"
#include "tables/RegisterTableWindows.h"
#include "tests/app/ShownProgram.h"
#include "tests/support/TestSupport.h"

class StandaloneTableTest : public ::testing::Test {
protected:
    // The scratch folder the copy goes to, one per test file.
    explicit StandaloneTableTest(QString folder) : folder_(std::move(folder)) {}

    void SetUp() override
    {
        using namespace kv::framework;
        kv::tables::RegisterTableWindows();
        CKestrava3App::SetProgramFolder(QString::fromStdString(kv::test::sourceDir()) + QStringLiteral("/data"));
        ASSERT_TRUE(program.start());
        pane = kv::panes::TableContentsPane();
        ASSERT_TRUE(pane);
        const QString dir = QString::fromStdString(kv::test::scratchDir()) + QLatin1Char('/') + folder_;
        QDir().mkpath(dir);
        const QString path = dir + QStringLiteral("/columbus.dbf");
        // QFile::copy does not overwrite, so a copy left by an earlier test has to go first.
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(QString::fromStdString(kv::test::samplePath("columbus.dbf")), path));
        // The copy takes over the sample's permissions; without this a read-only sample would give
        // a table that cannot be edited.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // Captures path by value because the responder is called after this scope could have
        // ended.
        UiSeam::setFileResponder([path](const FileDialogRequest&) { return FileDialogResult{true, {path}, 1}; });
        pane->RunCommand(kv::ids::ID_TABLES_ADD_FROM_FILE);
        kv::panes::ClearMarks(pane->tree());
        kv::panes::MarkItem(pane->tree()->root()->child(0)->child(0));
        pane->RunCommand(kv::ids::ID_TABLES_OPEN_TABLE);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<CDlgDBTable*>(w); t && t->isVisible()) window = t;
        ASSERT_TRUE(window);
        window->resize(700, 400);
        window->grab();
    }
    // Runs even when an assertion ended SetUp early, so it must not rely on window or pane being
    // set.
    void TearDown() override
    {
        delete menu;
        CKestrava3App::SetProgramFolder({});
    }
    // False when the entry is missing or disabled.
    bool choose(int menuId, int id)
    {
        delete menu;
        menu = window->BuildPopupMenu(menuId);
        for (QAction* a : menu ? menu->actions() : QList<QAction*>())
            if (a->data().toInt() == id && a->isEnabled()) {
                // The loop ends right after the trigger, so the menu's actions are not walked
                // again once the command has run.
                a->trigger();
                return true;
            }
        return false;
    }

    // Declared before program and so destroyed after it.
    kv::framework::ScopedResponders responders;
    kv::test::ShownProgram program;
    CWorkSpaceTableBar* pane = nullptr;
    CDlgDBTable* window = nullptr;
    QPointer<QMenu> menu;

private:
    QString folder_;
};
