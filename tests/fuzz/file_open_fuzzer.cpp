// Documents (".kvd") opened with File > Open in the running program: the
// application object, its main frame shown (offscreen) and every service the
// program installs at start-up, so the page layout, the bars and docking
// layout, the contents' collapsed rows and the stand-alone tables of a
// document are read by their own readers. A document that opens is saved to
// another file and closed with File > Close; one that cannot be used is
// refused with a message (answered headless) and the new document stays.
#include <QCoreApplication>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "document/IDocumentHost.h"
#include "document/IMapContents.h"
#include "document/IPageLayout.h"
#include "document/ITableContents.h"
#include "resources/ids/Ids.h"
#include "tests/fuzz/FuzzProgram.h"

namespace {
kv::fuzz::FuzzProgram* program = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    program = &kv::fuzz::startProgram(argc, argv);
    // The parts of a document this harness is for are read only when the
    // program installed their readers.
    if (!pageLayoutSlot().installed() || !documentHostSlot().installed() || !mapContentsSlot().installed() ||
        !tableContentsSlot().installed())
        std::abort();
    // Layers of the seed documents name these small files beside the document.
    kv::fuzz::copyIntoScratch(KV_FUZZ_DATA);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = QString::fromStdString(kv::fuzz::writeScratch("input.kvd", data, size));
    if (program->app->OpenDocumentFile(path)) {
        QCoreApplication::processEvents();
        // What was read is written again whole.
        program->doc->DoSave(QString::fromStdString((kv::fuzz::scratchFolder() / "saved.kvd").string()));
    }
    QCoreApplication::processEvents();
    program->forget();
    program->run(kv::ids::ID_FILE_CLOSE);
    QCoreApplication::processEvents();
    kv::framework::UiSeam::clearLog();
    return 0;
}
