// The ".kvd" file: the XML part, its validation and the embedded storage.
#include <QFile>
#include <QFileInfo>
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
#include "document/DocumentServices.h"
#include "engine/geometry/GeometryClassIds.h"
#include "engine/persist/StoredPaths.h"
#include "platform/com/Activation.h"
#include "platform/com/NumberChars.h"
#include "platform/framework/UiSeam.h"
#include "platform/storage/Archive.h"
#include "platform/storage/ArchiveError.h"
#include "platform/storage/CompoundFile.h"
#include "platform/storage/CompoundStorage.h"
#include "platform/storage/CompoundStream.h"

using kv::com::ComPtr;

namespace {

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

}  // namespace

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

bool WriteDocumentStorage(const QString& storagePath, CKestrava3Doc&)
{
    try {
        auto file = kv::storage::CompoundFile::create(storagePath);
        auto& stream = file.root().createStream("Contents");
        kv::storage::Archive ar;
        ar << int32_t(101) << int32_t(0) << int32_t(0) << int32_t(0);
        if (documentServices().serializeUserCustomization) documentServices().serializeUserCustomization(ar);
        ar.flush();
        stream.setData(ar.buffer());
        file.commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool ValidateDocumentFile(const QString& path, CKestrava3Doc&)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        kv::framework::UiSeam::messageBox(LoadLocalizedString(61697).isEmpty()
                                              ? QStringLiteral("Failed to open document.")
                                              : LoadLocalizedString(61697),
                                          QString(), kv::framework::MB_OK | kv::framework::MB_ICONERROR);
        return false;
    }
    f.close();
    auto xml = CreateXmlDocument();
    if (!LoadXmlFile(xml, path.toStdString())) {
        kv::framework::UiSeam::messageBox(LoadLocalizedString(33707), QString(), kv::framework::MB_OK);
        return false;
    }
    XmlNode root = GetDocumentElement(xml);
    return root && GetXmlNodeBaseName(root).value_or("") == "root" && root.child("Doc");
}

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
            kv::storage::CompoundFile::fromBytes(
                QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
                kv::storage::CompoundFile::Mode::ReadOnly);
        } catch (const std::exception& e) {
            if (error) *error = QStringLiteral("The embedded storage is damaged: %1").arg(QString::fromUtf8(e.what()));
            return false;
        }
        QFile out(temporaryPath);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
            out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size()) &&
            out.flush())
            return true;
    }
    try {
        auto file = kv::storage::CompoundFile::create(temporaryPath);
        file.root().createStream("Contents");
        file.commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool CKestrava3Doc::WriteDocumentXml(const QString& path)
{
    if (!view_) return false;
    CMapFrameData* frame = view_->GetMapFrame(-99);
    view_->SyncActiveFrame(1);
    view_->AssignMapIds();
    auto xml = CreateXmlDocumentWithRoot("root");
    XmlNode root = GetDocumentElement(xml);
    SetXmlAttribute(root, "DocumentPath", QFileInfo(path).absoluteFilePath().toStdString());
    // Layers store their data paths relative to the document where the data lies under its folder.
    const kv::persist::StoredPathScope paths(QFileInfo(path).absoluteFilePath().toStdString());
    XmlNode d = AppendChildElement(root, "Doc");
    if (!d) return false;
    SetXmlAttribute(d, "version", "10.0");
    if (storage_) {
        QFile f(storage_->fileName());
        if (f.open(QIODevice::ReadOnly)) LoadFileToStream(AppendChildElement(AppendChildElement(d, "PYTHON"), "apc"), f);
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
    appendText(v, "Active", QString::fromStdString(BoolToText(!showLayoutFirst)));
    XmlNode disp = AppendChildElement(v, "Display");
    SaveObjectToXml(display, disp);
    if (display) SaveObjectToXml(display->transformation(), AppendChildElement(disp, "Transformation"));
    appendText(v, "MapUnit", QString::number(frame->MapUnit));
    appendText(v, "DisplayUnit", QString::number(frame->DisplayUnit));
    appendText(v, "ReferenceScale", QString::fromStdString(DoubleToText(frame->ReferenceScale)));
    XmlNode marks = AppendChildElement(v, "Bookmarks");
    ComPtr<ISpatialReference> sr = display && display->transformation() ? display->transformation()->spatialReference()
                                                                         : ComPtr<ISpatialReference>();
    for (const auto& b : frame->Bookmarks) {
        XmlNode e = AppendChildElement(marks, "Bookmark");
        appendText(e, "Name", b->name);
        ComPtr<IEnvelope> env = b->extent;
        if (env && sr) env = kv::com::query<IEnvelope>(env->project(sr.get()).get());
        SaveObjectToXml(env, AppendChildElement(e, "Extent"));
    }
    XmlNode overview = AppendChildElement(d, "Overview");
    appendText(overview, "BackgroundColor", QString::fromStdString(ColorToText(overviewBackground)));
    SaveObjectToXml(overviewExtentSymbol, AppendChildElement(overview, "ExtentSymbol"));
    XmlNode map = AppendChildElement(d, "Map");
    SaveObjectToXml(frame->Map, map);
    SetXmlAttribute(map, "MapID", IntToText(frame->MapID, 16));
    for (int32_t t : frame->SnapTypes) appendText(map, "SnapType", QString::number(t));
    WriteMaskXml(AppendChildElement(d, "MapDisplayProp"), frame->Mask, frame->MaskPoints, frame->MaskPointCounts,
                 frame->FixedScale, frame->FixedEnvelope.get(), frame->UserDefinedFullExtent.get());
    view_->SerializeMapFramesXml(AppendChildElement(d, "Maps"), false);
    auto& s = documentServices();
    XmlNode mc = AppendChildElement(d, "MapContent");
    if (s.serializeCollapseState) s.serializeCollapseState(mc, false);
    XmlNode tc = AppendChildElement(d, "TableContent");
    if (s.serializeTableSources) s.serializeTableSources(tc, false);
    XmlNode layout = AppendChildElement(d, "Layout");
    if (s.serializeLayout) s.serializeLayout(layout, false);
    XmlNode tmpl = AppendChildElement(d, "Template");
    if (s.serializeWorkspaceState) s.serializeWorkspaceState(tmpl, false);
    XmlNode cst = AppendChildElement(d, "CSTransformation");
    for (const auto& t : transformations) {
        XmlNode e = AppendChildElement(cst, "GeographicTransform");
        SetXmlAttribute(e, "Name", t->name());
        SetXmlAttribute(e, "ParamString", FormatDatumTransformation(t.get()));
        appendText(e, "SrcSRef", t->sourceGCS() ? QString::fromStdString(t->sourceGCS()->wkt()) : QString());
        appendText(e, "DestSRef", t->targetGCS() ? QString::fromStdString(t->targetGCS()->wkt()) : QString());
    }
    return SUCCEEDED(SaveXmlDocument(xml, path.toStdString(), false));
}

bool CKestrava3Doc::ReadDocumentXml(const QString& path)
{
    if (!view_) return false;
    auto xml = CreateXmlDocument();
    if (!LoadXmlFile(xml, path.toStdString())) return false;
    XmlNode root = GetDocumentElement(xml);
    if (!root) return false;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (GetXmlAttributeText(root, "CurrentPath").empty()) SetXmlAttribute(root, "CurrentPath", absolute.toStdString());
    if (GetXmlNodeBaseName(root).value_or("") != "root") return false;
    XmlNode d = root.child("Doc");
    if (!d) return false;
    // Old documents before 3.1 open as empty documents.
    if (docVersion(d) < 3.1) return true;
    // Layers resolve relative data paths against the document's folder.
    const kv::persist::StoredPathScope paths(GetXmlAttributeText(root, "CurrentPath"),
                                             GetXmlAttributeText(root, "DocumentPath"));

    if (XmlNode g = d.child("General")) {
        Title = childText(g, "Title");
        Author = childText(g, "Author");
        Category = childText(g, "Category");
        Comment = childText(g, "Comment");
        lockPasswordCopy = lockFromStoredText(childText(g, "CustomPWD"));
        // The storage may have set the lock already; an empty text takes nothing away.
        if (appLock_ && !lockPasswordCopy.isEmpty()) *appLock_ = lockPasswordCopy;
    }
    if (XmlNode sel = d.child("Selection"))
        interactiveSelectionMode = std::atoi(GetXmlNodeTextString(sel.child("InteractiveSelectionMode")).c_str());

    int idx = view_->FindMapFrameIndex(view_->controlMap().get());
    CMapFrameData* frame = idx >= 0 ? view_->GetMapFrame(idx) : view_->GetMapFrame(-99);
    frame->ConnectEvents(2);
    activeBookmarks = &frame->Bookmarks;
    auto display = view_->controlDisplay();
    int32_t mapUnit = 0, displayUnit = 0;
    double referenceScale = 0.0;
    if (XmlNode v = d.child("View")) {
        showLayoutFirst = !TextToBool(GetXmlNodeTextString(v.child("Active")), true);
        if (XmlNode disp = v.child("Display"); disp && display) {
            if (auto p = QueryPersistXml(display.get())) p->Load(disp);
            if (auto t = display->transformation())
                if (XmlNode te = disp.child("Transformation")) {
                    if (auto p = QueryPersistXml(t.get())) p->Load(te);
                    display->setTransformation(t.get());
                }
        }
        mapUnit = std::atoi(GetXmlNodeTextString(v.child("MapUnit")).c_str());
        displayUnit = std::atoi(GetXmlNodeTextString(v.child("DisplayUnit")).c_str());
        referenceScale = TextToDouble(GetXmlNodeTextString(v.child("ReferenceScale")), 0.0);
        if (XmlNode marks = v.child("Bookmarks"))
            for (XmlNode e = marks.child("Bookmark"); e; e = e.next_sibling("Bookmark"))
                activeBookmarks->push_back(std::make_unique<CBookmark>(
                    childText(e, "Name"), LoadEnvelopeElement(e.child("Extent"))));
    }
    if (XmlNode o = d.child("Overview")) {
        overviewBackground = TextToColor(GetXmlNodeTextString(o.child("BackgroundColor")), 0xFFFFFF);
        if (XmlNode sym = o.child("ExtentSymbol"))
            if (auto fill = kv::com::query<IFillSymbol>(LoadObjectFromXml(sym).get())) overviewExtentSymbol = fill;
    }
    frame->ReferenceScale = referenceScale;
    frame->DisplayUnit = displayUnit;
    frame->MapUnit = mapUnit;
    if (XmlNode m = d.child("Map")) {
        frame->DisconnectMapEvents();
        frame->MapID = TextToInt(GetXmlAttributeText(m, "MapID"), 0);
        ComPtr<IMap> map = view_->controlMap();
        if (auto p = QueryPersistXml(map.get())) {
            try {
                p->Load(m);
            } catch (const std::exception& e) {
                noteLoadProblem(QString::fromUtf8(e.what()));
            }
        }
        frame->SnapTypes.clear();
        for (XmlNode e = m.child("SnapType"); e; e = e.next_sibling("SnapType"))
            frame->SnapTypes.push_back(TextToInt(GetXmlNodeTextString(e), 0));
        frame->ConnectAllEvents();
    }
    frame->ConnectEvents(1);
    ReadMaskXml(d.child("MapDisplayProp"), *frame);
    view_->SerializeMapFramesXml(d.child("Maps"), true);
    pendingScale_ = 0;
    pendingExtent_ = nullptr;
    if (CMapFrameData* active = view_->GetMapFrame(-99); active && active->DisplayTransformation) {
        pendingScale_ = active->DisplayTransformation->scaleRatio();
        pendingExtent_ = active->DisplayTransformation->visibleExtent();
    }
    auto& s = documentServices();
    XmlNode mc = d.child("MapContent");
    if (s.serializeCollapseState) s.serializeCollapseState(mc, true);
    XmlNode tc = d.child("TableContent");
    if (s.serializeTableSources) s.serializeTableSources(tc ? tc : mc, true);
    if (s.serializeLayout) s.serializeLayout(d.child("Layout"), true);
    if (s.serializeWorkspaceState) s.serializeWorkspaceState(d.child("Template"), true);
    transformations.clear();
    if (XmlNode cst = d.child("CSTransformation")) {
        auto factory = kv::com::tryCreateInstance<ISpatialReferenceFactory>(kv::engine::clsid::SpatialReferenceFactory);
        for (XmlNode e = cst.child("GeographicTransform"); e; e = e.next_sibling("GeographicTransform")) {
            auto t = ParseDatumTransformation(GetXmlAttributeText(e, "ParamString"));
            if (!t) continue;
            t->setName(GetXmlAttributeText(e, "Name"));
            try {
                if (factory) {
                    const std::string src = GetXmlNodeTextString(e.child("SrcSRef"));
                    const std::string dst = GetXmlNodeTextString(e.child("DestSRef"));
                    if (!src.empty())
                        t->setSourceGCS(kv::com::query<IGeographicCoordinateSystem>(factory->createFromWKT(src).get()).get());
                    if (!dst.empty())
                        t->setTargetGCS(kv::com::query<IGeographicCoordinateSystem>(factory->createFromWKT(dst).get()).get());
                }
            } catch (const std::exception& ex) {
                noteLoadProblem(QString::fromUtf8(ex.what()));
            }
            transformations.push_back(t);
        }
    }
    RebuildTransformationCollection();
    return true;
}
