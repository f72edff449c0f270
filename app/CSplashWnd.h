#pragma once
// The splash window shown while the main frame is built: the picture
// "Splash.jpg" of the program folder, else the program's own; it goes when
// the first map drawing is complete, after five seconds at most, or at the
// first key or mouse press, which it swallows.
#include <QBasicTimer>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    // The one splash window, or null.
    static CSplashWnd* current();
    // Shows the splash over parent; nothing when a splash window exists. (The
    // application asks only when the user's splash switch is on.)
    static void ShowSplashScreen(QWidget* parent);
    // A key or mouse press while the splash shows hides it; true: swallowed.
    static bool PreTranslateSplashMessage(QEvent* event);
    // The picture: the file when it can be read, else the program's own.
    static QPixmap LoadSplashPicture(const QString& programFolder);

    void HideSplashScreen();
    ~CSplashWnd() override;

protected:
    void paintEvent(QPaintEvent*) override;
    void timerEvent(QTimerEvent*) override;

private:
    CSplashWnd(QPixmap picture, QWidget* parent);
    QPixmap picture_;
    QBasicTimer timer_;
    QPointer<QWidget> owner_;
};
