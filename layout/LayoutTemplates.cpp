// Layout templates on the page: applying one (its sheet and elements, its
// map frames and their legends, north arrows, scale bars and scale texts
// bound to the document's maps), writing the page as one, and the page
// menu's Choose Template and Save As Template.
#include <QBuffer>
#include <QFileInfo>
#include <algorithm>

#include "app/CDlgInputStr.h"
#include "common/persist/ObjectXml.h"
#include "common/strings/LocalizedStrings.h"
#include "common/xml/Base64.h"
#include "common/xml/XmlConvert.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlNodes.h"
#include "document/CKestrava3View.h"
#include "engine/display/Display.h"
#include "engine/elements/OutputDrawing.h"
#include "engine/elements/ElementBase.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/geometry/Geometries.h"
#include "layout/CLayoutView.h"
#include "layout/CTemplateDlg.h"
#include "layout/LayoutTemplateFiles.h"
#include "layout/PageElements.h"
#include "layout/PageLimits.h"
#include "layout/PaperSheetXml.h"
#include "platform/com/ComError.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

// A frame of a map the template has no frame for keeps at least this size
// (millimetres) when it is put beside the sheet.
constexpr double kMinFrameSide = 50;

void appendText(XmlNode parent, const char* name, const std::string& text)
{
    if (XmlNode e = AppendChildElement(parent, name)) SetXmlNodeText(e, text);
}

int32_t mapIdOf(IMapElement* e)
{
    auto b = kv::com::query<IMapFrameBinding>(e);
    return b ? b->mapId() : 0;
}

}  // namespace

void CLayoutView::registerTemplateCommands()
{
    onCommand(ID_LAYOUT_CHOOSE_TEMPLATE, [this] { OnChooseTemplate(); });
    onCommand(ID_LAYOUT_SAVE_AS_TEMPLATE, [this] { OnSaveAsTemplate(); });
}

bool CLayoutView::LoadTemplate(const QString& path, QString* error)
{
    const QString file = QFileInfo(path).fileName();
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    XmlDocumentPtr xml = CreateXmlDocument();
    std::string reason;
    if (!LoadXmlFile(xml, path.toStdString(), &reason))
        return fail(QStringLiteral("The layout template \"%1\" cannot be read: %2").arg(file, QString::fromStdString(reason)));
    XmlNode doc = kv::layout::TemplateDocElement(xml);
    if (!doc) return fail(QStringLiteral("\"%1\" is not a layout template.").arg(file));

    // Everything is read before the page changes: a template that cannot be
    // read whole leaves the page as it is.
    struct Sheet {
        bool landscape;
        double width, height;
    };
    const Sheet oldSheet{landscape_, pageWidth_, pageHeight_};
    Sheet sheet = oldSheet;
    std::vector<ComPtr<IMapElement>> elements;
    try {
        if (XmlNode paper = doc.child("Paper")) {
            const kv::layout::PaperSheet stored = kv::layout::ReadPaperSheet(paper);
            sheet = {stored.landscape, stored.width, stored.height};
            if (!(sheet.width > 0)) sheet.width = 210.0;
            if (!(sheet.height > 0)) sheet.height = 297.0;
        }
        // Only page elements are made: another stored class is refused before
        // it is created, so a template cannot open layers or data sources.
        for (XmlNode node : doc.child("Elements").children("Element")) {
            elements.push_back(kv::engine::elements::loadElementNode(node));
            kv::layout::CheckStoredElement(elements.back().get());
        }
    } catch (const std::exception& e) {
        return fail(QStringLiteral("The layout template \"%1\" cannot be applied: %2")
                        .arg(file, QString::fromStdString(kv::com::errorText(e))));
    }

    if (!graphicsLayer_) OnInitialUpdate();
    IGraphicsLayer* layer = graphicsLayer_.get();
    kv::layout::PageSnapshot before = undo_.Capture(layer);
    try {
        auto oldFrames = CollectMapFrameElements();
        layer->removeAll();
        landscape_ = sheet.landscape;
        pageWidth_ = sheet.width;
        pageHeight_ = sheet.height;
        for (const auto& e : elements) layer->add(e.get());

        // The template's frames, in page order, show the document's maps in
        // the map view's order; a surround follows the frame of its map id.
        const auto frames = CollectMapFrameElements();
        auto surrounds = CollectSurroundElements();
        CKestrava3View* view = mapView();
        const size_t bound = view ? std::min<size_t>(size_t(view->frameCount()), frames.size()) : 0;
        for (size_t i = 0; i < bound; ++i) {
            CMapFrameData* frame = view->GetMapFrame(int(i));
            IMapElement* e = frames[i].get();
            const int32_t id = mapIdOf(e);
            bindFrameElement(e, frame);
            if (auto f = kv::com::query<IMapFrameElement>(e); f && frame->DisplayTransformation)
                f->setMapExtent(frame->DisplayTransformation->visibleBounds());
            for (size_t j = surrounds.size(); j-- > 0;) {
                if (!surrounds[j] || mapIdOf(surrounds[j].get()) != id) continue;
                if (auto s = surrounds[j].query<IMapSurround>()) s->setMapFrame(e);
                surrounds[j] = nullptr;
            }
        }
        // Only the maps left without a template frame keep their old frames.
        std::erase_if(oldFrames, [&](const ComPtr<IMapElement>& old) {
            const int32_t id = mapIdOf(old.get());
            for (int i = int(bound); view && i < view->frameCount(); ++i)
                if (view->GetMapFrame(i) && view->GetMapFrame(i)->MapID == id) return false;
            return true;
        });
        // Frames without a map, and surrounds of no bound frame, go.
        for (size_t i = frames.size(); i-- > bound;) kv::layout::RemoveFromPage(layer, frames[i].get());
        for (size_t j = surrounds.size(); j-- > 0;)
            if (surrounds[j]) kv::layout::RemoveFromPage(layer, surrounds[j].get());
        RemoveEmptyGroupElements();
        // Maps the template has no frame for keep theirs, beside the sheet.
        const double step = sheet.width / 15;
        double x = sheet.width + step, y = sheet.height - step;
        for (const auto& old : oldFrames) {
            const WKSEnvelope b = old->bounds();
            const double w = std::max(kMinFrameSide, b.isEmpty() ? 0.0 : b.maxx - b.minx);
            const double h = std::max(kMinFrameSide, b.isEmpty() ? 0.0 : b.maxy - b.miny);
            old->setGeometry(kv::engine::makeEnvelope(x, y - h, x + w, y).get());
            layer->add(old.get());
            x += step;
            y -= step;
        }
        watchFramePictures();
    } catch (const std::exception& e) {
        kv::layout::RestorePage(layer, before);
        landscape_ = oldSheet.landscape;
        pageWidth_ = oldSheet.width;
        pageHeight_ = oldSheet.height;
        return fail(QStringLiteral("The layout template \"%1\" cannot be applied: %2")
                        .arg(file, QString::fromStdString(kv::com::errorText(e))));
    }

    // One step of the page's undo record, the sheet included.
    undo_.Record(layer, std::move(before), [this, oldSheet, sheet](bool undo) {
        const Sheet& s = undo ? oldSheet : sheet;
        landscape_ = s.landscape;
        pageWidth_ = s.width;
        pageHeight_ = s.height;
        FitPageToPaper();
        refreshPage();
        RefreshPage(false);
        markModified();
    });
    FitPageToPaper();
    refreshPage();
    RefreshPage(false);
    markModified();
    return true;
}

bool CLayoutView::SaveTemplate(const QString& path, QString* error) { return WriteTemplate(path, {}, false, error); }

bool CLayoutView::WriteTemplate(const QString& path, const QString& name, bool thumbnail, QString* error)
{
    if (!graphicsLayer_) OnInitialUpdate();
    double width = pageWidth_, height = pageHeight_;
    if (width <= 0 || height <= 0) GetPaperSize(width, height);
    XmlDocumentPtr xml = CreateXmlDocumentWithRoot("root");
    XmlNode doc = AppendChildElement(GetDocumentElement(xml), "Doc");
    appendText(doc, "Header", kv::layout::kTemplateHeader);
    if (XmlNode paper = AppendChildElement(doc, "Paper")) kv::layout::WritePaperSheet(paper, {landscape_, width, height});
    // Surrounds name their frame's map as the frame does.
    for (const auto& e : CollectSurroundElements())
        if (auto s = e.query<IMapSurround>(); s && s->mapFrame()) s->setMapFrame(s->mapFrame().get());
    XmlNode elements = AppendChildElement(doc, "Elements");
    for (int32_t i = 0; i < graphicsLayer_->count(); ++i)
        SaveObjectToXml(graphicsLayer_->element(i), AppendChildElement(elements, "Element"));
    if (!name.isEmpty()) appendText(doc, "Name", name.toStdString());
    if (thumbnail) {
        const QImage picture = RenderThumbnail();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        if (!picture.isNull() && buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "BMP"))
            appendText(doc, "Thumbnail", kv::xml::base64Encode(bytes.constData(), size_t(bytes.size())));
    }
    std::string reason;
    if (FAILED(SaveXmlDocument(xml, path.toStdString(), true, &reason))) {
        if (error)
            *error = QStringLiteral("The layout template \"%1\" could not be written: %2")
                         .arg(QFileInfo(path).fileName(), QString::fromStdString(reason));
        return false;
    }
    return true;
}

QImage CLayoutView::RenderThumbnail()
{
    double width = pageWidth_, height = pageHeight_;
    if (width <= 0 || height <= 0) GetPaperSize(width, height);
    const QSize size = kv::layout::ThumbnailSize(width, height);
    if (size.isEmpty() || !graphicsLayer_) return {};
    auto display = kv::com::make<kv::engine::Display>();
    display->setBackgroundColor(0xFFFFFF);
    auto t = display->transformation();
    t->setDeviceFrame(QRect(QPoint(), size));
    // Type and lines keep their size against the sheet.
    t->setResolution(size.width() * 25.4 / width);
    t->setVisibleBounds({0, 0, width, height});
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    display->startDrawing(&p, QRect(QPoint(), size));
    // The maps drawn at the picture's size, the page without its selection.
    drawFramesDirectly();
    try {
        kv::engine::DrawLayerElements(graphicsLayer_.get(), static_cast<IDisplay*>(display.get()), nullptr);
    } catch (const std::exception& e) {
        qWarning("The template's picture could not be drawn whole: %s", e.what());
    }
    display->finishDrawing();
    watchFramePictures();
    return image;
}

void CLayoutView::OnChooseTemplate()
{
    CTemplateDlg dialog(this);
    if (dialog.DoModal() != kv::framework::IDOK) return;
    QString error;
    if (!LoadTemplate(dialog.chosenPath(), &error))
        UiSeam::messageBox(QStringLiteral("Load layout template failure") + QStringLiteral("\n\n") + error, {},
                           kv::framework::MB_OK | kv::framework::MB_ICONWARNING);
}

void CLayoutView::OnSaveAsTemplate()
{
    CDlgInputStr input(this);
    input.m_title = LoadLocalizedString(IDS_TEMPLATE_NAME);
    if (input.DoModal() != kv::framework::IDOK) return;
    QString name = input.m_value.trimmed();
    const QString folder = kv::layout::UserLayoutTemplateFolder();
    if (name.isEmpty()) {
        name = kv::layout::NextUserTemplateName(folder);
    } else if (!kv::layout::IsSafeTemplateName(name)) {
        // The name becomes a file of the user's template folder: it may not
        // lead out of it, nor hide from the template list.
        UiSeam::messageBox(QStringLiteral("A template name cannot start with \".\" or hold \"/\", \"\\\" or \"..\": %1").arg(name), {},
                           kv::framework::MB_OK | kv::framework::MB_ICONWARNING);
        return;
    } else if (QFileInfo::exists(folder + name + QStringLiteral(".lyt"))) {
        UiSeam::messageBox(LoadLocalizedString(IDS_FILE_EXISTS), {}, kv::framework::MB_OK | kv::framework::MB_ICONWARNING);
        return;
    }
    QString error;
    if (!WriteTemplate(folder + name + QStringLiteral(".lyt"), name, true, &error))
        UiSeam::messageBox(error, {}, kv::framework::MB_OK | kv::framework::MB_ICONERROR);
}
