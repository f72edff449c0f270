#include "document/MapWheelZoom.h"

#include <QPainter>
#include <QWidget>

#include "document/MapViewSettings.h"
#include "engine/control/IMapCtrl.h"
#include "engine/display/IDisplayTransformation.h"

// Shows the last drawing stretched while a wheel gesture lasts.
class WheelPreview : public QWidget {
public:
    explicit WheelPreview(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        hide();
    }
    QImage picture;
    QRect target;
    bool fill = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Base));
        if (!picture.isNull()) p.drawImage(target, picture);
    }
};

void MapWheelZoom::step(IMapCtrl& control, IDisplayTransformation* t, int delta, bool ctrl, QPoint cursor)
{
    const auto& settings = mapViewSettings();
    // A drawing in progress is stopped, never waited for.
    if (auto tracker = control.drawCancelTracker()) tracker->cancel();
    if (start_ == 0) {
        factor_ = 1.0;
        if (!clock_.isValid()) clock_.start();
        start_ = clock_.elapsed() + 1;
        picture_ = control.picture();
        frame_ = t ? t->deviceFrame() : QRect();
        previewCentre_ = QPoint(frame_.left() + frame_.width() / 2, frame_.top() + frame_.height() / 2);
    }
    const double step = ctrl ? (delta > 0 ? 1.0 / 1.1 : 1.1) : (delta > 0 ? 0.8 : 1.25);
    factor_ *= step;
    if (!settings.zoommapcenter) {
        previewCentre_.setX(cursor.x() - int(step * (cursor.x() - previewCentre_.x())));
        previewCentre_.setY(cursor.y() - int(step * (cursor.y() - previewCentre_.y())));
    }
    if (QWidget* w = control.widget(); w && !frame_.isEmpty()) {
        if (!preview_) preview_ = new WheelPreview(w);
        const int pw = int(frame_.width() * factor_), ph = int(frame_.height() * factor_);
        preview_->picture = picture_;
        preview_->target = QRect(previewCentre_.x() - pw / 2, previewCentre_.y() - ph / 2, pw, ph);
        preview_->setGeometry(w->rect());
        preview_->show();
        preview_->raise();
        preview_->update();
    }
}

void MapWheelZoom::commit(IMapCtrl* control, IDisplayTransformation* t)
{
    if (start_ == 0) return;
    start_ = 0;
    // Let go of the shared picture before the map draws into it again, or
    // that drawing would have to copy it first.
    picture_ = QImage();
    if (preview_) {
        preview_->hide();
        preview_->picture = QImage();
    }
    const double factor = factor_;
    factor_ = 1.0;
    if (!t || !control || !(factor > 0)) return;
    const QRect frame = t->deviceFrame();
    const double mupp = t->mapUnitsPerPixel();
    if (frame.isEmpty() || !(mupp > 0)) return;
    // One change of the extent: the new scale, and the centre moved so that
    // the map stays where the preview showed it.
    const double newMupp = mupp / factor;
    WKSPoint c = t->centre();
    if (!mapViewSettings().zoommapcenter) {
        const double fcx = frame.left() + frame.width() / 2.0, fcy = frame.top() + frame.height() / 2.0;
        c.x -= (previewCentre_.x() - fcx) * newMupp;
        c.y += (previewCentre_.y() - fcy) * newMupp;
    }
    const double hw = frame.width() * newMupp / 2, hh = frame.height() * newMupp / 2;
    control->setExtent({c.x - hw, c.y - hh, c.x + hw, c.y + hh});
}
