// The small files a user is handed or keeps in the settings folder, each read
// by its own reader in the running program; the first byte chooses, the rest
// is the file:
//  0  an expression file (".exp") loaded into Select By Attributes on a layer
//     of the sample data, the layer's features selected by it, and the clause
//     saved to another file, which must read back as the clause saved;
//  1  the favourite coordinate systems, read as the Coordinate System page
//     reads them, written as it writes them and read again (same count);
//  2  the recent-layer list, read by a new document and written back when
//     the document goes;
//  3  the scale list, read into the frame's scale box (each of the first
//     scales then chosen) and by the Customize dialog's scale page, which
//     writes it and reads it again (same scales);
//  4  the start-up user-interface template ("Default.ddt"), applied by
//     File > New and listed by the Template Manager; the frame's look is then
//     written as a template and that one read again.
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "app/CCustPropScale.h"
#include "app/TemplateFiles.h"
#include "common/files/UserFolders.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlNodes.h"
#include "panes/FavoriteCoordinateSystems.h"
#include "resources/ids/Ids.h"
#include "tables/CDlgSelByAtt.h"
#include "tables/ExpressionFile.h"
#include "tables/SelectionToolWindows.h"
#include "tests/fuzz/FuzzProgram.h"

using kv::framework::UiSeam;

namespace {

kv::fuzz::FuzzProgram* program = nullptr;
QString layerPath;

QString scratchPath(const char* name) { return QString::fromStdString((kv::fuzz::scratchFolder() / name).string()); }

void writeFile(const QString& path, const uint8_t* data, size_t size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
}

void expressionFile(const uint8_t* data, size_t size)
{
    const QString input = QString::fromStdString(kv::fuzz::writeScratch("input.exp", data, size));
    const QString written = scratchPath("written.exp");
    auto layers = program->view->GetActiveMap().query<ILayerGroup>();
    if (layers->count() == 0 && !program->view->AddDataFileToMap(program->view->GetActiveMap().get(), layerPath, true))
        std::abort();
    CDlgSelByAtt* window = kv::tables::ShowSelectByAttributesDialog(program->view, layers->layer(0).get());
    if (!window) std::abort();
    // The user picks the input in the open dialog and another file in the save dialog.
    UiSeam::setFileResponder([&](const kv::framework::FileDialogRequest& request) {
        kv::framework::FileDialogResult answer;
        answer.accepted = true;
        answer.files << (request.open ? input : written);
        return answer;
    });
    window->OnLoadExpression();
    window->OnQuery();
    QFile::remove(written);
    window->OnSaveExpression();
    UiSeam::setFileResponder(nullptr);
    if (!QFileInfo::exists(written)) return;
    const kv::tables::ExpressionFileText again = kv::tables::ReadExpressionFile(written);
    if (!again.ok || again.text != window->m_whereClause) std::abort();
}

void favoriteSystems(const uint8_t* data, size_t size)
{
    writeFile(FavoriteSystemsPath(), data, size);
    int skipped = 0;
    const auto favorites = LoadFavoriteSystems(&skipped);
    std::vector<std::string> wkts;
    for (const auto& f : favorites) wkts.push_back(f.system->wkt());
    QString reason;
    if (!SaveFavoriteSystems(FavoriteSystemsPath(), wkts, &reason)) std::abort();
    if (LoadFavoriteSystems(&skipped).size() != favorites.size()) std::abort();
}

void recentLayers(const uint8_t* data, size_t size)
{
    const QString path = QDir(UserDataFolder()).filePath(QStringLiteral("recentlayer.xml"));
    writeFile(path, data, size);
    QStringList read;
    {
        CKestrava3Doc reader;
        read = reader.recentLayers;
    }
    CKestrava3Doc again;
    if (again.recentLayers != read) std::abort();
}

void scaleList(const uint8_t* data, size_t size)
{
    writeFile(CCustPropScale::userScaleListPath(), data, size);
    CMainFrame* frame = program->frame;
    frame->OnMapScaleDropDown();
    if (QComboBox* box = frame->mapScaleBox())
        for (int i = 0; i < std::min(box->count(), 3); ++i) {
            box->setCurrentIndex(i);
            frame->OnMapScaleChange();
        }
    CCustPropScale page([frame] { return frame->mapViewWnd(); });
    page.OnInitDialog();
    const std::vector<int64_t> read = page.scales();
    if (!page.SaveScaleList()) return;
    page.LoadScaleList();
    if (page.scales() != read) std::abort();
}

void startupTemplate(const uint8_t* data, size_t size)
{
    const QString path = UserTemplateFolder() + QStringLiteral("Default.ddt");
    writeFile(path, data, size);
    program->forget();
    program->run(kv::ids::ID_FILE_NEW);
    QCoreApplication::processEvents();
    QStringList skipped;
    ListTemplates(&skipped);
    QFile::remove(path);
    // The look the template gave, kept as the Template Manager keeps it.
    XmlDocumentPtr xml = CreateXmlDocumentWithRoot("Template");
    XmlNode root = GetDocumentElement(xml);
    SetXmlAttribute(root, "Name", "Written");
    program->frame->SaveWorkspaceState(root, false, true);
    const QString written = UserTemplateFolder() + QStringLiteral("Written.ddt");
    std::string error;
    if (FAILED(SaveXmlDocument(xml, written.toStdString(), true, &error))) std::abort();
    if (!program->frame->LoadTemplateWorkspace(written)) std::abort();
    QFile::remove(written);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    program = &kv::fuzz::startProgram(argc, argv);
    kv::fuzz::copyIntoScratch(KV_FUZZ_DATA);
    layerPath = scratchPath("counties.shp");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t* file = data + 1;
    const size_t fileSize = size - 1;
    switch (data[0] % 5) {
    case 0: expressionFile(file, fileSize); break;
    case 1: favoriteSystems(file, fileSize); break;
    case 2: recentLayers(file, fileSize); break;
    case 3: scaleList(file, fileSize); break;
    default: startupTemplate(file, fileSize); break;
    }
    QCoreApplication::processEvents();
    program->forget();
    UiSeam::clearLog();
    return 0;
}
