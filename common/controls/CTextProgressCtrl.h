#pragma once
// A progress bar that paints itself: its window text (and, when asked, the
// percentage) drawn across the bar in two colours that change at the bar's
// edge, horizontal or vertical, with a marquee mode moved by timer 1. It is
// driven by the progress-bar messages below, sent as window messages
// (kv::framework::sendMessage) or through SendMessage.
#include <QFont>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace kv::framework {
class WindowTimers;
}

enum : unsigned {
    PBM_SETRANGE = 0x401,
    PBM_SETPOS = 0x402,
    PBM_DELTAPOS = 0x403,
    PBM_SETSTEP = 0x404,
    PBM_STEPIT = 0x405,
    PBM_SETRANGE32 = 0x406,
    PBM_GETRANGE = 0x407,
    PBM_GETPOS = 0x408,
    PBM_SETBARCOLOR = 0x409,
    PBM_SETMARQUEE = 0x40A,
    PBM_SETBKCOLOR = 0x2001,
    TPCM_GETBARCOLOR = 0x464,
    TPCM_GETBKCOLOR = 0x465,
    TPCM_SETTEXTCOLOR = 0x466,
    TPCM_GETTEXTCOLOR = 0x467,
    TPCM_SETBARTEXTCOLOR = 0x468,
    TPCM_GETBARTEXTCOLOR = 0x469,
    TPCM_SETSHOWPERCENT = 0x46A,
    TPCM_SETTEXTALIGN = 0x46B,
    TPCM_SETMARQUEESIZE = 0x46C,
};

// Styles of the bar.
enum : unsigned { PBS_VERTICAL = 0x04,
                  PBS_MARQUEE = 0x08 };

// The pair PBM_GETRANGE fills.
struct PBRANGE {
    int iLow = 0;
    int iHigh = 0;
};

// Colours are COLORREF; this value stands for the system colour of each.
inline constexpr uint32_t kSystemDefaultColor = 0xFF000000u;

class CTextProgressCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CTextProgressCtrl(QWidget* parent = nullptr);
    ~CTextProgressCtrl() override;

    // Answers the messages of the table; 0 for any other message.
    intptr_t SendMessage(unsigned message, uintptr_t wParam = 0, intptr_t lParam = 0);

    unsigned style() const { return style_; }
    void setStyle(unsigned style);
    // The text drawn on the bar.
    QString windowText() const { return text_; }
    void setWindowText(const QString& text);
    // The window text with the percentage appended when shown ("%d%%", rounded).
    QString shownText() const;
    // Paints the whole control onto painter (what a paint request does).
    void paint(QPainter& painter);
    // Timer 1 of the marquee, as its expiry runs it.
    void onTimer(int id);
    bool timerRunning() const;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    intptr_t setPos(int pos);
    int cap() const;
    QColor resolved(uint32_t stored, int role) const;
    uint32_t resolvedRef(uint32_t stored, int role) const;
    intptr_t store(uint32_t& field, uint32_t value);
    void redrawNow();

    bool showPercent_ = false;
    uint32_t barColor_ = kSystemDefaultColor;
    uint32_t bkColor_ = kSystemDefaultColor;
    uint32_t textColor_ = kSystemDefaultColor;
    uint32_t barTextColor_ = kSystemDefaultColor;
    int align_ = 1;
    int pos_ = 0;
    int step_ = 10;
    int min_ = 0;
    int max_ = 100;
    int marqueeSize_ = 20;
    int direction_ = 1;
    unsigned style_ = 0;
    QString text_;
    kv::framework::WindowTimers* timers_ = nullptr;
};
