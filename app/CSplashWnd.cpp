/*
 * Puts a picture window over the starting program and takes it down on a timeout, a press or a
 * direct call. ShowSplashScreen loads the picture and constructs the window; the constructor
 * records it in g_splash, starts the timer and sees that one application-wide event filter is
 * installed. The filter passes events to PreTranslateSplashMessage, and both that path and the
 * timer end in HideSplashScreen. Hiding clears g_splash at once, while the object lives on until
 * the event loop deletes it.
 */
#include "app/CSplashWnd.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

#include "app/ProgramFolder.h"
#include "app/ProductVersion.h"

namespace {

constexpr int kSplashMs = 5000;
CSplashWnd* g_splash = nullptr;

// Catches input program-wide while the splash shows.
class SplashInputFilter : public QObject {
public:
    // The receiver is ignored, so a press aimed at another window of the program counts as well.
    bool eventFilter(QObject*, QEvent* event) override { return CSplashWnd::PreTranslateSplashMessage(event); }
};
SplashInputFilter* g_filter = nullptr;

// The program's own picture, for installations without "Splash.jpg".
QPixmap drawnPicture()
{
    QImage image(480, 280, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, image.height());
    sky.setColorAt(0, QColor(22, 58, 92));
    sky.setColorAt(1, QColor(12, 30, 48));
    p.fillRect(image.rect(), sky);
    // Contour lines, as of a map.
    p.setPen(QPen(QColor(90, 150, 190, 90), 1.5));
    // Ring 0 measures 40 by 40; ring 6 has r = 196 and a horizontal radius of 232, so the outer
    // rings run past the 280-pixel height and are clipped.
    for (int i = 0; i < 7; ++i) {
        const int r = 40 + i * 26;
        p.drawEllipse(QPoint(360, 170), r + i * 6, r);
    }
    p.setPen(Qt::white);
    QFont title = p.font();
    title.setPixelSize(34);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(28, 150, 440, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kestrava Desktop"));
    QFont small = p.font();
    small.setPixelSize(14);
    small.setBold(false);
    p.setFont(small);
    p.setPen(QColor(200, 220, 235));
    p.drawText(QRect(30, 196, 440, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Version %1").arg(GetProductVersion(false)));
    p.end();
    return QPixmap::fromImage(image);
}

}  // namespace

CSplashWnd* CSplashWnd::current() { return g_splash; }

QPixmap CSplashWnd::LoadSplashPicture(const QString& programFolder)
{
    const QString path = QDir(programFolder).filePath(QStringLiteral("Splash.jpg"));
    QImage image;
    if (QFile::exists(path) && image.load(path) && !image.isNull()) {
        // Transparent parts show on black, as the window has no background of its own.
        QImage opaque(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::black);
        // The temporary painter ends with this statement, which leaves the image free to be
        // converted on the next line.
        QPainter(&opaque).drawImage(0, 0, image);
        return QPixmap::fromImage(opaque);
    }
    return drawnPicture();
}

void CSplashWnd::ShowSplashScreen(QWidget* parent)
{
    if (g_splash) return;
    QPixmap picture = LoadSplashPicture(kv::app::programFolder());
    if (picture.isNull()) return;
    auto* splash = new CSplashWnd(std::move(picture), parent);
    splash->show();
}

CSplashWnd::CSplashWnd(QPixmap picture, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), picture_(std::move(picture)),
      owner_(parent)
{
    g_splash = this;
    setCursor(Qt::ArrowCursor);
    setFixedSize(picture_.deviceIndependentSize().toSize());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    timer_.start(kSplashMs, this);
    if (!g_filter) {
        g_filter = new SplashInputFilter;
        qApp->installEventFilter(g_filter);
    }
}

CSplashWnd::~CSplashWnd()
{
    if (g_splash == this) g_splash = nullptr;
    if (g_filter) {
        qApp->removeEventFilter(g_filter);
        delete g_filter;
        g_filter = nullptr;
    }
}

bool CSplashWnd::PreTranslateSplashMessage(QEvent* event)
{
    // The filter can outlive the hide until the destructor runs; events arriving in between find
    // g_splash null and pass through untouched.
    if (!g_splash || !g_splash->isVisible()) return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        break;
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress: {
        const auto button = static_cast<QMouseEvent*>(event)->button();
        // Other buttons, such as back or forward, reach their target and leave the splash up.
        if (button != Qt::LeftButton && button != Qt::RightButton && button != Qt::MiddleButton) return false;
        break;
    }
    default:
        return false;
    }
    g_splash->HideSplashScreen();
    return true;
}

void CSplashWnd::HideSplashScreen()
{
    timer_.stop();
    hide();
    // Null when there was no parent or it has already been destroyed.
    if (owner_) {
        owner_->update();
        owner_->activateWindow();
        owner_->setFocus();
    }
    // Gone for the caller at once; the object itself goes with the next event loop turn.
    if (g_splash == this) g_splash = nullptr;
    // A direct delete would be wrong here: the call may come from this object's own timerEvent, or
    // from inside the filter that the destructor deletes.
    deleteLater();
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter(this).drawPixmap(0, 0, picture_);
}

void CSplashWnd::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == timer_.timerId()) HideSplashScreen();
}
