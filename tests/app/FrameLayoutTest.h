#pragma once
// The program shown with an empty user template folder, for tests of saved
// bar layouts and templates.
#include <QDir>

#include "app/TemplateFiles.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ShownProgram.h"

struct FrameLayoutTest : AppTest {
    kv::test::ShownProgram program;
    CKestrava3App* app = nullptr;
    CMainFrame* frame = nullptr;
    CKestrava3Doc* doc = nullptr;

    void SetUp() override
    {
        AppTest::SetUp();
        QDir(UserTemplateFolder()).removeRecursively();
        ASSERT_TRUE(program.start(QSize(1000, 700)));
        app = program.app.get();
        frame = program.frame;
        doc = program.doc;
    }
    void TearDown() override
    {
        if (doc) doc->SetModifiedFlag(false);
        program.app.reset();
        QDir(UserTemplateFolder()).removeRecursively();
        AppTest::TearDown();
    }
};
