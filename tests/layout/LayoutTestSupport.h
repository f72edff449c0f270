#pragma once
// The program started with its page layout shown: the frame, the map view,
// the document and the page-layout view, with one map of squares.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QtTest/QTest>

#include <QPrinter>

#include "app/PrinterDefaults.h"
#include "layout/CLayoutView.h"
#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"
#include "tests/app/ShownProgram.h"
#include "tests/document/DocumentFixtures.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestSupport.h"

namespace kv::test {

// Where a page test saves a document of that name: the scratch folder.
inline QString savedPath(const char* name) { return QString::fromStdString(scratchDir()) + QLatin1Char('/') + name; }

// Writes a copy of the file from under savedPath(name) whose text has the
// first capture of what replaced by with; empty when what is not found.
inline QString copyWithChange(const QString& from, const char* name, const QRegularExpression& what, const QString& with)
{
    QString text = QString::fromUtf8(readAll(from));
    const QRegularExpressionMatch found = what.match(text);
    if (!found.hasMatch()) return {};
    text.replace(found.capturedStart(1), found.capturedLength(1), with);
    const QString path = savedPath(name);
    writeAll(path, text.toUtf8());
    return path;
}

struct LayoutProgram : ::testing::Test {
    ShownProgram program;
    CLayoutView* layout = nullptr;

    void SetUp() override
    {
        qputenv("KESTRAVA_HOME", QByteArray::fromStdString(scratchDir()));
        SetAppPrinterDefaults(nullptr);
        mapViewSettings().currentToolId = 0;
        ASSERT_TRUE(program.start());
        auto layers = program.view->GetActiveMap().query<ILayerGroup>();
        ASSERT_TRUE(layers);
        layers->add(squaresLayer("Squares", {{0, 0, 10}, {20, 20, 10}}).query<IMapLayer>().get());
        program.frame->OnLayoutView();
        layout = qobject_cast<CLayoutView*>(program.frame->layoutView());
        ASSERT_TRUE(layout) << "the page-layout view takes the layout's place";
        layout->resize(800, 600);
        QCoreApplication::processEvents();
    }
    void TearDown() override { SetAppPrinterDefaults(nullptr); }

    // A painting of the view as the screen gets it (sets the page up).
    QImage paintPage()
    {
        QImage image(layout->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        layout->DrawPage(p);
        return image;
    }
    // The last element of the page of the given kind (the default page has one
    // map frame, one title and one legend).
    template <class Kind>
    kv::com::ComPtr<IMapElement> pageElementOf()
    {
        kv::com::ComPtr<IMapElement> found;
        auto layer = layout->graphicsLayer();
        for (int32_t i = 0; layer && i < layer->count(); ++i)
            if (auto e = layer->element(i); e.query<Kind>()) found = e;
        return found;
    }
    bool run(int id) { return program.frame->router()->execute(id); }
    // Draws a text with the Draw toolbar's Text tool: a click on the page
    // at the view point and the words typed in the editor it opens; false
    // when no editor opened.
    bool drawText(QPoint at, const QString& words)
    {
        if (!run(kv::ids::ID_DRAW_TEXT)) return false;
        QTest::mouseClick(layout, Qt::LeftButton, {}, at);
        QLineEdit* editor = nullptr;
        for (auto* e : layout->findChildren<QLineEdit*>(QStringLiteral("drawTextEditor")))
            if (e->isVisible()) editor = e;
        if (!editor) return false;
        QTest::keyClicks(editor, words);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        return true;
    }
    bool enabled(int id)
    {
        QAction* a = program.frame->router()->action(id);
        program.frame->router()->updateAction(a);
        return a->isEnabled();
    }
};

}  // namespace kv::test
