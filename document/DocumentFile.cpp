// The ".kvd" file: the XML part, its validation and the embedded storage.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstdlib>

#include "common/geometry/SpatialReferenceText.h"
#include "common/persist/ObjectXml.h"
#include "common/strings/LocalizedStrings.h"
#include "common/text/StoredPassword.h"
#include "common/xml/Base64.h"
#include "common/xml/XmlConvert.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlNodes.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/DocumentContent.h"
#include "document/DocumentNetworkAccess.h"
#include "document/FrameSnapTypes.h"
#include "document/IDocumentFrame.h"
#include "document/IDocumentHost.h"
#include "document/IMapContents.h"
#include "document/IPageLayout.h"
#include "document/ITableContents.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/Map.h"
#include "engine/elements/GraphicsLayer.h"
#include "engine/geometry/DatumOperations.h"
#include "engine/geometry/GeometryClassIds.h"
#include "engine/geometry/SpatialReferences.h"
#include "engine/persist/StoredPaths.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/NumberChars.h"
#include "platform/files/AtomicFile.h"
#include "platform/framework/UiSeam.h"
#include "platform/storage/Archive.h"
#include "platform/storage/ArchiveError.h"
#include "platform/storage/CompoundFile.h"
#include "platform/storage/CompoundStorage.h"
#include "platform/storage/CompoundStream.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

// Writes one child element holding a text. If the element cannot be added, the text is left out
// without an error.
void appendText(XmlNode parent, const char* name, const QString& text)
{
    XmlNode e = AppendChildElement(parent, name);
    if (e) SetXmlNodeText(e, text.toStdString());
}

QString childText(XmlNode parent, const char* name)
{
    return QString::fromStdString(GetXmlNodeTextString(parent.child(name)));
}

// The leading number of the version attribute ("3.2"), 0 when there is none.
double docVersion(XmlNode doc) { return kv::com::leadingDoubleFromChars(GetXmlAttributeText(doc, "version")); }

// The bookmark's extent in the display's coordinate system. An extent that
// cannot be projected there (beyond the projection's domain) is stored as it
// is, with its own coordinate system, so the save goes on and the bookmark keeps.
ComPtr<IEnvelope> bookmarkExtentToStore(const ComPtr<IEnvelope>& extent, ISpatialReference* displaySystem)
{
    // Without a display system there is nothing to project to, so the extent is handed back
    // unchanged; a missing extent stays missing.
    if (!extent || !displaySystem) return extent;
    try {
        // A projection whose result is not an envelope falls through as well, and the original
        // extent is stored.
        if (auto projected = kv::com::query<IEnvelope>(extent->project(displaySystem).get())) return projected;
    } catch (const kv::com::ComError&) {
        // Trying the projection: its failure is the case described above, not a fault.
    }
    return extent;
}

}  // namespace

// Brings a lock read from a file to the form held in memory. Empty and already protected texts
// pass unchanged; any other text is first decoded by DecodeStoredPassword and then converted by
// takeOverStoredPassword.
QString CKestrava3Doc::lockFromStoredText(const QString& stored)
{
    if (stored.isEmpty() || kv::text::isProtectedPassword(stored)) return stored;
    return kv::text::takeOverStoredPassword(DecodeStoredPassword(stored));
}

QString CKestrava3Doc::customizationLockToStore() const
{
    // Only the protected form is ever written, whatever form the lock is held in.
    return kv::text::takeOverStoredPassword(appLock_ ? *appLock_ : lockPasswordCopy);
}

// Builds a compound file with a single stream, "Contents": the version and three zeros, four
// 32-bit integers in all, then what the host writes. ExtractEmbeddedStorage refuses a newer
// storage whose stream is shorter than those 16 bytes, so the header and that check must change
// together.
bool WriteDocumentStorage(const QString& storagePath, CKestrava3Doc&, QString* error)
{
    try {
        auto file = kv::storage::CompoundFile::create(storagePath);
        auto& stream = file.root().createStream("Contents");
        kv::storage::Archive ar;
        constexpr int32_t version = 101;
        ar << version << int32_t(0) << int32_t(0) << int32_t(0);
        documentHost().serializeUserCustomization(ar, version);
        // The buffer is taken only after the flush, so that it holds everything written to the
        // archive.
        ar.flush();
        stream.setData(ar.buffer());
        file.commit();
        return true;
    } catch (const std::exception& e) {
        // The storage is written in a file of the program's own, whose name
        // means nothing to the user: the reason is told without it, with
        // the folder it is in.
        QString why = QString::fromStdString(kv::com::errorText(e));
        // This prefix has to be cut off before the path is replaced below: once the path in it had
        // been replaced, the text would no longer start with it.
        const QString named = QStringLiteral("Cannot write %1: ").arg(storagePath);
        if (why.startsWith(named)) why = why.mid(named.size());
        why.replace(storagePath, QStringLiteral("its temporary file"));
        if (error)
            *error = QStringLiteral("%1 (in the temporary folder \"%2\")")
                         .arg(why, QDir::toNativeSeparators(QFileInfo(storagePath).absolutePath()));
    }
    return false;
}

// Tells the user why a document did not open, naming it by its absolute path in the platform's
// notation. The technical details go to the log and behind the message, not into its main text.
void ReportDocumentOpenFailure(const QString& path, const QString& reason, const QString& details)
{
    const QString file = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (!details.isEmpty()) qWarning("%s: %s", qUtf8Printable(file), qUtf8Printable(details));
    kv::framework::UiSeam::messageBoxWithDetails(
        QStringLiteral("The document \"%1\" cannot be opened.\n\n%2").arg(file, reason), details, QString(),
        kv::framework::MB_OK | kv::framework::MB_ICONERROR);
}

bool DocumentFileOpens(const QString& path)
{
    const QFileInfo info(path);
    // Only a regular file is opened: a pipe or a device would never end.
    QFile f(path);
    // The test for a regular file comes first, so open is not even tried on anything else.
    if (info.isFile() && f.open(QIODevice::ReadOnly)) return true;
    const QString failed = LoadLocalizedString(AFX_IDP_FAILED_TO_OPEN_DOC).isEmpty()
                               ? QStringLiteral("Failed to open document.")
                               : LoadLocalizedString(AFX_IDP_FAILED_TO_OPEN_DOC);
    // The file's own error text is used only for a regular file, the one case in which open was
    // tried and could set it.
    const QString why = !info.exists()   ? QStringLiteral("There is no such file.")
                        : !info.isFile() ? QStringLiteral("It is not a regular file.")
                                         : f.errorString();
    ReportDocumentOpenFailure(path, failed + QLatin1Char('\n') + why);
    return false;
}

// Checks only that the file opens, is XML and has a "root" with a "Doc" in it; the values are left
// to ReadDocumentContent. A file that cannot be opened or parsed is reported to the user here,
// while a wrong root or a missing "Doc" just returns false.
bool ValidateDocumentFile(const QString& path, CKestrava3Doc&)
{
    if (!DocumentFileOpens(path)) return false;
    auto xml = CreateXmlDocument();
    std::string error;
    if (!LoadXmlFile(xml, path.toStdString(), &error)) {
        // The parser's words without the path, which the message names already.
        const std::string prefix = path.toStdString() + ": ";
        if (error.rfind(prefix, 0) == 0) error.erase(0, prefix.size());
        ReportDocumentOpenFailure(path, LoadLocalizedString(IDS_ERRORS_EXIST_IN_THE_FILE) + QLatin1Char('\n') +
                                            QString::fromStdString(error));
        return false;
    }
    XmlNode root = GetDocumentElement(xml);
    return root && GetXmlNodeBaseName(root).value_or("") == "root" && root.child("Doc");
}

// Fills temporaryPath with the storage embedded in the document, or with a new empty one when the
// document has none or is older than 3.1. When the XML cannot be loaded or has another root, it
// returns false and leaves the error text unset; later failures describe themselves in it.
bool ExtractEmbeddedStorage(const QString& documentPath, CKestrava3Doc& doc, const QString& temporaryPath,
                            QString* error)
{
    auto xml = CreateXmlDocument();
    if (!LoadXmlFile(xml, documentPath.toStdString())) return false;
    XmlNode root = GetDocumentElement(xml);
    if (!root || GetXmlNodeBaseName(root).value_or("") != "root") return false;
    XmlNode d = root.child("Doc");
    // Documents before 3.1 load empty: an empty storage serves them.
    const double version = d ? docVersion(d) : 0.0;
    // The two version tests differ on purpose of the boundary: 3.1 gives 100 here yet still has
    // its embedded storage read below, while 3.2 and the "10.0" that WriteDocumentXml writes give
    // 101.
    doc.storageVersion = version > 3.1 ? 101 : 100;
    XmlNode apc = d ? d.child("PYTHON").child("apc") : XmlNode();
    if (apc && version >= 3.1) {
        const std::string text = GetXmlNodeTextString(apc);
        // Refuse what is not a whole compound file rather than open half of one.
        if (!kv::xml::isValidBase64(text)) {
            if (error) *error = QStringLiteral("The embedded storage is not valid Base64.");
            return false;
        }
        const std::vector<uint8_t> bytes = kv::xml::base64Decode(text);
        try {
            // Opened only to find out whether it can be read; what gets written below is the
            // decoded bytes, unchanged.
            auto storage = kv::storage::CompoundFile::fromBytes(
                QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
                kv::storage::CompoundFile::Mode::ReadOnly);
            // From 3.2 on, "Contents" starts with four integers.
            const auto* contents = storage.root().findStream("Contents");
            // A size of 0 passes, because the empty storages made at the end of this function have
            // just such a stream. Sizes from 1 to 15 cannot hold four 32-bit integers. A storage
            // without the stream passes too.
            if (contents && doc.storageVersion > 100 && contents->size() > 0 && contents->size() < 16) {
                if (error) *error = QStringLiteral("The embedded storage is damaged: its \"Contents\" stream is cut short.");
                return false;
            }
        } catch (const std::exception& e) {
            // The details go to the log only; the caller gets the plain reason.
            if (const std::string details = kv::com::errorDetails(e); !details.empty())
                qWarning("%s: %s", qUtf8Printable(documentPath), details.c_str());
            if (error)
                *error = QStringLiteral("The document's embedded storage cannot be read. %1")
                             .arg(QString::fromStdString(kv::com::errorText(e)));
            return false;
        }
        // Falling back to an empty storage here would lose the user customisation on the next save.
        QString reason;
        if (kv::files::writeFileAtomically(temporaryPath,
                                           QByteArrayView(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
                                           &reason))
            return true;
        if (error)
            *error = QStringLiteral("The document's embedded storage cannot be written to \"%1\": %2").arg(temporaryPath, reason);
        return false;
    }
    // Reached when there is no "Doc", no embedded storage or a version below 3.1. The "Contents"
    // stream is created but left empty, which the size check above accepts when such a storage is
    // later saved and read again.
    try {
        auto file = kv::storage::CompoundFile::create(temporaryPath);
        file.root().createStream("Contents");
        file.commit();
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = QStringLiteral("An empty storage cannot be made at \"%1\": %2")
                         .arg(temporaryPath, QString::fromStdString(kv::com::errorText(e)));
        return false;
    }
}

// Builds the whole document as XML in memory and writes it to path as the last step. The element
// names and their nesting are what ReadDocumentContent, TakeDocumentContent and
// ExtractEmbeddedStorage look up, so a change here needs its counterpart there.
bool CKestrava3Doc::WriteDocumentXml(const QString& path, QString* error)
{
    auto failWith = [error](const QString& reason) {
        if (error) *error = reason;
        return false;
    };
    if (!view_) return failWith(QStringLiteral("The document has no map view."));
    CMapFrameData* frame = view_->GetMapFrame(-99);
    // Both calls come before anything is written, because the frame's fields, MapID among them, go
    // into the XML further down.
    view_->SyncActiveFrame(1);
    view_->AssignMapIds();
    auto xml = CreateXmlDocumentWithRoot("root");
    XmlNode root = GetDocumentElement(xml);
    // The reader hands this path, together with "CurrentPath", to its StoredPathScope when it
    // resolves the stored data paths.
    SetXmlAttribute(root, "DocumentPath", QFileInfo(path).absoluteFilePath().toStdString());
    // Layers store their data paths relative to the document where the data lies under its folder.
    const kv::persist::StoredPathScope paths(QFileInfo(path).absoluteFilePath().toStdString());
    XmlNode d = AppendChildElement(root, "Doc");
    if (!d) return failWith(QStringLiteral("The document XML could not be built."));
    // Read back as 10 by docVersion, which is above 3.1: the document is then read in full and its
    // storage is taken as version 101, the number WriteDocumentStorage writes.
    SetXmlAttribute(d, "version", "10.0");
    // The storage is a file of its own, embedded here under "PYTHON"/"apc". A document without one
    // gets no such element, and opening it later produces an empty storage.
    if (storage_) {
        // A document without its storage would lose the user customisation: no save then.
        QFile f(storage_->fileName());
        if (!f.open(QIODevice::ReadOnly))
            return failWith(QStringLiteral("The document storage cannot be read: %1").arg(f.errorString()));
        if (!LoadFileToStream(AppendChildElement(AppendChildElement(d, "PYTHON"), "apc"), f)) {
            // LoadFileToStream reports only success or failure; the reason is fetched from the
            // error info, if any was left. Trimming removes the space that remains when there was
            // none.
            const auto why = kv::com::takeErrorInfo();
            return failWith(QStringLiteral("The document storage cannot be read. %1")
                                .arg(why ? QString::fromStdString(why->text()) : QString())
                                .trimmed());
        }
    }
    XmlNode general = AppendChildElement(d, "General");
    appendText(general, "Title", Title);
    appendText(general, "Author", Author);
    appendText(general, "Category", Category);
    appendText(general, "Comment", Comment);
    appendText(general, "CustomPWD", customizationLockToStore());
    appendText(AppendChildElement(d, "Selection"), "InteractiveSelectionMode", QString::number(interactiveSelectionMode));

    auto display = view_->controlDisplay();
    XmlNode v = AppendChildElement(d, "View");
    // "True" unless the page layout is shown now.
    const bool layoutShown = documentFrame().layoutViewActive();
    // Stores the opposite of layoutShown, which the reader inverts again: "False" here becomes
    // showLayoutFirst = true.
    appendText(v, "Active", QString::fromStdString(BoolToText(!layoutShown)));
    XmlNode disp = AppendChildElement(v, "Display");
    SaveObjectToXml(display, disp);
    if (display) SaveObjectToXml(display->transformation(), AppendChildElement(disp, "Transformation"));
    appendText(v, "MapUnit", QString::number(frame->MapUnit));
    appendText(v, "DisplayUnit", QString::number(frame->DisplayUnit));
    appendText(v, "ReferenceScale", QString::fromStdString(StoredDoubleToText(frame->ReferenceScale, "The map's reference scale")));
    XmlNode marks = AppendChildElement(v, "Bookmarks");
    // The system to which the bookmark extents are projected. It stays null without a display or
    // transformation, and the extents are then stored as they are.
    ComPtr<ISpatialReference> sr = display && display->transformation() ? display->transformation()->spatialReference()
                                                                        : ComPtr<ISpatialReference>();
    for (const auto& b : frame->Bookmarks) {
        XmlNode e = AppendChildElement(marks, "Bookmark");
        appendText(e, "Name", b->name);
        SaveObjectToXml(bookmarkExtentToStore(b->extent, sr.get()), AppendChildElement(e, "Extent"));
    }
    XmlNode overview = AppendChildElement(d, "Overview");
    appendText(overview, "BackgroundColor", QString::fromStdString(ColorToText(overviewBackground)));
    SaveObjectToXml(overviewExtentSymbol, AppendChildElement(overview, "ExtentSymbol"));
    XmlNode map = AppendChildElement(d, "Map");
    SaveObjectToXml(frame->Map, map);
    SetXmlAttribute(map, "MapID", IntToText(frame->MapID, 16));
    // Has to run before the loop, which writes the types and tolerances straight from the frame.
    StoreFrameSnapTypes(*frame);
    // The tolerance goes beside the type as an attribute, which readers that
    // know only the type pass over.
    for (size_t i = 0; i < frame->SnapTypes.size(); ++i) {
        appendText(map, "SnapType", QString::number(frame->SnapTypes[i]));
        // The list of tolerances may be shorter than that of types; a type without one gets no
        // attribute and reads back as NaN. The last child is the "SnapType" just appended, so
        // nothing may be added to the map element between these two statements.
        if (i < frame->SnapTolerances.size())
            SetXmlAttribute(map.last_child(), "Tolerance", StoredDoubleToText(frame->SnapTolerances[i], "A snapping tolerance"));
    }
    // These are the active frame's mask, fixed scale and extents; the reader gathers them in
    // displayProps.
    WriteMaskXml(AppendChildElement(d, "MapDisplayProp"), frame->Mask, frame->MaskPoints, frame->MaskPointCounts,
                 frame->FixedScale, frame->FixedEnvelope.get(), frame->UserDefinedFullExtent.get());
    view_->SerializeMapFramesXml(AppendChildElement(d, "Maps"), false);
    XmlNode mc = AppendChildElement(d, "MapContent");
    // The flag gives the direction: false writes, and TakeDocumentContent makes the same call with
    // true to read. The table, layout and workspace calls below follow the same pattern.
    mapContents().serializeCollapseState(mc, false);
    XmlNode tc = AppendChildElement(d, "TableContent");
    tableContents().serializeTableSources(tc, false);
    XmlNode layout = AppendChildElement(d, "Layout");
    pageLayout().serializeLayout(layout, false);
    XmlNode tmpl = AppendChildElement(d, "Template");
    documentHost().serializeWorkspaceState(tmpl, false);
    XmlNode cst = AppendChildElement(d, "CSTransformation");
    for (const auto& t : transformations) {
        XmlNode e = AppendChildElement(cst, "GeographicTransform");
        SetXmlAttribute(e, "Name", t->name());
        // The reader parses this attribute first and skips the whole entry if nothing comes of it,
        // so it is written even when an operation follows.
        SetXmlAttribute(e, "ParamString", FormatDatumTransformation(t.get()));
        // A datum operation chosen from PROJ's: readers that do not know it keep the seven parameters.
        if (const std::string op = t->operation(); !op.empty()) {
            SetXmlAttribute(e, "Operation", op);
            // Authority and code are joined by a colon: "EPSG" and 1133 give "EPSG:1133". The
            // reader splits the text at the first colon.
            if (!t->authority().empty()) SetXmlAttribute(e, "OperationId", t->authority() + ":" + std::to_string(t->code()));
        }
        // A missing system is written as empty text, which the reader takes as not set rather than
        // as an error.
        appendText(e, "SrcSRef", t->sourceGCS() ? QString::fromStdString(t->sourceGCS()->wkt()) : QString());
        appendText(e, "DestSRef", t->targetGCS() ? QString::fromStdString(t->targetGCS()->wkt()) : QString());
    }
    std::string reason;
    // The file at path is first touched here, so a failure in any step above leaves it as it was.
    if (FAILED(SaveXmlDocument(xml, path.toStdString(), false, &reason))) return failWith(QString::fromStdString(reason));
    return true;
}

namespace {

// Turns a failure of an object's reading into words and details.
template <class F>
void asReadError(F&& step)
{
    // The order of the handlers matters. DocumentReadError is itself a ComError and must come
    // first, or its finished wording would be wrapped again; bad_alloc must precede
    // std::exception, from which it derives. Only a ComError has a result code and interface to
    // pass on.
    try {
        step();
    } catch (const DocumentReadError&) {
        throw;
    } catch (const kv::com::ComError& e) {
        throw DocumentReadError(e.text(), e);
    } catch (const std::bad_alloc&) {
        throw DocumentReadError("There is not enough memory to read it.");
    } catch (const std::exception& e) {
        throw DocumentReadError(kv::com::errorText(e));
    }
}

// The coordinate system of a datum transformation's "SrcSRef" or "DestSRef".
ComPtr<IGeographicCoordinateSystem> readGeographicSystem(ISpatialReferenceFactory* factory, XmlNode e)
{
    const std::string wkt = GetXmlNodeTextString(e);
    // Empty text means that no system was stored: the result is null and the caller leaves that
    // side of the transformation unset.
    if (wkt.empty()) return {};
    // Names the element and its transformation for the message, as in: <SrcSRef> of the datum
    // transformation "Local to WGS".
    const std::string where = "<" + std::string(e.name()) + "> of the datum transformation \"" +
                              GetXmlAttributeText(e.parent(), "Name") + "\"";
    ComPtr<IGeographicCoordinateSystem> gcs;
    try {
        gcs = kv::com::query<IGeographicCoordinateSystem>(factory->createFromWKT(wkt).get());
    } catch (const kv::com::ComError& error) {
        throw DocumentReadError(where + " cannot be read: " + error.text(), error);
    }
    // Text that was read but describes another kind of system, a projected one for instance, ends
    // here and fails the document.
    if (!gcs) throw DocumentReadError(where + " is no geographic coordinate system.");
    return gcs;
}

// The PROJ operation of a stored datum transformation: rebuilt from PROJ's
// database by its id where it knows it; the stored text only when it names no
// file, since a document may come from anyone.
std::string readDatumOperation(XmlNode e, IGeographicTransform* t, const std::string& id)
{
    const std::string stored = GetXmlAttributeText(e, "Operation");
    // The stored text decides whether there is an operation at all: without it, an "OperationId"
    // alone brings none.
    if (stored.empty()) return {};
    // The lookup takes both systems from the transformation, so the caller must have set them
    // before.
    if (std::string rebuilt = kv::engine::datumOperationFromDatabase(t->sourceGCS().get(), t->targetGCS().get(), id);
        !rebuilt.empty())
        return rebuilt;
    // Applies only when the database gave nothing. A text that is refused stops the reading of the
    // whole document, not just of this transformation.
    if (!kv::engine::isSafeStoredDatumOperation(stored))
        throw DocumentReadError("The PROJ operation of the datum transformation \"" + t->name() +
                                "\" names a file or is no PROJ string.");
    return stored;
}

}  // namespace

// Ends in one of four ways: an exception; accepted false for a wrong root or no "Doc"; accepted
// with a null doc for a version below 3.1; or filled content. TakeDocumentContent does nothing
// when doc is null, so only the last one changes the document.
DocumentContent ReadDocumentContent(const QString& path, CKestrava3View& view, DocumentNetworkAccess& network)
{
    DocumentContent c;
    c.xml = CreateXmlDocument();
    std::string error;
    if (!LoadXmlFile(c.xml, path.toStdString(), &error)) throw DocumentReadError("It is not readable XML: " + error);
    XmlNode root = GetDocumentElement(c.xml);
    if (!root) return c;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Added to the tree in memory only, and only if the file has none. TakeDocumentContent reads
    // the attribute from the same tree when it resolves the table paths.
    if (GetXmlAttributeText(root, "CurrentPath").empty()) SetXmlAttribute(root, "CurrentPath", absolute.toStdString());
    if (GetXmlNodeBaseName(root).value_or("") != "root") return c;
    XmlNode d = root.child("Doc");
    if (!d) return c;
    c.accepted = true;
    // Old documents before 3.1 open as empty documents.
    if (docVersion(d) < 3.1) return c;
    c.doc = d;
    // Which of its data may be read over the network, before any is opened.
    network.prepare(absolute, d);
    // Layers resolve relative data paths against the document's folder.
    const kv::persist::StoredPathScope paths(GetXmlAttributeText(root, "CurrentPath"),
                                             GetXmlAttributeText(root, "DocumentPath"));
    // A damaged graphic of a map costs only itself (named when the document is taken).
    const kv::engine::KeepReadableElements keep;
    // Every standard exception from this block leaves it as a DocumentReadError. The path scope
    // and the setting for damaged elements declared above stay in force until the function
    // returns, and so cover all the loading done here.
    asReadError([&] {
        if (XmlNode g = d.child("General")) {
            c.hasGeneral = true;
            c.title = childText(g, "Title");
            c.author = childText(g, "Author");
            c.category = childText(g, "Category");
            c.comment = childText(g, "Comment");
            c.storedLock = childText(g, "CustomPWD");
        }
        if (XmlNode sel = d.child("Selection")) {
            c.hasSelection = true;
            c.selectionMode = kv::com::leadingIntFromChars(GetXmlNodeTextString(sel.child("InteractiveSelectionMode")));
        }
        if (XmlNode v = d.child("View")) {
            c.hasView = true;
            // Without an "Active" text the default is true, so such a document opens on the map
            // and not on the layout.
            c.showLayoutFirst = !TextToBool(GetXmlNodeTextString(v.child("Active")), true);
            auto display = view.controlDisplay();
            if (XmlNode disp = v.child("Display"); disp && display) {
                // Tried on copies: the shown display changes only once all was read.
                if (QueryPersistXml(display.get())) {
                    // The copy is thrown away after loading; what counts is whether Load raises.
                    // The node is kept for the real load later, and stays null if the display
                    // cannot be read from XML, so that the later load is skipped.
                    if (auto p = QueryPersistXml(CloneObject(display).get())) p->Load(disp);
                    c.display = disp;
                }
                // The transformation lies inside "Display" but is tried on a copy of its own, and
                // its node is recorded only after that load succeeded.
                if (XmlNode te = disp.child("Transformation"); te && display->transformation()) {
                    if (auto p = QueryPersistXml(CloneObject(display->transformation()).get())) p->Load(te);
                    c.transformation = te;
                }
            }
            c.mapUnit = kv::com::leadingIntFromChars(GetXmlNodeTextString(v.child("MapUnit")));
            c.displayUnit = kv::com::leadingIntFromChars(GetXmlNodeTextString(v.child("DisplayUnit")));
            // A missing or unreadable scale becomes 0.
            c.referenceScale = TextToDouble(GetXmlNodeTextString(v.child("ReferenceScale")), 0.0);
            // The order in the file is kept, since the bookmark commands address bookmarks by
            // position.
            if (XmlNode marks = v.child("Bookmarks"))
                for (XmlNode e = marks.child("Bookmark"); e; e = e.next_sibling("Bookmark"))
                    c.bookmarks.push_back(LoadBookmarkElement(e, view.document()));
        }
        if (XmlNode o = d.child("Overview")) {
            c.hasOverview = true;
            c.overviewBackground = TextToColor(GetXmlNodeTextString(o.child("BackgroundColor")), 0xFFFFFF);
            // An object that loads but is no fill symbol gives null here, and the document then
            // keeps the symbol it has.
            if (XmlNode sym = o.child("ExtentSymbol"))
                c.extentSymbol = kv::com::query<IFillSymbol>(LoadObjectFromXmlStrict(sym).get());
        }
        if (XmlNode m = d.child("Map")) {
            c.mapId = TextToInt(GetXmlAttributeText(m, "MapID"), 0);
            // Loaded into a map of its own, so the map on screen stays intact if a layer fails to
            // load. Its content is moved over in TakeDocumentContent.
            c.map = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
            if (auto p = QueryPersistXml(c.map.get())) p->Load(m);
            for (XmlNode e = m.child("SnapType"); e; e = e.next_sibling("SnapType")) {
                // Each pass adds one entry to both lists, so a type and its tolerance share an
                // index.
                c.snapTypes.push_back(TextToInt(GetXmlNodeTextString(e), 0));
                // Older documents keep no tolerance: NaN stands for the program's.
                const std::string tolerance = GetXmlAttributeText(e, "Tolerance");
                // A tolerance that is present but cannot be read also becomes NaN.
                c.snapTolerances.push_back(tolerance.empty() ? std::nan("") : TextToDouble(tolerance, std::nan("")));
            }
        }
        // Made even when the document has no "MapDisplayProp", because TakeDocumentContent uses it
        // without a null check.
        c.displayProps = std::make_unique<CMapFrameData>(nullptr);
        c.displayProps->OwnerView = &view;
        ReadMaskXml(d.child("MapDisplayProp"), *c.displayProps);
        XmlNode maps = d.child("Maps");
        // Without "Maps" or its attribute the active frame is 0.
        c.activeFrame = maps ? TextToInt(GetXmlAttributeText(maps, "Active"), 0) : 0;
        c.frames = view.ReadMapFrames(maps);
        if (XmlNode cst = d.child("CSTransformation")) {
            auto factory = kv::engine::makeSpatialReferenceFactory();
            for (XmlNode e = cst.child("GeographicTransform"); e; e = e.next_sibling("GeographicTransform")) {
                auto t = ParseDatumTransformation(GetXmlAttributeText(e, "ParamString"));
                // A parameter text that gives no transformation drops the entry and does not fail
                // the document.
                if (!t) continue;
                t->setName(GetXmlAttributeText(e, "Name"));
                if (auto gcs = readGeographicSystem(factory.get(), e.child("SrcSRef"))) t->setSourceGCS(gcs.get());
                if (auto gcs = readGeographicSystem(factory.get(), e.child("DestSRef"))) t->setTargetGCS(gcs.get());
                const std::string id = GetXmlAttributeText(e, "OperationId");
                // "EPSG:1133" becomes authority "EPSG" and code 1133. An id without a colon sets
                // neither, but is still passed to the lookup below.
                if (id.find(':') != std::string::npos) {
                    t->setAuthority(id.substr(0, id.find(':')));
                    t->setCode(kv::com::leadingIntFromChars(id.substr(id.find(':') + 1)));
                }
                // Comes after the two systems are set, because readDatumOperation reads them from
                // the transformation.
                t->setOperation(readDatumOperation(e, t.get(), id));
                c.transformations.push_back(t);
            }
        }
    });
    return c;
}

// Puts content that was read whole into the open document: properties, active frame, map, other
// frames, then the subsystems, which read their parts from the XML kept in c. Bookmarks, frames
// and transformations are moved out, so the same content cannot be taken twice.
void CKestrava3Doc::TakeDocumentContent(DocumentContent& c)
{
    if (!view_ || !c.doc) return;
    XmlNode d = c.doc;
    if (c.hasGeneral) {
        Title = c.title;
        Author = c.author;
        Category = c.category;
        Comment = c.comment;
        lockPasswordCopy = lockFromStoredText(c.storedLock);
        // The storage may have set the lock already; an empty text takes nothing away.
        if (appLock_ && !lockPasswordCopy.isEmpty()) *appLock_ = lockPasswordCopy;
    }
    if (c.hasSelection) interactiveSelectionMode = c.selectionMode;

    // Looks for the frame that holds the control's map, the map into which the content is moved
    // below, and takes the active frame if there is none.
    int idx = view_->FindMapFrameIndex(view_->controlMap().get());
    CMapFrameData* frame = idx >= 0 ? view_->GetMapFrame(idx) : view_->GetMapFrame(-99);
    frame->ConnectEvents(2);
    // Points into the frame and owns nothing; the bookmarks added below therefore land in the
    // frame itself.
    activeBookmarks = &frame->Bookmarks;
    if (c.hasView) {
        showLayoutFirst = c.showLayoutFirst;
        // The same elements were read on copies already, so they read here too.
        if (auto display = view_->controlDisplay()) {
            if (c.display)
                if (auto p = QueryPersistXml(display.get())) p->Load(c.display);
            if (auto t = display->transformation(); t && c.transformation) {
                if (auto p = QueryPersistXml(t.get())) p->Load(c.transformation);
                // The transformation was loaded in place; it is set on the display again after its
                // values have changed.
                display->setTransformation(t.get());
            }
        }
        // Appended in file order; bookmarks the frame already has are not cleared here.
        for (auto& b : c.bookmarks) activeBookmarks->push_back(std::move(b));
    }
    if (c.hasOverview) {
        overviewBackground = c.overviewBackground;
        if (c.extentSymbol) overviewExtentSymbol = c.extentSymbol;
    }
    // These three are set even without a "View", when they are all 0. A display unit of 0 counts
    // as not set, and GetActiveDisplayUnit fills it from the map later.
    frame->ReferenceScale = c.referenceScale;
    frame->DisplayUnit = c.displayUnit;
    frame->MapUnit = c.mapUnit;
    if (c.map) {
        // The frame's map events are cut before the content moves and connected again after it, so
        // the frame does not react to a map that is only half filled.
        frame->DisconnectMapEvents();
        frame->MapID = c.mapId;
        // The content moves into the control's existing map instead of replacing that object, so
        // references others hold to the map remain good.
        kv::engine::moveMapContent(c.map.get(), view_->controlMap().get());
        frame->SnapTypes = c.snapTypes;
        frame->SnapTolerances = c.snapTolerances;
        frame->ConnectAllEvents();
    }
    frame->ConnectEvents(1);
    // Copied whether or not the document stored them: without "MapDisplayProp" the frame gets the
    // values of the fresh displayProps, not those of the document before.
    const CMapFrameData& p = *c.displayProps;
    frame->Mask = p.Mask;
    frame->MaskPoints = p.MaskPoints;
    frame->MaskPointCounts = p.MaskPointCounts;
    frame->FixedScale = p.FixedScale;
    frame->FixedEnvelope = p.FixedEnvelope;
    frame->UserDefinedFullExtent = p.UserDefinedFullExtent;
    // The view takes over the frames. The active one may be another afterwards, which is why it is
    // asked for again below instead of using the frame from above.
    view_->TakeMapFrames(c.activeFrame, std::move(c.frames));
    // Cleared first, so that an active frame without a display transformation leaves 0 and null
    // and not the values of an earlier document.
    pendingScale_ = 0;
    pendingExtent_ = nullptr;
    if (CMapFrameData* active = view_->GetMapFrame(-99); active && active->DisplayTransformation) {
        pendingScale_ = active->DisplayTransformation->scaleRatio();
        pendingExtent_ = active->DisplayTransformation->visibleExtent();
    }
    XmlNode mc = d.child("MapContent");
    mapContents().serializeCollapseState(mc, true);
    XmlNode tc = d.child("TableContent");
    {
        // Table paths resolve against the document's folder, as the layers' did.
        const XmlNode root = d.parent();
        const kv::persist::StoredPathScope paths(GetXmlAttributeText(root, "CurrentPath"),
                                                 GetXmlAttributeText(root, "DocumentPath"));
        // When there is no "TableContent", the table sources are looked for under "MapContent".
        tableContents().serializeTableSources(tc ? tc : mc, true);
    }
    pageLayout().serializeLayout(d.child("Layout"), true);
    documentHost().serializeWorkspaceState(d.child("Template"), true);
    transformations = std::move(c.transformations);
    // Runs after the new list is in place, since it has to work from the transformations just
    // taken over.
    RebuildTransformationCollection();
}
