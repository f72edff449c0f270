#include "document/CKestrava3Doc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <unistd.h>

#include "common/files/RunTempFiles.h"
#include "common/files/UserFolders.h"
#include "common/strings/LocalizedStrings.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlNodes.h"
#include "document/BrokenLayers.h"
#include "document/DocumentNetworkAccess.h"
#include "document/IDocumentFrame.h"
#include "document/IDocumentHost.h"
#include "engine/formats/gdal/NetworkAccess.h"
#include "document/CKestrava3View.h"
#include "document/GeodatabaseGroups.h"
#include "document/CMapFrameData.h"
#include "document/DocumentContent.h"
#include "document/IAutomationEvents.h"
#include "document/IFrameEditing.h"
#include "document/IMapContents.h"
#include "document/IPageLayout.h"
#include "document/ITableContents.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/data/NotesForUser.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/framework/UiSeam.h"
#include "platform/storage/Archive.h"
#include "platform/storage/CompoundFile.h"
#include "platform/storage/CompoundStorage.h"
#include "platform/storage/CompoundStream.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {
constexpr int kMaxRecentLayers = 16;

// The words of an error met while loading; its result code goes to the log.
QString loadProblemText(const std::exception& e)
{
    if (const std::string details = kv::com::errorDetails(e); !details.empty())
        qWarning("Document load: %s: %s", kv::com::errorText(e).c_str(), details.c_str());
    return QString::fromStdString(kv::com::errorText(e));
}
}  // namespace

QString CKestrava3Doc::recentLayerFile() { return QDir(UserDataFolder()).filePath(QStringLiteral("recentlayer.xml")); }

CKestrava3Doc::CKestrava3Doc(QObject* parent) : Document(parent)
{
    auto xml = CreateXmlDocument();
    // The list holds as many as the menu has commands for; a longer file gives its first ones.
    if (LoadXmlFile(xml, recentLayerFile().toStdString()))
        if (XmlNode root = GetDocumentElement(xml))
            for (XmlNode e = root.child("recentlayer"); e && recentLayers.size() < kMaxRecentLayers;
                 e = e.next_sibling("recentlayer"))
                recentLayers << QString::fromStdString(GetXmlNodeTextString(e));
}

CKestrava3Doc::~CKestrava3Doc()
{
    auto xml = CreateXmlDocumentWithRoot("recentlayers");
    XmlNode root = GetDocumentElement(xml);
    for (const QString& p : recentLayers) SetXmlNodeText(AppendChildElement(root, "recentlayer"), p.toStdString());
    QDir().mkpath(UserDataFolder());
    std::string reason;
    if (FAILED(SaveXmlDocument(xml, recentLayerFile().toStdString(), true, &reason)))
        qWarning("The recent layers could not be written to %s: %s", qPrintable(recentLayerFile()), reason.c_str());
    if (view_ && view_->GetDocument() == this) view_->SetDocument(nullptr);
    if (converter_) converter_->clearTransformations();
}

CKestrava3View* CKestrava3Doc::mapView() const { return view_; }

void CKestrava3Doc::setMapView(CKestrava3View* view)
{
    view_ = view;
    if (view_) {
        view_->SetDocument(this);
        view_->SyncActiveFrame(0);
    }
}

void CKestrava3Doc::showMessage(const QString& text) const
{
    kv::framework::UiSeam::messageBox(text, QString(), kv::framework::MB_OK | kv::framework::MB_ICONERROR);
}

void CKestrava3Doc::AddRecentLayer(const QString& path)
{
    recentLayers.removeAll(path);
    recentLayers.prepend(path);
    while (recentLayers.size() > kMaxRecentLayers) recentLayers.removeLast();
}

void CKestrava3Doc::ResetDocument()
{
    storageVersion = 100;
    automationEvents().documentClosing();
    // The contents rebuild once afterwards rather than follow every removal.
    mapContents().contentsFollowLayers(false);
    if (view_) {
        ComPtr<IMap> map = view_->controlMap();
        if (auto group = map.query<ILayerGroup>()) {
            const int idx = view_->FindMapFrameIndex(map.get());
            CMapFrameData* frame = idx >= 0 ? view_->GetMapFrame(idx) : nullptr;
            if (frame) frame->DisconnectMapEvents();
            group->removeAll();
            if (frame) frame->ConnectAllEvents();
        }
        if (auto props = map.query<IMapProperties>()) {
            props->setName(LoadLocalizedString(IDS_LAYERS).toStdString());
            props->setDescription({});
        }
        Q_EMIT frameResetRequested(firstReset_);
        pageLayout().resetLayout();
        view_->ResetForNewDocument();
        // The map hands its system back to the display at each drawing: both forget it.
        if (map) map->setSpatialReference(nullptr);
        if (auto d = view_->controlDisplay())
            if (auto t = d->transformation()) t->setSpatialReference(nullptr);
        documentFrame().showCoordinateSystemName();
        mapContents().resetContents();
        tableContents().resetTableContents();
        // Default background: white with no outline.
        if (auto props = map.query<IMapProperties>()) {
            auto fill = kv::com::tryCreateInstance<ISimpleFillSymbol>(kv::engine::CLSID_SimpleFillSymbol);
            auto line = kv::com::tryCreateInstance<ISimpleLineSymbol>(kv::engine::CLSID_SimpleLineSymbol);
            if (fill) {
                fill->setColor(0xFFFFFF);
                if (line) {
                    line->setStyle(5);
                    fill->setOutline(line.get());
                }
                props->setBackground(fill.get());
            }
        }
    }
    char host[260] = {};
    Author = gethostname(host, sizeof host - 1) == 0 ? QString::fromLocal8Bit(host) : QString();
    Category.clear();
    Comment.clear();
    Title.clear();
    lockPasswordCopy.clear();
    if (appLock_) appLock_->clear();
    if (appLockOpened_) *appLockOpened_ = 0;
    firstDrawAfterLoad = false;
    overviewBackground = 0xFFFFFF;
    // Overview extent: green 45-degree hatch with a 2-point green outline.
    overviewExtentSymbol = nullptr;
    auto a = kv::com::tryCreateInstance<ISimpleLineSymbol>(kv::engine::CLSID_SimpleLineSymbol);
    auto b = kv::com::tryCreateInstance<ISimpleLineSymbol>(kv::engine::CLSID_SimpleLineSymbol);
    auto hatch = kv::com::tryCreateInstance<ILineFillSymbol>(kv::engine::CLSID_LineFillSymbol);
    if (a && b && hatch) {
        a->setWidth(1);
        a->setColor(0x00FF00);
        a->setStyle(0);
        b->setWidth(2);
        b->setColor(0x00FF00);
        b->setStyle(0);
        hatch->setLineSymbol(a.get());
        hatch->setAngle(45);
        hatch->setSeparation(5);
        hatch->setOutline(b.get());
        overviewExtentSymbol = hatch;
    }
    transformations.clear();
    RebuildTransformationCollection();
    showLayoutFirst = false;
    loadProblems_.clear();
    firstReset_ = false;
    mapContents().contentsFollowLayers(true);
}

bool CKestrava3Doc::OnNewDocument()
{
    SetTitle(LoadStringWithFallback(IDS_UNTITLED));
    // The new document made before a document named on the command line is
    // opened into it: the opening resets it, so there is no reset, start-up
    // template or NewDocument event first.
    const bool beforeCommandLineOpen = documentHost().openingCommandLineDocument();
    if (!beforeCommandLineOpen) ResetDocument();
    // A new document has leave to reach no network place; what the last
    // document was allowed stays with that document's file.
    kv::engine::setAllowedNetworkPlaces({});
    DeleteContents();
    SetPathName(QString());
    if (!beforeCommandLineOpen) documentHost().applyStartupTemplate();
    firstDrawAfterLoad = true;
    if (!beforeCommandLineOpen) automationEvents().fireEvent("NewDocument", nullptr, nullptr);
    SetModifiedFlag(false);
    return true;
}

void CKestrava3Doc::DeleteContents()
{
    // Removes the open document's temporary storage file.
    storage_.reset();
}

namespace {

// The document's storage while it is open: a file of this run, which the
// next start removes once a killed run left it (RunTempFiles).
QString storageTemplate()
{
    const QString owned = RunTempFileTemplate(QStringLiteral("_Kv"), QStringLiteral("stg"));
    return owned.isEmpty() ? QDir(UserTempFolder()).filePath(QStringLiteral("_KvXXXXXX.stg")) : owned;
}

}  // namespace

std::unique_ptr<QTemporaryFile> CKestrava3Doc::readStorage(const QString& path)
{
    QString error;
    QDir().mkpath(UserTempFolder());
    auto file = std::make_unique<QTemporaryFile>(storageTemplate());
    if (!file->open()) {
        ReportDocumentOpenFailure(path, QStringLiteral("No temporary file for the document's storage can be made."),
                                  file->errorString());
        return nullptr;
    }
    file->close();
    if (!ExtractEmbeddedStorage(path, *this, file->fileName(), &error)) {
        ReportDocumentOpenFailure(path, error.isEmpty() ? LoadLocalizedString(IDS_ERRORS_EXIST_IN_THE_FILE) : error);
        return nullptr;
    }
    return file;
}

bool CKestrava3Doc::OnOpenDocument(const QString& path)
{
    if (!view_) return false;
    // A ".kvd" is validated; any other name must at least be a file that can be read.
    const bool kvd = path.right(4).compare(QLatin1String(".kvd"), Qt::CaseInsensitive) == 0;
    if (kvd ? !ValidateDocumentFile(path, *this) : !DocumentFileOpens(path)) return false;
    // The whole file is read into new objects before anything is reset, so a
    // file that cannot be read leaves the open document as it was.
    const int32_t openVersion = storageVersion;
    const QStringList openProblems = loadProblems_;
    auto fresh = readStorage(path);
    if (!fresh) {
        storageVersion = openVersion;
        return false;
    }
    const int32_t extractedVersion = storageVersion;
    loadProblems_.clear();
    DocumentContent content;
    // Held until the document was taken over: its tables read their data then too.
    DocumentNetworkAccess network(view_);
    try {
        content = ReadDocumentContent(path, *view_, network);
    } catch (const std::exception& e) {
        storageVersion = openVersion;
        loadProblems_ = openProblems;
        ReportDocumentOpenFailure(path, QString::fromStdString(kv::com::errorText(e)),
                                  QString::fromStdString(kv::com::errorDetails(e)));
        return false;
    }
    if (!content.accepted) {
        // Not a document of this program: refused without a word, as before.
        storageVersion = openVersion;
        loadProblems_ = openProblems;
        return false;
    }
    const QStringList readProblems = loadProblems_;
    ResetDocument();
    network.keep();
    loadProblems_ = readProblems;
    storage_ = std::move(fresh);
    storageVersion = extractedVersion;
    readContents();
    mapContents().contentsFollowLayers(false);
    try {
        TakeDocumentContent(content);
    } catch (const std::exception& e) {
        noteLoadProblem(loadProblemText(e));
    }
    // Graphics of the maps that could not be read were left out one by one.
    for (int i = 0; i < view_->frameCount(); ++i)
        if (const CMapFrameData* frame = view_->GetMapFrame(i))
            if (auto elements = kv::com::query<IMapElements>(frame->Map.get()))
                for (int32_t l = 0; l < elements->layerCount(); ++l)
                    if (auto report = elements->layerAt(l).query<IElementLoadReport>())
                        for (const std::string& problem : report->takeLoadProblems())
                            noteLoadProblem(QStringLiteral("The graphics of the map %1: %2")
                                                .arg(i + 1)
                                                .arg(QString::fromStdString(problem)));
    // Geodatabases that older documents kept as plain groups become their own group layers.
    for (int i = 0; i < view_->frameCount(); ++i)
        if (const CMapFrameData* frame = view_->GetMapFrame(i))
            RecogniseGeodatabaseGroups(kv::com::query<ILayerGroup>(frame->Map.get()).get());
    mapContents().contentsFollowLayers(true);
    firstDrawAfterLoad = true;
    if (pendingScale_ != 0 && pendingExtent_)
        if (auto d = view_->controlDisplay())
            if (auto t = d->transformation()) {
                t->setVisibleExtent(pendingExtent_.get());
                // Through the control, so that it knows it shows an extent:
                // a control that thinks it shows none fits the next map it
                // is given (another frame's) to its full extent.
                auto control = view_->mapControl();
                if (control && pendingScale_ > 0 && std::isfinite(pendingScale_))
                    control->setMapScale(1.0 / pendingScale_);
                else
                    t->setScaleRatio(pendingScale_);
            }
    SetPathName(path);
    SetTitle(QFileInfo(path).fileName());
    // Data usually lies beside the document: file dialogs start there.
    kv::framework::UiSeam::rememberFolder(QFileInfo(path).absolutePath());
    automationEvents().fireEvent("OpenDocument", nullptr, nullptr);
    SetModifiedFlag(false);
    // One message for everything the user should know about the opened file.
    const BrokenLayerReport broken = DescribeBrokenLayers(*view_, QFileInfo(path).fileName());
    QStringList told = loadProblems_;
    // What opening its data settled on its own (saves of it that were cut short).
    for (const std::string& note : kv::engine::takeNotesForUser()) told << QString::fromStdString(note);
    if (!broken.text.isEmpty()) told << broken.text;
    if (!told.isEmpty())
        kv::framework::UiSeam::messageBoxWithDetails(
            told.join(QStringLiteral("\n\n")), broken.details, QString(),
            kv::framework::MB_OK | (loadProblems_.isEmpty() ? kv::framework::MB_ICONWARNING : kv::framework::MB_ICONERROR));
    pendingScale_ = 0;
    pendingExtent_ = nullptr;
    return true;
}

void CKestrava3Doc::readContents()
{
    // The "Contents" stream: four header integers from storage version 101
    // on, then the user customisation. An empty stream leaves the reset state.
    try {
        auto file = kv::storage::CompoundFile::open(storage_->fileName());
        auto* stream = file.root().findStream("Contents");
        if (!stream || stream->size() == 0) return;
        kv::storage::Archive ar(stream->data());
        if (storageVersion > 100) {
            int32_t version = 0, reserved = 0;
            ar >> version >> reserved >> reserved >> reserved;
            storageVersion = version;
        }
        documentHost().serializeUserCustomization(ar, storageVersion);
    } catch (const std::exception& e) {
        noteLoadProblem(QStringLiteral("The user customisation of the document could not be read: %1")
                            .arg(loadProblemText(e)));
    }
}

bool CKestrava3Doc::writeStorage(QTemporaryFile& file, QString* error)
{
    return WriteDocumentStorage(file.fileName(), *this, error);
}

bool CKestrava3Doc::OnSaveDocument(const QString& path) { return SaveDocumentTo(path, true); }

bool CKestrava3Doc::SaveDocumentTo(const QString& path, bool addToRecent)
{
    // A save writes a whole file or none, says why when it writes none, and
    // never lets a failure end the program.
    const bool existed = QFileInfo::exists(path);
    auto refuse = [&](const QString& reason) {
        showMessage(QStringLiteral("The document could not be saved to \"%1\".\n%2\n%3")
                        .arg(QDir::toNativeSeparators(path), reason,
                             existed ? QStringLiteral("The file on disk is unchanged.")
                                     : QStringLiteral("No file was written.")));
        return false;
    };
    try {
        if (!frameEditing().stopEditing()) return false;
        mapContents().saveTableColumnLayouts();
        automationEvents().fireEvent("SaveDocument", nullptr, nullptr);
        // A save always writes a fresh storage file; it replaces the old one
        // only once both the storage and the XML were written.
        QDir().mkpath(UserTempFolder());
        auto file = std::make_unique<QTemporaryFile>(storageTemplate());
        if (!file->open())
            return refuse(QStringLiteral("Cannot create a temporary file for the document storage: %1")
                              .arg(file->errorString()));
        file->close();
        QString reason;
        if (!writeStorage(*file, &reason))
            return refuse(QStringLiteral("The document storage could not be written: %1").arg(reason));
        // The XML carries the new storage; the old one stays the document's until it is written.
        std::swap(storage_, file);
        bool written = false;
        try {
            written = WriteDocumentXml(path, &reason);
        } catch (const std::exception& e) {
            reason = QString::fromStdString(kv::com::errorText(e));
        }
        if (!written) {
            std::swap(storage_, file);
            return refuse(reason);
        }
    } catch (const std::exception& e) {
        return refuse(QString::fromStdString(kv::com::errorText(e)));
    }
    SetPathName(path, addToRecent);
    SetTitle(QFileInfo(path).fileName());
    SetModifiedFlag(false);
    return true;
}

kv::com::ComPtr<IEditTaskControl> CKestrava3Doc::GetEditTaskControl()
{
    if (!editTaskControl_)
        editTaskControl_ = frameEditing().createEditTaskControl();
    return editTaskControl_;
}

bool CKestrava3Doc::SaveModified()
{
    if (!frameEditing().saveEditsPrompt(true)) return false;
    if (tableContents().editTables(2, true) < 0) return false;
    return Document::SaveModified();
}

bool CKestrava3Doc::CanCloseFrame(kv::framework::FrameWnd* frame)
{
    if (!Document::CanCloseFrame(frame)) return false;
    Q_EMIT frameClosing(frame);
    return true;
}

void CKestrava3Doc::OnCloseDocument()
{
    automationEvents().fireEvent("CloseDocument", nullptr, nullptr);
    automationEvents().documentClosing();
    DeleteContents();
}

void CKestrava3Doc::RebuildTransformationCollection()
{
    if (!converter_) {
        if (transformations.empty()) return;
        converter_ = kv::engine::programCoordinateConverter();
    }
    // The converter serves every projection of the program: it holds this
    // document's transformations and no others.
    converter_->clearTransformations();
    for (const auto& t : transformations) converter_->addTransformation(t.get());
}
