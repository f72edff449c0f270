#pragma once
// The Draw toolbar's font and colour controls: the font box, the size box,
// Bold, Italic, Underline and Strikeout, and the Font, Fill and Line Color
// buttons. With graphics selected on the map or on the page they change
// those, all of them one undo step; with none selected they change the
// default styles that new graphics are drawn with. The controls show the
// style of the selection. They work on the frame's bars and on the map view
// of the document the frame shows, and need nothing else of the frame.
#include <QObject>
#include <QPointer>
#include <cstdint>

#include "common/graphics/ElementStyles.h"
#include "document/EventSink.h"

class CGraphicTool;
class FrameBars;
class QAction;
class QComboBox;
class QFontComboBox;
struct IElementSelection;
struct IGraphicsLayer;
struct _IGraphicsLayerEditTaskEvents;
namespace kv::framework {
class CmdUI;
class ColorButton;
class Document;
class FrameWnd;
}

// The selection of graphics the Draw toolbar works on: the page's while the
// page layout is the window's shown view, else the active map's of the
// document's map view.
kv::com::ComPtr<IElementSelection> DrawingSelection(kv::framework::FrameWnd& window, kv::framework::Document& document);

class DrawStyleControls : public QObject {
    Q_OBJECT
public:
    // Registers the commands with the window of the bars, which owns the
    // object; document: the one the window shows.
    DrawStyleControls(FrameBars& bars, kv::framework::Document& document, CGraphicTool& styles);
    ~DrawStyleControls() override;
    // The controls of a window.
    static DrawStyleControls* of(const kv::framework::FrameWnd& window);

    // Puts the font box, the size box and the colour buttons in the places of
    // their buttons on the toolbars (again after a toolbar reset).
    void Install();

    // Font (a face chosen in the font box), Font Size, and Bold, Italic,
    // Underline and Strikeout (each switches its check mark).
    void OnDrawFont();
    void OnDrawFontSize();
    void OnDrawFontFlag(int id);
    // With graphics selected: writes the font into their text symbols (desc
    // none keeps the face, size 0 the size, a flag 0 keeps it, positive sets
    // it, negative clears it), one undo step for all; else into the default
    // styles.
    void ApplyFontToGraphics(const FontDescription* desc, int size, int bold, int italic, int underline, int strikeout);
    // The same for Font Color, Fill Color and Line Color (kNoColor: none).
    void ApplyColorToGraphics(int id, uint32_t color);
    // The controls and check marks show the style of the selected graphics
    // (the last that has a value wins), or the default styles.
    void SyncDrawingToolbar();
    // Follows the selection events of the graphics in scope, the page's or
    // the active map's (and shows their style when that layer is another).
    void FollowGraphicsSelection();

    QFontComboBox* fontBox() const;
    QComboBox* sizeBox() const;
    kv::framework::ColorButton* colorButton(int id) const;
    bool fontFlag(int id) const;

private:
    bool& flag(int id);
    bool available();
    void registerCommands();

    FrameBars& bars_;
    kv::framework::Document& document_;
    CGraphicTool& styles_;
    bool bold_ = false, italic_ = false, underline_ = false, strikeout_ = false;
    QPointer<QFontComboBox> fontBox_;
    QPointer<QComboBox> sizeBox_;
    QPointer<kv::framework::ColorButton> fontColor_, fillColor_, lineColor_;
    QPointer<QAction> fontHolder_, sizeHolder_, fontColorHolder_, fillColorHolder_, lineColorHolder_;
    kv::com::ComPtr<IGraphicsLayer> followed_;
    kv::com::ComPtr<EventSink<_IGraphicsLayerEditTaskEvents>> sink_;
};
