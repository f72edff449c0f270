/*
 * Edits the default marker, line, fill, text and callout styles on a working copy, which the
 * caller reads through working() after OK. Four symbol buttons show the plain symbols, and a
 * change in one flows through takeSymbols() into the copy. The callout has no symbol button: its
 * two handlers write to the copy directly. The preview paints from a reference to that same copy,
 * so a handler only has to change it and ask for a repaint.
 */
#include "document/CDlgDefaultStyle.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "common/controls/CSymbolButton.h"
#include "common/controls/SymbolSelection.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CDlgCalloutStyle.h"
#include "engine/carto/TextSymbol.h"
#include "engine/elements/CalloutOutline.h"
#include "engine/elements/ITextBackground.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

// Red sits in the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue.
QColor colorOf(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A callout as new ones look: "Text" in its box, with the tail or the
// leader to the lower left corner, where a callout's leader points.
class CalloutPreview : public QPushButton {
public:
    // Keeps a reference, not a copy, so the styles must live as long as the button can paint, and
    // later edits show at the next repaint.
    CalloutPreview(const CGraphicTool& styles, QWidget* parent) : QPushButton(parent), styles_(styles) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // No symbol is passed, since the callout is painted on top by the code below.
        DrawSymbolPreviewButton(nullptr, &p, rect(), {isDown(), !isEnabled(), hasFocus()}, this);
        if (!styles_.calloutTextSymbol) return;
        auto text = styles_.calloutTextSymbol;
        auto fill = styles_.calloutFillSymbol;
        const QRect r = rect().adjusted(4, 4, -4, -4);
        const TextFont f = text->font();
        // Turns points into pixels with a floor of 6. At 96 dpi a 10 point font becomes 13.3
        // pixels, while a 3 point font would be 4 and is raised to 6.
        const QFont font = kv::engine::qfontOf(f, std::max(6.0, f.size * logicalDpiY() / 72.0));
        const QFontMetrics metrics(font);
        const QString word = QStringLiteral("Text");
        const CGraphicTool::Margins& m = styles_.CalloutMargin;
        // QRect::right() and bottom() lie one pixel short of left plus width and top plus height,
        // so the edges are added up here. A 96 by 64 button gives the edges 4, 4, 92, 60.
        const CalloutPreviewShape shape = CalloutPreviewGeometry(r.left(), r.top(), r.left() + r.width(), r.top() + r.height(),
                                                                 metrics.horizontalAdvance(word), metrics.height(),
                                                                 styles_.CalloutType, m);
        p.setRenderHint(QPainter::Antialiasing);
        // Without a fill symbol there is no outline style to read either, so the shape is traced
        // in black and left unfilled.
        if (!fill) {
            p.setPen(Qt::black);
            p.drawPolyline(shape.outline);
        } else {
            auto line = fill->outline();
            auto simpleLine = line.query<ISimpleLineSymbol>();
            // True for a missing outline as well as for a simple line of style none. It affects
            // the box only: a leader is drawn in either case, as there would be nothing else to
            // show.
            const bool noLine = !line || (simpleLine && simpleLine->style() == kLineNone);
            if (styles_.CalloutType == kCalloutLeader) {
                // Only the leader, in the outline's colour and width, with an arrowhead.
                const QColor c = line ? colorOf(line->color()) : QColor(Qt::black);
                // A missing outline or a width of zero gives a leader one pixel wide.
                const double w = line && line->width() > 0 ? line->width() : 1;
                p.setPen(QPen(c, w));
                p.drawLine(shape.leaderStart, shape.anchor);
                const QPointF d = QPointF(shape.anchor - shape.leaderStart);
                const double len = std::hypot(d.x(), d.y());
                // The length is a divisor below, so a leader of no length gets no arrowhead.
                if (len > 0) {
                    // Scales the leader's direction to the arrowhead: 9 pixels back from the tip
                    // and 4 to each side. For d = (-30, 40), of length 50, back is (5.4, -7.2) and
                    // across is (-3.2, -2.4).
                    const QPointF back = -d / len * 9, across(-d.y() / len * 4, d.x() / len * 4);
                    const QPointF a = shape.anchor;
                    p.setBrush(c);
                    p.drawPolygon(QPolygonF({a, a + back + across, a + back - across}));
                }
            } else {
                auto simple = fill.query<ISimpleFillSymbol>();
                const bool hollow = simple && simple->style() == kFillHollow;
                p.setBrush(hollow ? QBrush(Qt::NoBrush) : QBrush(colorOf(fill->color())));
                // The outline may be null here, and noLine covers that case, so line is only
                // dereferenced when it exists. Thin outlines are raised to one pixel.
                p.setPen(noLine ? QPen(Qt::NoPen) : QPen(colorOf(line->color()), std::max(1.0, line->width())));
                p.drawPolygon(shape.outline);
            }
        }
        p.setFont(font);
        p.setPen(colorOf(text->color()));
        // drawText takes the baseline, not the lower edge of the text, so the font's descent is
        // taken off along with the bottom margin.
        p.drawText(QPoint(shape.left + m.left, shape.bottom - m.bottom - metrics.descent()), word);
    }

private:
    const CGraphicTool& styles_;
};

QGroupBox* group(QWidget* parent, int title, std::initializer_list<QWidget*> widgets)
{
    auto* box = new QGroupBox(LoadLocalizedString(title), parent);
    auto* layout = new QVBoxLayout(box);
    for (QWidget* w : widgets) layout->addWidget(w);
    return box;
}

QPushButton* pushButton(QWidget* parent, const char* name, int text)
{
    auto* b = new QPushButton(LoadLocalizedString(text), parent);
    b->setObjectName(QLatin1String(name));
    // Push buttons in a dialog are auto-default in Qt; without this, Enter could press a button
    // made here instead of OK.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// Centres the box on the button, then adds the tail. For edges 4, 4, 92, 60, a text of 30 by 16
// and margins of 5, h is 26 and the box runs from (28, 19) to (68, 45), with the anchor at (4,
// 60).
CalloutPreviewShape CalloutPreviewGeometry(int l, int t, int r, int b, int tw, int th, int32_t type,
                                           const CGraphicTool::Margins& m)
{
    CalloutPreviewShape s;
    const int h = th + m.top + m.bottom;
    // At least 10 pixels stay free on the left and below for the tail. The other two sides have no
    // limit, so a large text pushes the box past the right or top edge.
    s.left = std::max(l + 10, (l + r) / 2 - (m.left + m.right + tw) / 2);
    s.bottom = std::min(b - 10, (t + b) / 2 + h / 2);
    s.top = s.bottom - h;
    s.right = s.left + tw + m.left + m.right;
    s.anchor = QPoint(l, b);
    // Position in the outline where the tail goes in. In the rectangle it falls after the lower
    // left corner, index 3, and before the point that closes the shape.
    int tailAt = 4;
    if (type == kCalloutRectangle) {
        s.outline = QPolygon({{s.left, s.top}, {s.right, s.top}, {s.right, s.bottom}, {s.left, s.bottom}, {s.left, s.top}});
    } else {
        QPointF ring[kRoundedCalloutPoints];
        const int n = BuildRoundedCalloutOutline(s.left, s.top, s.right, s.bottom, ring);
        for (int i = 0; i < n; ++i) s.outline << ring[i].toPoint();
        // Tied to the order in which BuildRoundedCalloutOutline emits its points; if that order
        // changes, this index must change too.
        tailAt = 16;
    }
    // The tail leaves the left edge near the bottom, when the corner lies
    // outside the box.
    const bool inside = s.anchor.x() >= s.left && s.anchor.x() <= s.right && s.anchor.y() >= s.top && s.anchor.y() <= s.bottom;
    if (!inside) {
        // All three go in at the same index, each pushing the previous one back, so the outline
        // runs lower base, anchor, upper base. With h = 26 and the bottom at 45, h / 8 is 3 and
        // the base points lie at y 42 and 36.
        s.outline.insert(tailAt, QPoint(s.left, s.bottom - 3 * (h / 8)));
        s.outline.insert(tailAt, s.anchor);
        s.outline.insert(tailAt, QPoint(s.left, s.bottom - h / 8));
    }
    // Midway between the two base points of the tail: y 39 in the same example.
    s.leaderStart = QPoint(s.left, s.bottom - 2 * (h / 8));
    return s;
}

CDlgDefaultStyle::CDlgDefaultStyle(const CGraphicTool& styles, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(LoadLocalizedString(IDS_DEFAULT_STYLE_CAPTION));
    // The dialog edits copies, never the symbols new graphics take now.
    working_.CopyFrom(styles, false);
    working_.SetLineColor(styles.lineColor);
    working_.SetFillColor(styles.fillColor);
    working_.calloutFillColor = styles.calloutFillColor;
    working_.SetTextColor(styles.textColor);
    working_.markerSymbol = styles.makeMarkerSymbol();
    working_.lineSymbol = styles.makeLineSymbol();
    working_.fillSymbol = styles.makeFillSymbol();
    working_.textSymbol = styles.makeTextSymbol();
    working_.calloutTextSymbol = styles.makeCalloutTextSymbol();
    working_.calloutFillSymbol = styles.makeCalloutFillSymbol();

    // Each button starts from a working symbol, so the assignments above must come first.
    marker_ = symbolButton("marker", "MarkSymbol", working_.markerSymbol.get());
    line_ = symbolButton("line", "LineSymbol", working_.lineSymbol.get());
    fill_ = symbolButton("fill", "FillSymbol", working_.fillSymbol.get());
    text_ = symbolButton("text", "TextSymbol", working_.textSymbol.get());
    auto* textFont = pushButton(this, "textFont", IDS_DEFAULT_STYLE_FONT);
    // Opens the text button's own chooser, so the result arrives through symbolChanged like any
    // other choice.
    connect(textFont, &QPushButton::clicked, text_, &CSymbolButton::chooseSymbol);
    auto* preview = new CalloutPreview(working_, this);
    preview->setObjectName(QStringLiteral("calloutPreview"));
    preview->setMinimumSize(96, 64);
    calloutPreview_ = preview;
    connect(preview, &QPushButton::clicked, this, &CDlgDefaultStyle::OnCallout);
    auto* calloutFont = pushButton(this, "calloutFont", IDS_DEFAULT_STYLE_FONT);
    connect(calloutFont, &QPushButton::clicked, this, &CDlgDefaultStyle::OnCalloutFont);
    auto* callout = pushButton(this, "callout", IDS_DEFAULT_STYLE_CALLOUT_BUTTON);
    connect(callout, &QPushButton::clicked, this, &CDlgDefaultStyle::OnCallout);

    auto* grid = new QGridLayout;
    grid->addWidget(group(this, IDS_DEFAULT_STYLE_MARKER, {marker_}), 0, 0);
    grid->addWidget(group(this, IDS_DEFAULT_STYLE_LINE, {line_}), 0, 1);
    grid->addWidget(group(this, IDS_DEFAULT_STYLE_FILL, {fill_}), 0, 2);
    grid->addWidget(group(this, IDS_DEFAULT_STYLE_TEXT, {text_, textFont}), 1, 0);
    auto* calloutGroup = group(this, IDS_DEFAULT_STYLE_CALLOUT, {preview});
    auto* calloutButtons = new QHBoxLayout;
    calloutButtons->addWidget(calloutFont);
    calloutButtons->addWidget(callout);
    // The cast relies on group() giving its box a QVBoxLayout; change both together.
    static_cast<QVBoxLayout*>(calloutGroup->layout())->addLayout(calloutButtons);
    grid->addWidget(calloutGroup, 1, 1, 1, 2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Reads the buttons once more before closing, so the copy matches what they show.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        takeSymbols();
        accept();
    });
    // Cancel does not restore the working copy, so the caller must check the dialog's result
    // before using working().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

CSymbolButton* CDlgDefaultStyle::symbolButton(const char* name, const char* kind, ISymbol* symbol)
{
    auto* b = new CSymbolButton(this);
    b->setObjectName(QLatin1String(name));
    b->kind = kind;
    b->setAutoDefault(false);
    b->setMinimumSize(96, 64);
    b->setSymbol(symbol);
    // Connected after the first setSymbol: the handler reads all four buttons and the preview, and
    // those are not all there while the constructor is still creating them.
    connect(b, &CSymbolButton::symbolChanged, this, [this] {
        takeSymbols();
        calloutPreview_->update();
    });
    return b;
}

// Reads all four buttons whichever one changed, so it must not run before they all exist.
void CDlgDefaultStyle::takeSymbols()
{
    // A chosen symbol of the wrong kind leaves its style empty: new graphics
    // then take the toolbar's colours.
    working_.markerSymbol = marker_->symbol().query<IMarkerSymbol>();
    working_.lineSymbol = line_->symbol().query<ILineSymbol>();
    working_.fillSymbol = fill_->symbol().query<IFillSymbol>();
    working_.textSymbol = text_->symbol().query<ITextSymbol>();
    working_.FollowTextSymbol();
}

void CDlgDefaultStyle::OnCalloutFont()
{
    auto selector = CreateSymbolSelector();
    if (!selector) return;
    auto chosen = SelectSymbol(selector.get(), this, "Callout", "TextSymbol", working_.calloutTextSymbol.query<ISymbol>().get());
    // No choice, or a symbol equal to the current one, leaves the callout as it is.
    if (!chosen || !ObjectsDiffer(chosen.get(), working_.calloutTextSymbol.get())) return;
    // A symbol that is not a text symbol leaves this empty, and the preview then paints the bare
    // button.
    working_.calloutTextSymbol = chosen.query<ITextSymbol>();
    calloutPreview_->update();
}

void CDlgDefaultStyle::OnCallout()
{
    // The inner dialog edits a clone of the fill, so leaving it by anything but OK changes nothing
    // here. After OK the fill, shape and margins are taken together.
    CDlgCalloutStyle dialog(working_.calloutFillSymbol.get(), working_.CalloutType, working_.CalloutMargin, this);
    if (kv::framework::UiSeam::runModal(dialog) != kv::framework::IDOK) return;
    working_.calloutFillSymbol = dialog.fill();
    working_.CalloutType = dialog.calloutType();
    working_.CalloutMargin = dialog.margins();
    calloutPreview_->update();
}
