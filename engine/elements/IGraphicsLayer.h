#pragma once
// Layers of graphic elements, their selection and arrange operations.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/carto/IMapElements.h"
#include "engine/elements/IElements.h"
#include "platform/com/Dispatch.h"

struct IGraphicsLayer : IUnknown {
    static constexpr IID iid = kv::com::guid("{33B67F59-67FE-449C-B09F-E21C0190F57D}");
    using Base = IUnknown;

    // Element order is drawing order: 0 first (bottom).
    virtual int32_t count() = 0;
    // Out of range: E_INVALIDARG.
    virtual kv::com::ComPtr<IMapElement> element(int32_t index) = 0;
    // Adds on top; an element already held is not added twice.
    virtual void add(IMapElement* element) = 0;
    // index 0..count; out of range: E_INVALIDARG.
    virtual void insert(int32_t index, IMapElement* element) = 0;
    // Removes the element (and from the selection); false when not held.
    virtual bool remove(IMapElement* element) = 0;
    virtual void removeAll() = 0;
    // -1 when not held (compared by object identity).
    virtual int32_t indexOf(IMapElement* element) = 0;
};

// Many changes told as one: between begin and end the layer keeps its edit
// and selection events and sends each at most once at the end. Nested
// batches end with the outermost.
struct IElementBatch : IUnknown {
    static constexpr IID iid = kv::com::guid("{6B0E2F7A-4C1D-4E8B-9A35-7D2C61F0B4E9}");
    using Base = IUnknown;

    virtual void beginBatch() = 0;
    virtual void endBatch() = 0;
};

// What the last load of a layer left out: each element that could not be
// read is dropped alone (the rest of the layer stays) and named here, in
// words for the user ("Element 3 (a GeometryElement named "Area"): ...").
struct IElementLoadReport : IUnknown {
    static constexpr IID iid = kv::com::guid("{9D41C7E2-3B58-4F0A-8E6D-52A7B1C09F34}");
    using Base = IUnknown;

    // The notes of the last load, oldest first; they are then gone.
    virtual std::vector<std::string> takeLoadProblems() = 0;
};

enum AlignMode : int32_t {
    kAlignLeft = 0,
    kAlignCenter = 1,
    kAlignRight = 2,
    kAlignTop = 3,
    kAlignMiddle = 4,
    kAlignBottom = 5,
};
enum OrderMode : int32_t {
    kOrderForward = 0,
    kOrderBackward = 1,
    kOrderToFront = 2,
    kOrderToBack = 3,
};

struct IElementSelection : IUnknown {
    static constexpr IID iid = kv::com::guid("{3DE7E078-7D1D-4413-A509-3DA8AACD0026}");
    using Base = IUnknown;

    // Selected elements in the order they were selected.
    virtual int32_t selectedCount() = 0;
    virtual kv::com::ComPtr<IMapElement> selected(int32_t index) = 0;
    virtual bool isSelected(IMapElement* element) = 0;
    virtual void clearSelection() = 0;
    // Only elements of the layer can be selected (E_INVALIDARG otherwise).
    virtual void select(IMapElement* element) = 0;
    virtual void unselect(IMapElement* element) = 0;
    virtual void selectAll() = 0;
    virtual int32_t deleteSelected() = 0;

    // Arrange operations on the selection; true when something was done.
    // align: AlignMode, against the bounds of the whole selection.
    virtual bool align(int32_t mode) = 0;
    // 0 across (equal horizontal gaps), 1 down; needs three elements.
    virtual bool distribute(int32_t direction) = 0;
    // 0 width, 1 height, 2 both, taken from the first selected element.
    virtual bool sameSize(int32_t mode) = 0;
    virtual bool order(int32_t mode) = 0;
    // 0 horizontally (left-right), 1 vertically, about the selection's centre.
    virtual bool flip(int32_t direction) = 0;
    // Degrees counter-clockwise about the selection's centre.
    virtual bool rotate(double degrees) = 0;
    // The selected elements (two or more) become one group, selected.
    virtual bool group() = 0;
    // Selected groups are replaced by their members, which become selected.
    virtual bool ungroup() = 0;
};

// Graphics layer events: dispid 1 element created or edited (the layer),
// 2 selection changed (the layer).
struct _IGraphicsLayerEditTaskEvents : IDispatch {
    static constexpr IID iid = kv::com::guid("{A5F76581-32F2-4734-81FE-6DA8528644F1}");
    using Base = IDispatch;
};
inline constexpr DISPID kDispIdElementEdited = 1;
inline constexpr DISPID kDispIdElementSelectionChanged = 2;
