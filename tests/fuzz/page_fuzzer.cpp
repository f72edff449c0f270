// What the page and the graphics take from outside, read in the running
// program with a document of one layer: the first byte chooses
//  - even: a layout template (".lyt", the rest of the input): listed by the
//    Layout Template dialog's reader with its thumbnail, applied to the page,
//    the page drawn, written again as a template with a thumbnail, and that
//    file listed and applied in turn (what the program writes it must read);
//  - odd: drawing objects on the clipboard (the rest of the input in the
//    clipboard format of copied graphics), pasted with Edit > Paste onto the
//    map and onto the page, each drawn, copied and deleted again.
// Each input ends with File > Close, so the next starts from a new document.
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "common/graphics/GraphicElements.h"
#include "layout/CLayoutView.h"
#include "layout/CTemplateDlg.h"
#include "resources/ids/Ids.h"
#include "tests/fuzz/FuzzProgram.h"

using namespace kv::ids;

namespace {

kv::fuzz::FuzzProgram* program = nullptr;
CLayoutView* page = nullptr;
QString layerPath;
QString writtenTemplate;

void drawPage()
{
    QImage image(page->size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    page->DrawPage(painter);
}

void readTemplate(const QString& path)
{
    QImage thumbnail;
    CTemplateDlg::ReadTemplateFile(path, &thumbnail);
    QString error;
    if (!page->LoadTemplate(path, &error)) return;
    drawPage();
    if (!page->WriteTemplate(writtenTemplate, QStringLiteral("Written"), true, &error)) return;
    if (!CTemplateDlg::ReadTemplateFile(writtenTemplate, &thumbnail) || !page->LoadTemplate(writtenTemplate, &error))
        std::abort();
    drawPage();
}

void putOnClipboard(const QByteArray& bytes)
{
    auto* mime = new QMimeData;
    mime->setData(RegisterDrawingObjectsFormat(), bytes);
    QGuiApplication::clipboard()->setMimeData(mime);
}

// Pasted, drawn, then copied and deleted (what was pasted stays selected).
void pasteGraphics(const QByteArray& bytes)
{
    mapViewSettings().currentToolId = ID_DRAW_SELECT_GRAPHICS;
    putOnClipboard(bytes);
    program->run(ID_EDIT_PASTE);
    program->view->RenderMapImage();
    program->run(ID_EDIT_COPY);
    program->run(ID_EDIT_CLEAR);
    program->frame->OnLayoutView();
    drawPage();
    putOnClipboard(bytes);
    program->run(ID_EDIT_PASTE);
    drawPage();
    program->run(ID_EDIT_COPY);
    program->run(ID_EDIT_CLEAR);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    program = &kv::fuzz::startProgram(argc, argv);
    page = qobject_cast<CLayoutView*>(program->frame->layoutView());
    if (!page) std::abort();
    kv::fuzz::copyIntoScratch(KV_FUZZ_DATA);
    layerPath = QString::fromStdString((kv::fuzz::scratchFolder() / "counties.shp").string());
    writtenTemplate = QString::fromStdString((kv::fuzz::scratchFolder() / "written.lyt").string());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    if (!program->view->AddDataFileToMap(program->view->GetActiveMap().get(), layerPath, true)) std::abort();
    QCoreApplication::processEvents();
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] % 2 == 0) {
        program->frame->OnLayoutView();
        drawPage();
        readTemplate(QString::fromStdString(kv::fuzz::writeScratch("input.lyt", data + 1, size - 1)));
    } else {
        pasteGraphics(rest);
    }
    QCoreApplication::processEvents();
    program->frame->OnMapView();
    program->forget();
    program->run(ID_FILE_CLOSE);
    QGuiApplication::clipboard()->clear();
    QCoreApplication::processEvents();
    kv::framework::UiSeam::clearLog();
    return 0;
}
