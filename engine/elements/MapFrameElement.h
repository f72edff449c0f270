#pragma once
// A map frame on a page: a box in page units that shows a map at the scale
// that fits the frame's map extent into the box, clipped to the box, with a
// border. On the screen the map comes from a picture drawn in the background
// and kept for the frame's size and extent, so moving the frame or repainting
// the page does not draw the map again.
#include <memory>
#include <vector>

#include <QImage>

#include "engine/carto/IMap.h"
#include "engine/carto/PlacedLabels.h"
#include "engine/display/BackgroundDrawing.h"
#include "engine/elements/ElementBase.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/elements/IMapFrameParts.h"

class QObject;

namespace kv::engine {

class MapFrameElement : public ElementBase<CLSID_MapFrameElement, IMapFrameElement, IMapFrameBinding, IMapFrameLock,
                                           IMapFramePicture, IMapFrameParts> {
public:
    MapFrameElement();
    ~MapFrameElement() override;

    kv::com::ComPtr<IGeometry> geometry() override;
    void setGeometry(IGeometry* geometry) override;
    WKSEnvelope bounds() override { return box_; }
    void draw(IDisplay* display, ICancelTracker* tracker) override;
    void applyTransform(const QTransform& t) override;

    kv::com::ComPtr<IUnknown> map() override { return map_; }
    void setMap(IUnknown* map) override;
    WKSEnvelope mapExtent() override { return extent_; }
    void setMapExtent(const WKSEnvelope& extent) override;
    bool draftMode() override { return draft_; }
    void setDraftMode(bool draft) override;

    int32_t mapId() override { return mapId_; }
    void setMapId(int32_t id) override;

    int32_t lockLevel() override { return lockLevel_; }
    void setLockLevel(int32_t level) override;
    bool locked() override { return locked_; }
    void setLocked(bool locked) override;

    void setPictureReady(std::function<void()> handler) override;
    void invalidatePicture() override;
    bool drawingPicture() override { return running_ != nullptr; }
    void waitForPicture() override;
    bool startParts(IDisplay* display, ICancelTracker* tracker) override;
    void endParts() override;

    // The transformation that shows the frame's map in a device rectangle
    // at a device resolution (dots per inch of the page as drawn).
    kv::com::ComPtr<IDisplayTransformation> mapTransformation(const QRect& device, double dpi) override;

    // The screen picture kept (frame pixels seen, with a margin); for tests.
    QSize pictureSize() const { return picture_.size(); }
    // Above this many pixels the part seen is drawn at once, not as a picture.
    static constexpr qint64 kMaxPicturePixels = qint64(4096) * 4096;
    // The extent shown: the stored one, else the map's full extent.
    WKSEnvelope shownExtent() override;

protected:
    bool acceptsSymbol(ISymbol* symbol) override;
    bool hitShape(double x, double y, double tolerance) override;
    void saveProps(pugi::xml_node e) override;
    void loadProps(pugi::xml_node e) override;

private:
    // What a screen picture was drawn for: the frame's size, extent,
    // resolution and map, and the part of the frame it covers (frame pixels);
    // it is shown again for the same frame while its part covers what is seen.
    struct PictureKey {
        QSize size;
        WKSEnvelope extent;
        double dpi = 0;
        uint64_t generation = 0;
        QRect part;
        bool sameFrame(const PictureKey& o) const;
    };
    // The frame's box in the display's device pixels (sizes rounded), and the
    // page's resolution as drawn there; false when it has no pixels.
    bool deviceBox(IDisplayTransformation* page, QRect& device, double& dpi) const;
    // Draws the part of the map on the painter's device (all of it when the
    // painter is turned) at once.
    void drawMapNow(IDisplay* display, const QRect& device, double dpi, ICancelTracker* tracker);
    // False when the part of the frame seen is too large for a picture.
    bool drawMapPicture(QPainter* painter, const QRect& device, double dpi);
    void startPicture(const PictureKey& key);
    void pictureDrawn(const std::shared_ptr<BackgroundDrawing>& drawing);
    void drawDraft(QPainter* painter, const QRect& device);
    void drawBorder(IDisplay* display);

    WKSEnvelope box_{0, 0, 100, 100};
    kv::com::ComPtr<IMap> map_;
    WKSEnvelope extent_;
    bool draft_ = false;
    int32_t mapId_ = 0;
    int32_t lockLevel_ = 0;
    bool locked_ = false;

    std::function<void()> pictureReady_;
    uint64_t generation_ = 0;
    QImage picture_;
    PictureKey pictureKey_;
    std::shared_ptr<BackgroundDrawing> running_;
    PictureKey runningKey_;
    kv::com::ComPtr<IDisplayTransformation> runningView_;
    std::vector<std::shared_ptr<BackgroundDrawing>> stopped_;
    // Labels placed once for a drawing in parts, for the frame at that place
    // and resolution.
    kv::com::ComPtr<PlacedLabels> partLabels_;
    QRect partDevice_;
    double partDpi_ = 0;
    // Lives on the interface thread: a finished drawing comes back through it.
    std::unique_ptr<QObject> relay_;
};

}  // namespace kv::engine
