// Documents (".kvd") opened from disk: the input is the file, opened into a
// new document with its map view as File > Open does. A file that cannot be
// used is refused with a message; the harness answers every message headless.
#include <QCoreApplication>
#include <QString>
#include <cstdint>
#include <string>

#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/SampleDocument.h"
#include "platform/framework/UiSeam.h"
#include "tests/fuzz/FuzzApplication.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    kv::fuzz::startOffscreenApplication(argc, argv);
    RegisterDocumentClasses();
    kv::fuzz::copyIntoScratch(KV_FUZZ_DATA);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = QString::fromStdString(kv::fuzz::writeScratch("input.kvd", data, size));
    auto* view = new CKestrava3View;
    {
        CKestrava3Doc doc;
        doc.setMapView(view);
        doc.OnNewDocument();
        doc.OnOpenDocument(path);
        QCoreApplication::processEvents();
    }
    delete view;
    kv::framework::UiSeam::clearLog();
    return 0;
}
