/*
 * Puts live font, size and colour controls on the toolbars in place of plain command buttons, and
 * sends a user's choice to the selected graphics or, with none selected, to the default styles.
 * The target is looked up anew for each command: the page layout while it is shown, else the
 * active map. In the other direction a single event sink listens to the current graphics layer,
 * and a selection change refills the controls. The constructor only registers the commands;
 * Install makes the controls, and until it has run the handlers work with null boxes and buttons.
 */
#include "app/DrawStyleControls.h"

#include <functional>

#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QSignalBlocker>

#include "app/CKvDToolBar.h"
#include "app/FrameBars.h"
#include "app/PlaceholderViews.h"
#include "common/controls/ColorButtons.h"
#include "common/graphics/GraphicElements.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/GraphicsChanges.h"
#include "document/tools/CGraphicTool.h"
#include "engine/elements/IGraphicsLayer.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/ColorButton.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/FrameWnd.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

// What Font Size applies when its box holds no size.
constexpr int kEmptyBoxSize = 8;
// The sizes offered for a face that names none of its own (scalable faces).
const QList<int> kStandardSizes = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// The commands that flag() tells apart; an id added here needs its own case there, or it would
// switch Strikeout.
constexpr int kFontFlags[] = {ID_DRAW_BOLD, ID_DRAW_ITALIC, ID_DRAW_UNDERLINE, ID_DRAW_STRIKEOUT};
constexpr int kColorCommands[] = {ID_DRAW_FONT_COLOR, ID_DRAW_FILL_COLOR, ID_DRAW_LINE_COLOR};

// Refills the list with the sizes of a face and keeps the text in the edit field. The text is
// saved first because clear() empties the field and the first item added becomes current: a typed
// 13 stays 13 even where the face offers only 12 and 14. Signals are blocked so that the refill
// does not look like a choice.
void fillSizes(QComboBox* box, const QString& family)
{
    QList<int> sizes = QFontDatabase::pointSizes(family);
    if (sizes.isEmpty()) sizes = kStandardSizes;
    const QSignalBlocker quiet(box);
    const QString text = box->currentText();
    box->clear();
    for (int s : sizes) box->addItem(QString::number(s));
    box->setEditText(text);
}

// The colour a button's choice stands for: its automatic entry is "No Color".
uint32_t chosenColor(const kv::framework::ColorButton* button, const QColor& color)
{
    return !color.isValid() || (button && color == button->automaticColor()) ? kNoColor : ColorrefFromColor(color);
}

}  // namespace

namespace {

// Null when the document is of another type or has no map view.
CKestrava3View* mapViewOf(kv::framework::Document& document)
{
    auto* doc = qobject_cast<CKestrava3Doc*>(&document);
    return doc ? doc->mapView() : nullptr;
}

// The page layout while it is the window's shown view, else none.
kv::app::LayoutViewPlaceholder* shownPage(kv::framework::FrameWnd& window)
{
    return qobject_cast<kv::app::LayoutViewPlaceholder*>(window.GetActiveView());
}

// The graphics the Draw toolbar works on: the page's while the page layout is
// shown, else the active map's.
ComPtr<IGraphicsLayer> drawingGraphics(kv::framework::FrameWnd& window, kv::framework::Document& document)
{
    // A map view is required even while the page is shown; without one there are no graphics, and
    // the commands are disabled.
    CKestrava3View* view = mapViewOf(document);
    if (!view) return {};
    if (kv::app::LayoutViewPlaceholder* page = shownPage(window)) return ComPtr<IGraphicsLayer>(page->drawingGraphics());
    return MapGraphicsLayer(view->GetActiveMap().get());
}

// Runs change on the selected graphics in scope as one undo step.
void changeSelected(kv::framework::FrameWnd& window, kv::framework::Document& document,
                    const std::function<bool(IMapElement*)>& change)
{
    // The page is asked first, as in drawingGraphics(), so that the change lands on the same
    // graphics whose selection the caller has just tested.
    if (kv::app::LayoutViewPlaceholder* page = shownPage(window)) {
        page->changeSelectedGraphics(change);
    } else if (CKestrava3View* view = mapViewOf(document)) {
        ChangeSelectedGraphics(*view, change);
    }
}

}  // namespace

ComPtr<IElementSelection> DrawingSelection(kv::framework::FrameWnd& window, kv::framework::Document& document)
{
    return drawingGraphics(window, document).query<IElementSelection>();
}

// The window becomes the QObject parent and deletes this object. The bars, the document and the
// styles are held by reference and must stay alive as long as the controls are used.
DrawStyleControls::DrawStyleControls(FrameBars& bars, kv::framework::Document& document, CGraphicTool& styles)
    : QObject(&bars.window()), bars_(bars), document_(document), styles_(styles)
{
    // of() finds the object by this name, so the two strings must stay equal.
    setObjectName(QStringLiteral("drawStyleControls"));
    registerCommands();
}

DrawStyleControls::~DrawStyleControls()
{
    // The layer may outlive the frame: its events must not reach it.
    if (sink_) {
        // The handler holds this object's pointer, so it is emptied before the connection is cut;
        // a sink still referenced elsewhere then has nothing to call.
        sink_->setHandler({});
        sink_->unadvise();
    }
}

// Looks only at direct children, since the constructor parents the object to the window itself;
// null when the window has none.
DrawStyleControls* DrawStyleControls::of(const kv::framework::FrameWnd& window)
{
    return window.findChild<DrawStyleControls*>(QStringLiteral("drawStyleControls"), Qt::FindDirectChildrenOnly);
}

void DrawStyleControls::registerCommands()
{
    auto enable = [this](kv::framework::CmdUI& ui) { ui.Enable(available()); };
    bars_.window().onCommand(ID_DRAW_FONT, [this] { OnDrawFont(); });
    // The update of this one command also checks which layer is in scope, so a change of the
    // active map or a switch to the page is noticed without an event for it.
    bars_.window().onUpdate(ID_DRAW_FONT, [this, enable](kv::framework::CmdUI& ui) {
        FollowGraphicsSelection();
        enable(ui);
    });
    bars_.window().onCommand(ID_DRAW_FONT_SIZE, [this] { OnDrawFontSize(); });
    bars_.window().onUpdate(ID_DRAW_FONT_SIZE, enable);
    for (int id : kFontFlags) {
        bars_.window().onCommand(id, [this, id] { OnDrawFontFlag(id); });
        bars_.window().onUpdate(id, [this, enable](kv::framework::CmdUI& ui) {
            enable(ui);
            ui.SetCheck(fontFlag(ui.id()));
        });
    }
    for (int id : kColorCommands) {
        bars_.window().onCommand(id, [this, id] {
            // Running the command applies the colour the button holds now. Without a button the
            // invalid QColor becomes kNoColor.
            kv::framework::ColorButton* button = colorButton(id);
            ApplyColorToGraphics(id, chosenColor(button, button ? button->color() : QColor()));
        });
        bars_.window().onUpdate(id, enable);
    }
}

bool DrawStyleControls::available()
{
    // On the page once the sheet can take graphics.
    return static_cast<bool>(drawingGraphics(bars_.window(), document_));
}

// Returns a reference so that OnDrawFontFlag can switch the state in place. An id other than the
// first three means Strikeout, so pass only ids from kFontFlags.
bool& DrawStyleControls::flag(int id)
{
    switch (id) {
    case ID_DRAW_BOLD: return bold_;
    case ID_DRAW_ITALIC: return italic_;
    case ID_DRAW_UNDERLINE: return underline_;
    default: return strikeout_;
    }
}

QFontComboBox* DrawStyleControls::fontBox() const { return fontBox_; }

QComboBox* DrawStyleControls::sizeBox() const { return sizeBox_; }

// The cast is needed because flag() hands out a writable reference; the value is only read here.
bool DrawStyleControls::fontFlag(int id) const { return const_cast<DrawStyleControls*>(this)->flag(id); }

// Also null for a known colour command while its button is not on a bar: the QPointer members
// clear themselves when the widget is destroyed.
kv::framework::ColorButton* DrawStyleControls::colorButton(int id) const
{
    switch (id) {
    case ID_DRAW_FONT_COLOR: return fontColor_;
    case ID_DRAW_FILL_COLOR: return fillColor_;
    case ID_DRAW_LINE_COLOR: return lineColor_;
    default: return nullptr;
    }
}

// Can be called repeatedly. A control whose action is still on one of the built-in bars is kept,
// otherwise a new one is made, so only what a reset removed is replaced.
void DrawStyleControls::Install()
{
    QWidget& f = bars_.window();
    // Puts the control in the place of the command's button; a toolbar reset
    // brings the button back, and a new control takes its place again.
    auto kept = [this](const QPointer<QAction>& holder) {
        if (holder)
            for (CKvDToolBar* tb : bars_.builtIn())
                if (tb->actions().contains(holder.data())) return true;
        return false;
    };
    // Takes over the control: on success the toolbar's new action holds it, and when no bar has
    // the button it is deleted. Callers therefore store their pointer only after true.
    auto place = [this](int id, QPointer<QAction>& holder, QWidget* control) -> bool {
        delete holder.data();  // and its control, gone from the bars
        QAction* button = bars_.router().action(id);
        for (CKvDToolBar* tb : bars_.builtIn()) {
            if (!tb->actions().contains(button)) continue;
            // The button marks the position, so the control goes in before it and the button is
            // removed afterwards. The holder gets the same command id and is updated at once, so
            // it does not wait for the next round to show its state.
            holder = tb->insertWidget(button, control);
            kv::framework::CommandRouter::setCommandId(holder, id);
            holder->setToolTip(button->toolTip());
            control->setToolTip(button->toolTip());
            control->setStatusTip(button->statusTip());
            tb->removeAction(button);
            bars_.router().updateAction(holder);
            return true;
        }
        delete control;
        return false;
    };

    if (!kept(fontHolder_)) {
        auto* font = new QFontComboBox(&f);
        font->setObjectName(QStringLiteral("drawFontBox"));
        font->setMaximumWidth(170);
        // Only a choice of the user's applies the face (not the box following the selection).
        connect(font, QOverload<int>::of(&QComboBox::activated), this, [this](int) { OnDrawFont(); });
        if (place(ID_DRAW_FONT, fontHolder_, font)) fontBox_ = font;
    }
    if (!kept(sizeHolder_)) {
        auto* size = new QComboBox(&f);
        size->setObjectName(QStringLiteral("drawFontSizeBox"));
        size->setEditable(true);
        // A typed size is applied but not added to the list, which keeps to what the face offers.
        size->setInsertPolicy(QComboBox::NoInsert);
        size->setMinimumContentsLength(3);
        fillSizes(size, QString::fromStdString(styles_.fontName));
        connect(size, QOverload<int>::of(&QComboBox::activated), this, [this](int) { OnDrawFontSize(); });
        // A choice from the list arrives through activated; a typed size that is not listed, such
        // as 13, arrives only through Enter.
        connect(size->lineEdit(), &QLineEdit::returnPressed, this, [this] { OnDrawFontSize(); });
        if (place(ID_DRAW_FONT_SIZE, sizeHolder_, size)) sizeBox_ = size;
    }

    // Points at the members rather than copying them, so that the loop can fill the holder and the
    // button of each colour.
    struct ColorPlace {
        int id;
        QPointer<QAction>* holder;
        QPointer<kv::framework::ColorButton>* button;
    };
    for (const ColorPlace& c : {ColorPlace{ID_DRAW_FONT_COLOR, &fontColorHolder_, &fontColor_},
                                ColorPlace{ID_DRAW_FILL_COLOR, &fillColorHolder_, &fillColor_},
                                ColorPlace{ID_DRAW_LINE_COLOR, &lineColorHolder_, &lineColor_}}) {
        if (!kept(*c.holder)) {
            auto* button = new kv::framework::ColorButton(&f);
            button->setObjectName(QStringLiteral("drawColor%1").arg(c.id));
            // Copied for the lambda, because c refers to a list that is gone once the loop ends.
            const int id = c.id;
            connect(button, &kv::framework::ColorButton::colorChanged, this,
                    [this, id, button](const QColor& color) { ApplyColorToGraphics(id, chosenColor(button, color)); });
            if (place(c.id, *c.holder, button)) *c.button = button;
        }
        // New and kept buttons alike: the palette and the automatic entry in
        // the texts of the language now in use.
        SetupToolbarColorMenuButtons(&f, c.id);
    }
    FollowGraphicsSelection();
    // FollowGraphicsSelection returns early when the layer is the same as before, and new controls
    // would then stay unfilled.
    SyncDrawingToolbar();
}

// Moves the event connection to the layer now in scope. It is called on command updates, so the
// usual case, an unchanged layer, ends at the comparison.
void DrawStyleControls::FollowGraphicsSelection()
{
    ComPtr<IGraphicsLayer> graphics = drawingGraphics(bars_.window(), document_);
    // followed_ keeps a reference to the layer, so a new layer cannot turn up at the old address
    // and pass for the same one.
    if (graphics == followed_) return;
    followed_ = graphics;
    if (!sink_)
        sink_ = kv::com::make<EventSink<_IGraphicsLayerEditTaskEvents>>([this](DISPID id, DISPPARAMS*) {
            if (id == kDispIdElementSelectionChanged) SyncDrawingToolbar();
        });
    // The one sink is reused: it leaves the old layer before joining the new one, so events of a
    // layer out of scope no longer arrive. With no layer it stays unconnected.
    sink_->unadvise();
    if (graphics) sink_->advise(graphics.get());
    SyncDrawingToolbar();
}

// Starts from the default styles and lets each selected graphic overwrite the values it has, in
// selection order. A value that no graphic supplies thus shows the default. Only the controls and
// the check flags change here, not the styles.
void DrawStyleControls::SyncDrawingToolbar()
{
    const CGraphicTool& s = styles_;
    ElementStyleValues v;
    v.faceName = s.fontName.empty() ? "Tahoma" : s.fontName;
    v.size = s.fontSize;
    v.bold = s.bold;
    v.italic = s.italic;
    v.underline = s.underline;
    v.strikeout = s.strikeout;
    v.lineColor = s.lineColor;
    v.fillColor = s.fillColor;
    v.textColor = s.textColor;
    if (auto selection = DrawingSelection(bars_.window(), document_))
        for (int32_t i = 0; i < selection->selectedCount(); ++i) ReadElementStyle(selection->selected(i).get(), v);
    // Anything above the 24 colour bits counts as no colour: 0x00FFFFFF stays white, while
    // 0xFF000000 becomes kNoColor.
    for (uint32_t* c : {&v.lineColor, &v.fillColor, &v.textColor})
        if (*c > 0x00FFFFFFu) *c = kNoColor;
    if (lineColor_) lineColor_->setColor(ColorFromColorref(v.lineColor));
    if (fillColor_) fillColor_->setColor(ColorFromColorref(v.fillColor));
    if (fontColor_) fontColor_->setColor(ColorFromColorref(v.textColor));
    if (fontBox_) {
        const QSignalBlocker quiet(fontBox_.data());
        fontBox_->setCurrentFont(QFont(QString::fromStdString(v.faceName)));
    }
    if (sizeBox_) {
        const QSignalBlocker quiet(sizeBox_.data());
        // Set as text rather than picked from the list, so that a size the list lacks is shown
        // too.
        sizeBox_->setEditText(QString::number(v.size));
    }
    // The check marks themselves change at the next command update, which reads these through
    // fontFlag().
    bold_ = v.bold;
    italic_ = v.italic;
    underline_ = v.underline;
    strikeout_ = v.strikeout;
}

// Applies the face together with the size in the box. Text that is no positive number falls back
// to the default size; without a size box the size stays 0, which leaves it unchanged.
void DrawStyleControls::OnDrawFont()
{
    if (!fontBox_) return;
    const QString family = fontBox_->currentFont().family();
    if (family.isEmpty()) return;
    const FontDescription desc{family.toStdString(), 0};
    int size = 0;
    if (sizeBox_) {
        size = sizeBox_->currentText().toInt();
        if (size <= 0) size = styles_.fontSize;
        // The sizes the chosen face offers, the size kept.
        fillSizes(sizeBox_, family);
        const QSignalBlocker quiet(sizeBox_.data());
        sizeBox_->setEditText(QString::number(size));
    }
    ApplyFontToGraphics(&desc, size, 0, 0, 0, 0);
}

void DrawStyleControls::OnDrawFontSize()
{
    // toInt() gives 0 for empty text and for text such as "12.5", so both end up as kEmptyBoxSize,
    // 8, which is also written back into the box.
    int size = sizeBox_ ? sizeBox_->currentText().toInt() : 0;
    if (size <= 0) {
        size = kEmptyBoxSize;
        if (sizeBox_) sizeBox_->setEditText(QString::number(size));
    }
    ApplyFontToGraphics(nullptr, size, 0, 0, 0, 0);
}

void DrawStyleControls::OnDrawFontFlag(int id)
{
    bool& on = flag(id);
    // Worked out before the switch: a flag that is on gives -1 (clear), one that is off gives 1
    // (set). The other three flags are passed as 0 and stay as they are.
    const int change = on ? -1 : 1;
    on = !on;
    ApplyFontToGraphics(nullptr, 0, id == ID_DRAW_BOLD ? change : 0, id == ID_DRAW_ITALIC ? change : 0,
                        id == ID_DRAW_UNDERLINE ? change : 0, id == ID_DRAW_STRIKEOUT ? change : 0);
}

void DrawStyleControls::ApplyFontToGraphics(const FontDescription* desc, int size, int bold, int italic, int underline,
                                            int strikeout)
{
    auto selection = DrawingSelection(bars_.window(), document_);
    if (!selection || selection->selectedCount() <= 0) {
        // The default styles: each value given replaces the one held.
        CGraphicTool& s = styles_;
        // The charset goes with the face, so it is replaced only when the face name really
        // changes.
        if (desc && !desc->faceName.empty() && desc->faceName != s.fontName) {
            s.fontName = desc->faceName;
            s.charset = desc->charset;
        }
        if (size >= 1) s.fontSize = size;
        // Pairs each request with the style it governs: 1 stores true, -1 stores false, and 0
        // skips the style.
        for (auto [wanted, on] : {std::pair{bold, &s.bold}, std::pair{italic, &s.italic}, std::pair{underline, &s.underline},
                                  std::pair{strikeout, &s.strikeout}})
            if (wanted != 0) *on = wanted > 0;
        return;
    }
    changeSelected(bars_.window(), document_, [&](IMapElement* element) {
        return ApplyFontToElement(element, desc, size, bold, italic, underline, strikeout);
    });
}

// Takes the same two ways as ApplyFontToGraphics, but ends with a sync in both. The callers here
// pass only ids from kColorCommands; with a selection, an id that is neither line nor fill is
// treated as the text colour.
void DrawStyleControls::ApplyColorToGraphics(int id, uint32_t color)
{
    auto selection = DrawingSelection(bars_.window(), document_);
    if (!selection || selection->selectedCount() <= 0) {
        if (id == ID_DRAW_LINE_COLOR) styles_.SetLineColor(color);
        else if (id == ID_DRAW_FILL_COLOR)
            styles_.SetFillColor(color);
        else if (id == ID_DRAW_FONT_COLOR)
            styles_.SetTextColor(color);
    } else {
        const StyleColor which = id == ID_DRAW_LINE_COLOR   ? StyleColor::Line
                                 : id == ID_DRAW_FILL_COLOR ? StyleColor::Fill
                                                            : StyleColor::Text;
        changeSelected(bars_.window(), document_, [&](IMapElement* element) { return ApplyColorToElement(element, which, color); });
    }
    // The button shows what is there now ("No Color" as none).
    SyncDrawingToolbar();
}
