// Projects of the old 3.0 program (".kvp"), read as the import command reads
// them: the anchors found by search, the old main frame's tail, the layer tree
// with its coordinate systems and CAD records. The input is read as it comes
// and once more behind the English About caption, so that the records after
// the anchors are reached from any bytes. A project is read (a damaged group
// ending only itself, said in its messages) or refused with a reason; nothing
// else may come out of it.
//
// A project that reads is then imported by File > Import in the running
// program, saved as a document and opened again: what the import made must be
// written (the save may not refuse it) and read back whole, the same layers
// and the same elements on the page and on the map.
#include <QByteArray>
#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "engine/carto/IMap.h"
#include "engine/carto/IMapElements.h"
#include "engine/elements/IGraphicsLayer.h"
#include "layout/CLayoutView.h"
#include "legacy/LegacyProjectReader.h"
#include "resources/ids/Ids.h"
#include "tests/fuzz/FuzzProgram.h"

namespace {

kv::fuzz::FuzzProgram* program = nullptr;

bool read(const QByteArray& bytes)
{
    const kv::legacy::LegacyReadResult result = kv::legacy::readLegacyProject(bytes, QStringLiteral("/fuzz/p/x.kvp"));
    if (result.project.has_value() == !result.error.isEmpty()) std::abort();
    return result.project.has_value();
}

// Layers of the map (groups counted with their children) and elements of
// the map's graphics and of the page.
struct Shown {
    int32_t layers = 0, mapElements = 0, pageElements = 0;
    bool operator==(const Shown&) const = default;
};

int32_t countLayers(ILayerGroup* group)
{
    int32_t n = 0;
    for (int32_t i = 0; group && i < group->count(); ++i) {
        auto layer = group->layer(i);
        n += 1 + countLayers(layer.query<ILayerGroup>().get());
    }
    return n;
}

Shown shown()
{
    Shown s;
    auto map = program->view->GetActiveMap();
    s.layers = countLayers(map.query<ILayerGroup>().get());
    if (auto elements = map.query<IMapElements>())
        for (int32_t i = 0; i < elements->layerCount(); ++i)
            if (auto layer = elements->layerAt(i).query<IGraphicsLayer>()) s.mapElements += layer->count();
    if (auto* page = qobject_cast<CLayoutView*>(program->frame->layoutView()))
        if (auto layer = page->graphicsLayer()) s.pageElements = layer->count();
    return s;
}

void importSaveAndReopen(const QByteArray& bytes)
{
    const std::string project = kv::fuzz::writeScratch("input.kvp", reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                       static_cast<size_t>(bytes.size()));
    const QString saved = QString::fromStdString((kv::fuzz::scratchFolder() / "imported.kvd").string());
    std::filesystem::remove(saved.toStdString());
    kv::framework::UiSeam::setFileResponder([&](const kv::framework::FileDialogRequest&) {
        kv::framework::FileDialogResult result;
        result.accepted = true;
        result.files << QString::fromStdString(project);
        return result;
    });
    program->run(kv::ids::ID_FILE_IMPORT_PROJECT);
    kv::framework::UiSeam::setFileResponder({});
    QCoreApplication::processEvents();
    const Shown imported = shown();
    // What the import made is written, and read back as it was.
    if (!program->doc->OnSaveDocument(saved)) std::abort();
    program->forget();
    if (!program->doc->OnOpenDocument(saved)) std::abort();
    QCoreApplication::processEvents();
    if (!(shown() == imported)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    program = &kv::fuzz::startProgram(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // A version record of format 3008 and an About caption ahead of the input.
    static const QByteArray head = QByteArray::fromHex("0007312E302E312E34C00B0000") + QByteArray("\x12&About Kestrava...") +
                                   QByteArray(8, '\0');
    const bool plain = read(input);
    const bool behindCaption = read(head + input);
    if (plain || behindCaption) importSaveAndReopen(plain ? input : head + input);
    QCoreApplication::processEvents();
    program->forget();
    program->run(kv::ids::ID_FILE_CLOSE);
    QCoreApplication::processEvents();
    kv::framework::UiSeam::clearLog();
    return 0;
}
