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
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

QColor colorOf(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A callout as new ones look: a box around "Text" with the margin, and a
// tail to the lower left corner, where a callout's leader points.
class CalloutPreview : public QPushButton {
public:
    CalloutPreview(const CGraphicTool& styles, QWidget* parent) : QPushButton(parent), styles_(styles) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        DrawSymbolPreviewButton(nullptr, &p, rect(), {isDown(), !isEnabled(), hasFocus()}, this);
        auto text = styles_.makeCalloutTextSymbol();
        auto fill = styles_.makeCalloutFillSymbol();
        const QRect r = rect().adjusted(4, 4, -4, -4);
        const TextFont f = text->font();
        const QFont font = kv::engine::qfontOf(f, std::max(6.0, f.size * logicalDpiY() / 72.0));
        const QFontMetrics metrics(font);
        const QString word = QStringLiteral("Text");
        const int tw = metrics.horizontalAdvance(word), th = metrics.height();
        const int m = static_cast<int>(std::lround(styles_.calloutMargin * logicalDpiX() / 72.0));
        const int h = th + 2 * m;
        const int left = std::max(r.left() + 10, (r.left() + r.right()) / 2 - (2 * m + tw) / 2);
        const int bottom = std::min(r.bottom() - 10, (r.top() + r.bottom()) / 2 + h / 2);
        const int top = bottom - h, right = left + tw + 2 * m;
        QPolygon outline{{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        // The tail, from the box's left edge to the corner.
        outline.insert(4, QPoint(left, bottom - h / 8));
        outline.insert(5, r.bottomLeft());
        outline.insert(6, QPoint(left, bottom - 3 * (h / 8)));
        auto simple = fill.query<ISimpleFillSymbol>();
        const bool hollow = simple && simple->style() == kFillHollow;
        p.setBrush(hollow ? QBrush(Qt::NoBrush) : QBrush(colorOf(fill->color())));
        auto line = fill->outline();
        auto simpleLine = line.query<ISimpleLineSymbol>();
        p.setPen(!line || (simpleLine && simpleLine->style() == kLineNone) ? QPen(Qt::NoPen) : QPen(colorOf(line->color())));
        p.drawPolygon(outline);
        p.setFont(font);
        p.setPen(colorOf(text->color()));
        p.drawText(QPoint(left + m, bottom - m - metrics.descent()), word);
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
    b->setAutoDefault(false);
    return b;
}

}  // namespace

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

    marker_ = symbolButton("marker", "MarkSymbol", working_.markerSymbol.get());
    line_ = symbolButton("line", "LineSymbol", working_.lineSymbol.get());
    fill_ = symbolButton("fill", "FillSymbol", working_.fillSymbol.get());
    text_ = symbolButton("text", "TextSymbol", working_.textSymbol.get());
    auto* textFont = pushButton(this, "textFont", IDS_DEFAULT_STYLE_FONT);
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
    static_cast<QVBoxLayout*>(calloutGroup->layout())->addLayout(calloutButtons);
    grid->addWidget(calloutGroup, 1, 1, 1, 2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        takeSymbols();
        accept();
    });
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
    connect(b, &CSymbolButton::symbolChanged, this, [this] {
        takeSymbols();
        calloutPreview_->update();
    });
    return b;
}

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
    if (!chosen || !ObjectsDiffer(chosen.get(), working_.calloutTextSymbol.get())) return;
    working_.calloutTextSymbol = chosen.query<ITextSymbol>();
    calloutPreview_->update();
}

void CDlgDefaultStyle::OnCallout()
{
    CDlgCalloutStyle dialog(working_.calloutFillSymbol.get(), static_cast<int>(std::lround(working_.calloutMargin)), this);
    if (kv::framework::UiSeam::runModal(dialog) != kv::framework::IDOK) return;
    working_.calloutFillSymbol = dialog.fill();
    working_.calloutMargin = dialog.margin();
    calloutPreview_->update();
}
