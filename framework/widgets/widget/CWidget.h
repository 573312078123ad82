#pragma once
// CWidget: the base of everything shown inside a window. A window's content is one
// tree of widgets; each has a rectangle in its parent's coordinates, an ordered list of
// owned children (index 0 is the topmost, offered events first and painted last),
// flags for visibility, activity and focus, an opacity, three lists of effects, free
// user values and objects, and fourteen callback slots through which the application
// reacts to events. A plain CWidget (class tag 'wdgt') draws nothing: it is a
// transparent container whose children draw.
//
// Coordinates: a widget's local origin is the top-left corner of its bounds; its
// children's bounds are in these local coordinates. The root's local coordinates are
// the window's content coordinates.

#include <cstdint>

#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/math/zCRect.h"
#include "framework/core/resource/zCResourceObject.h"
#include "framework/imaging/draw/CRegion.h"
#include "framework/widgets/widget/CChunkTag.h"

class CImage;
class CImage8;
class CWidget;
class CWidgetBinding;
class CWidgetEffectBase;
class zCMemFile;
class zCResourceDirectory;
class zCStream;

// Four-character class tags.
constexpr uint32_t kWidgetClassTag = 0x77646774;    // 'wdgt', the plain container
constexpr uint32_t kBackdropClassTag = 0x626B6470;  // 'bkdp'

// Event mask bits: the event kinds a widget takes part in.
enum : uint32_t {
    kEventKeys = 1,
    kEventTimer = 2,
    kEventHeartbeat = 4,
    kEventMouseMove = 8,
    kEventLeftButton = 16,
    kEventMiddleButton = 32,
    kEventRightButton = 64,
    kEventCommands = 128,
    kEventWheel = 256,
};

// Callback slots, in pair order.
enum : int32_t {
    kCallbackKeyDown = 0,
    kCallbackKeyUp,
    kCallbackTimer,
    kCallbackHeartbeat,
    kCallbackMouseMove,
    kCallbackLeftDown,
    kCallbackLeftUp,
    kCallbackMiddleDown,
    kCallbackMiddleUp,
    kCallbackRightDown,
    kCallbackRightUp,
    kCallbackCommand,
    kCallbackRender,
    kCallbackWheel,
    kCallbackCount
};

// The handled cell of mouse, key, timer and wheel events: zeroed by whoever starts the
// dispatch, made non-zero (by convention the widget's address) by the handler that
// takes the event. Pointer-wide so that the widget fits.
using zHandledCell = intptr_t;

// Callbacks: plain functions given the slot's user data and the widget; a result code.
using WidgetKeyCallback = int32_t (*)(uintptr_t userData, CWidget* widget, zHandledCell* handled, int32_t key);
using WidgetTimerCallback = int32_t (*)(uintptr_t userData, CWidget* widget, zHandledCell* handled, int32_t value);
using WidgetHeartbeatCallback = int32_t (*)(uintptr_t userData, CWidget* widget);
using WidgetPointCallback = int32_t (*)(uintptr_t userData, CWidget* widget, zHandledCell* handled, zCPoint* point);
using WidgetWheelCallback = int32_t (*)(uintptr_t userData, CWidget* widget, zHandledCell* handled, zCPoint* point,
                                        zCPoint* delta);
using WidgetCommandCallback = int32_t (*)(uintptr_t userData, CWidget* widget, uint32_t id, intptr_t p1, intptr_t p2);
using WidgetRenderCallback = int32_t (*)(uintptr_t userData, CWidget* widget, const zCRect& area, CImage* target,
                                         int32_t opacity);
// A slot's function as stored; GetCallback hands it back in this form.
using WidgetCallback = void (*)();

// Where a widget goes in its parent, as numbers with flags that say how to read them
// against the parent. UpdateLayout turns it into bounds.
struct CWidgetLayoutSpec {
    float x = 0;
    float y = 0;
    int32_t xRelative = 0;  // a fraction of the parent's width
    int32_t yRelative = 0;
    int32_t xFromFarEdge = 0;  // measured from the parent's right edge
    int32_t yFromFarEdge = 0;
    float width = 0;
    float height = 0;
    int32_t widthRelative = 0;
    int32_t heightRelative = 0;
    int32_t widthFromFarEdge = 0;  // the parent's width minus the value
    int32_t heightFromFarEdge = 0;
    int32_t xAnchoredFar = 0;  // the position is the widget's right edge
    int32_t yAnchoredFar = 0;
    int32_t xCentred = 0;  // centred in the parent; the value is ignored
    int32_t yCentred = 0;
};

class CWidget : public zCResourceObject {
public:
    static constexpr int32_t kUserSlots = 8;
    static constexpr int32_t kEffectPlaces = 4;

    // What one read of a data block collects to apply after its chunk loop: the
    // hierarchy entries, in file order. Classes derive their own for values they apply
    // once the whole block is read.
    struct CWidgetDataHolder {
        virtual ~CWidgetDataHolder() = default;
        zCArray<uint32_t> types;
        zCArray<zCString> names;
    };
    // A class's chunk parser: applies the chunk whose tag was just read, leaving the
    // stream after its payload; tags it does not know go to its base class's parser.
    using ChunkParser = zResult (*)(CWidget* widget, CChunkTag tag, zCMemFile* stream, CWidgetDataHolder* holder);

    CWidget();
    // Deletes the subtree, the effects and the user objects. It neither leaves the
    // parent's child array nor invalidates anything: use DeleteChildAt on the parent.
    ~CWidget() override;
    CWidget(const CWidget&) = delete;
    CWidget& operator=(const CWidget&) = delete;

    // ---- loading from the resource file ----
    // Finds the record of the widget's class tag with the id (or name) and reads it. A
    // null file, or the system resource file, reads the system file with the
    // application's directory (kBadParameter without an application); kResourceNotFound
    // when no record matches; else ReadData's result.
    [[nodiscard]] virtual zResult LoadFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory);
    [[nodiscard]] virtual zResult LoadFromResByName(const zCString& name, zCStream* file,
                                                    zCResourceDirectory* directory);
    // Reads the data block at the stream's position and builds the children. Each
    // failure is reported with its message and its code returned.
    [[nodiscard]] virtual zResult ReadData(zCStream* stream);
    // The chunks of CWidget itself; anything else ends the read with 6.
    [[nodiscard]] static zResult ParseChunk(CWidget* widget, CChunkTag tag, zCMemFile* stream,
                                            CWidgetDataHolder* holder);
    // Builds each hierarchy entry from its record of the file, in order, and adds it;
    // kResourceReadError after the first that cannot be built (those built so far stay).
    [[nodiscard]] virtual zResult CreateChildren(CWidgetDataHolder* holder, zCStream* file);
    // A new CWidget loaded from its record; null when loading fails.
    static CWidget* CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory);
    static CWidget* CreateFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory);

    // ---- class handlers (0 here: not taken) ----
    virtual int32_t OnKeyDown(zHandledCell* handled, int32_t key);
    virtual int32_t OnKeyUp(zHandledCell* handled, int32_t key);
    virtual int32_t OnTimer(zHandledCell* handled, int32_t value);
    virtual int32_t OnHeartbeat();
    virtual int32_t OnMouseMove(zHandledCell* handled, zCPoint* point);
    virtual int32_t OnLeftDown(zHandledCell* handled, zCPoint* point);
    virtual int32_t OnLeftUp(zHandledCell* handled, zCPoint* point);
    virtual int32_t OnMiddleDown(zHandledCell* handled, zCPoint* point);
    virtual int32_t OnMiddleUp(zHandledCell* handled, zCPoint* point);
    virtual int32_t OnWheel(zHandledCell* handled, zCPoint* delta, zCPoint* point);
    virtual int32_t OnRightDown(zHandledCell* handled, zCPoint* point);
    virtual int32_t OnRightUp(zHandledCell* handled, zCPoint* point);

    // The widget's own command handler (callback or OnCommand) first, then each child
    // in index order; the first non-zero answer.
    virtual int32_t DispatchCommand(uint32_t id, intptr_t p1, intptr_t p2);

    // ---- callbacks: store the pair and enable the kind's mask bit ----
    virtual void SetKeyDownCallback(WidgetKeyCallback fn, uintptr_t userData);
    virtual void SetKeyUpCallback(WidgetKeyCallback fn, uintptr_t userData);
    virtual void SetTimerCallback(WidgetTimerCallback fn, uintptr_t userData);
    virtual void SetHeartbeatCallback(WidgetHeartbeatCallback fn, uintptr_t userData);
    virtual void SetMouseMoveCallback(WidgetPointCallback fn, uintptr_t userData);
    virtual void SetLeftDownCallback(WidgetPointCallback fn, uintptr_t userData);
    virtual void SetLeftUpCallback(WidgetPointCallback fn, uintptr_t userData);
    virtual void SetMiddleDownCallback(WidgetPointCallback fn, uintptr_t userData);
    virtual void SetMiddleUpCallback(WidgetPointCallback fn, uintptr_t userData);
    virtual void SetRightDownCallback(WidgetPointCallback fn, uintptr_t userData);
    virtual void SetRightUpCallback(WidgetPointCallback fn, uintptr_t userData);
    virtual void SetCommandCallback(WidgetCommandCallback fn, uintptr_t userData);
    // Only stores: rendering has no mask bit.
    virtual void SetRenderCallback(WidgetRenderCallback fn, uintptr_t userData);
    virtual void SetWheelCallback(WidgetWheelCallback fn, uintptr_t userData);
    // The slot's function; null for a slot outside 0..13.
    virtual WidgetCallback GetCallback(int32_t index);

    // ---- subtree setters: the setter on this widget (unless skipSelf) and on every
    // child; a widget without the kind's mask bit ends the walk below it ----
    virtual void SetTreeKeyDownCallback(WidgetKeyCallback fn, uintptr_t userData, int32_t skipSelf);
    virtual void SetTreeKeyUpCallback(WidgetKeyCallback fn, uintptr_t userData, int32_t skipSelf);
    virtual void SetTreeTimerCallback(WidgetTimerCallback fn, uintptr_t userData, int32_t skipSelf);
    virtual void SetTreeHeartbeatCallback(WidgetHeartbeatCallback fn, uintptr_t userData, int32_t skipSelf);
    virtual void SetTreeMouseMoveCallback(WidgetPointCallback fn, uintptr_t userData, int32_t skipSelf);
    virtual void SetTreeLeftDownCallback(WidgetPointCallback fn, uintptr_t userData, int32_t skipSelf);
    virtual void SetTreeLeftUpCallback(WidgetPointCallback fn, uintptr_t userData, int32_t skipSelf);
    virtual void SetTreeMiddleDownCallback(WidgetPointCallback fn, uintptr_t userData, int32_t skipSelf);
    virtual void SetTreeMiddleUpCallback(WidgetPointCallback fn, uintptr_t userData, int32_t skipSelf);
    virtual void SetTreeRightDownCallback(WidgetPointCallback fn, uintptr_t userData, int32_t skipSelf);
    virtual void SetTreeRightUpCallback(WidgetPointCallback fn, uintptr_t userData, int32_t skipSelf);
    virtual void SetTreeCommandCallback(WidgetCommandCallback fn, uintptr_t userData, int32_t skipSelf);
    virtual void SetTreeWheelCallback(WidgetWheelCallback fn, uintptr_t userData, int32_t skipSelf);

    // Sets the bits; with propagate, in every ancestor too.
    virtual void EnableEvents(uint32_t bits, int32_t propagate);
    // Clears the bits in this widget only.
    virtual void DisableEvents(uint32_t bits);
    virtual uint32_t GetEventMask() { return eventMask; }

    // Children draw with this widget's effective opacity when set, else with 255.
    virtual void SetInheritOpacity(int32_t flag, int32_t redraw);
    virtual int32_t GetInheritOpacity() { return inheritOpacity; }
    // The prepare pass: the drawing walk with Prepare and the effects' Prepare.
    [[nodiscard]] virtual zResult PrepareArea(const zCRect& clip, CImage* target, int32_t parentOpacity);
    virtual uint32_t GetClassTag();

    // ---- user values and objects (slots 0..7; the index is unsigned) ----
    // Deletes each object that is set and clears its slot.
    virtual void DeleteUserObjects();
    // 1 when stored, 0 for an index above 7.
    virtual int32_t SetUserValue(uint32_t index, uint32_t value);
    virtual uint32_t GetUserValue(uint32_t index);
    // The object that was in the slot is neither deleted nor kept.
    virtual int32_t SetUserObject(uint32_t index, zCCmdTarget* object);
    virtual zCCmdTarget* GetUserObject(uint32_t index);

    // ---- size (the spec's size values become these integers) ----
    [[nodiscard]] virtual zResult SetSize(int32_t width, int32_t height, int32_t redraw);
    [[nodiscard]] virtual zResult SetSize(const zCPoint& size, int32_t redraw);
    [[nodiscard]] virtual zResult SetWidth(int32_t width, int32_t redraw);
    [[nodiscard]] virtual zResult SetHeight(int32_t height, int32_t redraw);

    // ---- flags and values ----
    // Hiding a widget on the focus path gives the keyboard focus to the root.
    [[nodiscard]] virtual zResult SetVisible(int32_t visible, int32_t redraw);
    virtual void SetActive(int32_t flag) { active = flag; }
    [[nodiscard]] virtual zResult SetOpacity(int32_t value, int32_t redraw);
    virtual void SetStayInParent(int32_t flag) { stayInParent = flag; }
    virtual void SetHitThreshold(int32_t value) { hitThreshold = value; }
    virtual void SetOpaque(int32_t flag) { opaque = flag; }
    virtual void SetScrollOnMove(int32_t flag) { scrollOnMove = flag; }
    virtual void SetCanFocus(int32_t flag) { canFocus = flag; }
    virtual int32_t IsVisible() { return visible; }
    virtual int32_t IsActive() { return active; }
    virtual int32_t GetOpacity() { return opacity; }
    virtual int32_t GetWidth() { return bounds.right - bounds.left; }
    virtual int32_t GetHeight() { return bounds.bottom - bounds.top; }
    virtual int32_t GetHitThreshold() { return hitThreshold; }
    virtual int32_t IsOpaque() { return opaque; }
    virtual int32_t GetScrollOnMove() { return scrollOnMove; }
    virtual int32_t CanFocus() { return canFocus; }
    virtual int32_t GetStayInParent() { return stayInParent; }

    // Direct access; a change takes effect at the next UpdateLayout.
    virtual CWidgetLayoutSpec* GetLayoutSpec() { return &layout; }
    // The topmost ancestor, or this widget.
    virtual CWidget* GetRoot();

    // ---- opaque area (local rectangles the widget covers completely) ----
    [[nodiscard]] virtual zResult AddOpaqueRect(const zCRect& r);
    [[nodiscard]] virtual zResult RemoveOpaqueRect(const zCRect& r);
    virtual void ClearOpaqueArea();

    // ---- position and layout ----
    [[nodiscard]] virtual zResult SetPosition(int32_t x, int32_t y, int32_t redraw);
    [[nodiscard]] virtual zResult SetPosition(const zCPoint& p, int32_t redraw);
    [[nodiscard]] virtual zResult SetX(int32_t x, int32_t redraw);
    [[nodiscard]] virtual zResult SetY(int32_t y, int32_t redraw);
    // From the current bounds; far-edge and anchored flags are kept.
    [[nodiscard]] virtual zResult MoveBy(int32_t dx, int32_t dy, int32_t redraw);
    [[nodiscard]] virtual zResult MoveBy(const zCPoint& delta, int32_t redraw);
    // Resolves the layout spec against the parent into bounds, repairs the outer
    // bounds, the effects and the children, and marks the old and new areas dirty.
    [[nodiscard]] virtual zResult UpdateLayout(int32_t redraw);

    // ---- tree ----
    // Inserts the child at the top (index 0) and lays it out; kOutOfMemory when the array
    // cannot grow (nothing changed). A child whose layout fails is taken out again and
    // its code returned.
    [[nodiscard]] virtual zResult AddChild(CWidget* child, int32_t redraw);
    // Depth first, this widget before its children; null when none. Widgets without a
    // name never match a name.
    virtual CWidget* FindByName(const zCString& name);
    virtual CWidget* FindById(uint32_t id);
    // -1 when not a child.
    virtual int32_t IndexOfChild(CWidget* child);

    // ---- focus ----
    // The next widget on the path to the focused widget; itself when focused.
    virtual CWidget* GetFocus() { return focusPath; }
    // When visible and active, makes this widget the end of the focus path.
    virtual void TakeFocus(int32_t announce);
    virtual void RequestFocus(int32_t announce);

    virtual int32_t GetChildCount() { return children.size; }
    // Null for an index outside the array.
    virtual CWidget* GetChildAt(int32_t index);
    // Deleting and detaching answer kBadParameter for an index outside the array. Each
    // clears the removed subtree from the root's capture, focus, cursor and rollover
    // records and from this widget's focus path, then invalidates the child's outer area.
    [[nodiscard]] virtual zResult DeleteChild(CWidget* child, int32_t redraw);
    [[nodiscard]] virtual zResult DeleteChildAt(int32_t index, int32_t redraw);
    [[nodiscard]] virtual zResult DeleteChildByName(const zCString& name, int32_t redraw);
    [[nodiscard]] virtual zResult DeleteChildById(uint32_t id, int32_t redraw);
    [[nodiscard]] virtual zResult DeleteAllChildren(int32_t redraw);
    // The caller takes the child over; its parent pointer keeps its value.
    [[nodiscard]] virtual zResult DetachChild(CWidget* child, int32_t redraw);
    [[nodiscard]] virtual zResult DetachChildAt(int32_t index, int32_t redraw);
    // The deepest widget under the local point that takes points, or null.
    virtual CWidget* WidgetAt(zCPoint* point);
    // The widgets of the subtree, this one included.
    virtual int32_t CountWidgets();

    // ---- coordinate conversions, in place ----
    virtual void PointToParent(zCPoint& p);
    virtual void RectToParent(zCRect& r);
    virtual void PointFromParent(zCPoint& p);
    virtual void RectFromParent(zCRect& r);
    // Screen coordinates: the walk ends at the root, which a backdrop converts.
    virtual void PointFromGlobal(zCPoint& p);
    virtual void RectFromGlobal(zCRect& r);
    virtual void PointToGlobal(zCPoint& p);
    virtual void RectToGlobal(zCRect& r);
    // Window (root) coordinates.
    virtual void PointFromWindow(zCPoint& p);
    virtual void RectFromWindow(zCRect& r);
    virtual void PointToWindow(zCPoint& p);
    virtual void RectToWindow(zCRect& r);

    // ---- drawing ----
    // The class's own content; nothing here.
    [[nodiscard]] virtual zResult Draw(const zCRect& area, CImage* target, int32_t opacity);
    // The class's hook in the prepare pass; nothing here.
    [[nodiscard]] virtual zResult Prepare(const zCRect& area, CImage* target, int32_t opacity);

    // ---- invalidation ----
    // Invalidating and presenting (here, NotifyAreaChanged and the contents forms below)
    // answer a result that callers may drop: the change they follow is made either way,
    // and a failure only leaves part of the screen stale until it is drawn again.
    // Marks a local rectangle dirty up the tree (clipped at each level).
    virtual zResult InvalidateRect(const zCRect& r, int32_t redraw);
    virtual zResult InvalidateParentRect(const zCRect& r, int32_t redraw);
    virtual zResult InvalidateRectInBounds(const zCRect& r, int32_t redraw);
    virtual zResult Invalidate(int32_t redraw);
    virtual zResult InvalidateBounds(int32_t redraw);
    // Draws and shows what is dirty; passed up to the root.
    virtual zResult Present();
    [[nodiscard]] virtual zResult ScrollMove(const zCRect& oldBounds, const zCRect& newBounds);
    [[nodiscard]] virtual zResult ScrollRegion(const CRegion& area, const zCPoint& offset);
    [[nodiscard]] virtual zResult ScrollPixels(const CRegion& area, const zCPoint& offset);

    // 1 when the widget takes a pointer event at the local point: here when the hit
    // threshold is not 0.
    virtual int32_t HitTest(zCPoint* point);
    // The widget's coverage for shadow-like effects; nothing here.
    [[nodiscard]] virtual zResult RenderAlphaMask(CImage8* target);
    // Adds the areas in front of this widget, moved by offset, to the region.
    [[nodiscard]] virtual zResult CollectOccluders(CRegion& region, const zCPoint& offset);

    // ---- effects (places 0..3 of the under, over and front lists) ----
    // Replaces (deleting) the effect in the place and applies the new one; kBadParameter
    // for a place outside 0..3 (the effect is then not taken).
    [[nodiscard]] virtual zResult SetUnderEffect(CWidgetEffectBase* effect, int32_t place, int32_t redraw);
    [[nodiscard]] virtual zResult SetOverEffect(CWidgetEffectBase* effect, int32_t place, int32_t redraw);
    [[nodiscard]] virtual zResult SetFrontEffect(CWidgetEffectBase* effect, int32_t place, int32_t redraw);
    [[nodiscard]] virtual zResult ApplyEffect(CWidgetEffectBase* effect, int32_t redraw);
    [[nodiscard]] virtual zResult ApplyAllEffects();
    // Tells the effects of the subtree that a widget's area changed (the rectangle in
    // this widget's parent's coordinates).
    virtual zResult NotifyAreaChanged(CWidget* changed, const zCRect& area);
    virtual void UpdateOuterBounds();
    virtual void DeleteAllEffects();
    virtual void DeleteUnderEffect(int32_t place);
    [[nodiscard]] virtual zResult DrawUnderEffects(const zCRect& clip, CImage* target, int32_t opacity);
    virtual void DeleteOverEffect(int32_t place);
    [[nodiscard]] virtual zResult DrawOverEffects(const zCRect& clip, CImage* target, int32_t opacity);
    virtual void DeleteFrontEffect(int32_t place);
    [[nodiscard]] virtual zResult DrawFrontEffects(const zCRect& clip, CImage* target, int32_t opacity);
    virtual CWidgetEffectBase* GetUnderEffect(int32_t place);
    virtual CWidgetEffectBase* GetOverEffect(int32_t place);
    virtual CWidgetEffectBase* GetFrontEffect(int32_t place);
    // This widget's lists, then the ancestors'.
    virtual CWidgetEffectBase* FindEffect(uint32_t type);
    // Empties the place (list 0 under, 1 over, 2 front) when it holds that effect,
    // without deleting it: the caller takes the effect back.
    void ReleaseEffect(int32_t list, int32_t place, CWidgetEffectBase* effect);

    // ---- ancestors (the widget itself never counts) ----
    virtual int32_t HasAncestorNamed(const zCString& name);
    virtual int32_t HasAncestorWithId(uint32_t id);
    virtual int32_t HasAncestor(CWidget* widget);
    virtual CWidget* FindAncestorByName(const zCString& name);
    virtual CWidget* FindAncestorById(uint32_t id);

    // 1 when the widget lies on the focus path that starts at its root.
    virtual int32_t HasFocus();
    // Deletes every child without invalidating anything.
    virtual void DestroyChildren();
    // Stores the back reference only.
    virtual void SetParent(CWidget* widget) { parent = widget; }
    // Points this widget's focus path at the child and passes the request up.
    virtual void SetFocusPath(CWidget* child, CWidget* target, int32_t announce);

    // ---- the opaque-area drawing path ----
    // Draws what an opaque widget of the subtree covers inside the area (parent
    // coordinates) and reports the part drawn, in local coordinates, in `drawn`.
    [[nodiscard]] virtual zResult RedrawOpaqueArea(const zCRect& area, CImage* target, int32_t parentOpacity,
                                                   zCRect& drawn);
    // Draws the widget and its subtree inside the clip (parent coordinates).
    [[nodiscard]] virtual zResult DrawTree(const zCRect& clip, CImage* target, int32_t parentOpacity);
    // The children from index down to 0, then the front effects.
    [[nodiscard]] virtual zResult DrawChildrenFrom(const zCRect& clip, CImage* target, int32_t opacity, int32_t index);

    // Hooks of UpdateLayout: after a size change, and after the bounds changed.
    [[nodiscard]] virtual zResult SizeImageToWidget();
    [[nodiscard]] virtual zResult OnBoundsChanged();

    [[nodiscard]] virtual zResult DrawEffectList(CWidgetEffectBase** list, const zCRect& clip, CImage* target,
                                                 int32_t opacity);
    [[nodiscard]] virtual zResult PrepareEffectList(CWidgetEffectBase** list, const zCRect& clip, CImage* target,
                                                    int32_t opacity);
    virtual zResult InvalidateContents(int32_t redraw);
    // The invalidation of a widget that draws nothing itself: only what its children
    // and its opaque area occupy.
    virtual zResult InvalidateContainerRect(const zCRect& r, int32_t redraw);
    // Composes the area (the root's parent coordinates) of the root's tree into the
    // target, redrawing opaque widgets alone where they cover it.
    [[nodiscard]] virtual zResult RenderAreaInto(const zCRect& area, CWidget* root, CImage* target);

    // ---- dispatchers; points are in the parent's coordinates ----
    virtual int32_t DispatchKeyDown(zHandledCell* handled, int32_t key);
    virtual int32_t DispatchKeyUp(zHandledCell* handled, int32_t key);
    virtual int32_t DispatchTimer(zHandledCell* handled, int32_t value);
    virtual int32_t DispatchHeartbeat();
    virtual int32_t DispatchMouseMove(zHandledCell* handled, zCPoint* point);
    virtual int32_t DispatchLeftDown(zHandledCell* handled, zCPoint* point);
    virtual int32_t DispatchLeftUp(zHandledCell* handled, zCPoint* point);
    virtual int32_t DispatchMiddleDown(zHandledCell* handled, zCPoint* point);
    virtual int32_t DispatchMiddleUp(zHandledCell* handled, zCPoint* point);
    virtual int32_t DispatchWheel(zHandledCell* handled, zCPoint* delta, zCPoint* point);
    virtual int32_t DispatchRightDown(zHandledCell* handled, zCPoint* point);
    virtual int32_t DispatchRightUp(zHandledCell* handled, zCPoint* point);
    // Writes the deepest visible, active widget under the point that takes points.
    virtual void FindRolloverWidget(CWidget** cell, zCPoint* point);

    // The widget's own content: the render callback when set, else Draw.
    [[nodiscard]] virtual zResult Render(const zCRect& area, CImage* target, int32_t opacity);

    // ---- z-order on the parent; indexes outside the array, null or foreign widgets do
    // nothing ----
    void MoveChildToFront(int32_t index, int32_t redraw);
    void MoveChildToBack(int32_t index, int32_t redraw);
    void PlaceChildInFront(CWidget* child, CWidget* reference, int32_t redraw);
    void PlaceChildBehind(CWidget* child, CWidget* reference, int32_t redraw);
    // The same on this widget's parent; nothing without one.
    void BringToFront(int32_t redraw);
    void SendToBack(int32_t redraw);
    void PlaceInFrontOf(CWidget* reference, int32_t redraw);
    void PlaceBehind(CWidget* reference, int32_t redraw);

    // A widget's local outer area and local bounds.
    zCRect LocalOuterArea() const { return outerBounds - zCPoint(bounds.left, bounds.top); }
    zCRect LocalBounds() const { return zCRect(0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top); }
    zCPoint TopLeft() const { return zCPoint(bounds.left, bounds.top); }
    // The class tag says the widget is a plain container.
    bool IsPlainContainer() { return GetClassTag() == kWidgetClassTag; }

    struct CallbackPair {
        WidgetCallback fn = nullptr;
        uintptr_t userData = 0;
    };

    uint32_t userValues[kUserSlots] = {};
    zCCmdTarget* userObjects[kUserSlots] = {};
    CallbackPair callbacks[kCallbackCount];
    // The bindings that hold this widget (CWidgetBinding keeps the list).
    CWidgetBinding* bindings = nullptr;
    uint32_t eventMask = kEventCommands;
    zCRect bounds;
    zCRect outerBounds;
    zCArray<CWidget*> children;
    CWidget* parent = nullptr;
    int32_t stayInParent = 0;
    int32_t canFocus = 1;
    int32_t visible = 0;
    int32_t active = 1;
    CWidget* focusPath = nullptr;
    int32_t modal = 0;
    int32_t opacity = 255;
    int32_t hitThreshold = 0;
    int32_t inheritOpacity = 1;
    int32_t opaque = 0;
    int32_t scrollOnMove = 0;
    CWidgetEffectBase* underEffects[kEffectPlaces] = {};
    CWidgetEffectBase* overEffects[kEffectPlaces] = {};
    CWidgetEffectBase* frontEffects[kEffectPlaces] = {};
    CWidgetLayoutSpec layout;
    CRegion opaqueArea;
    CRegion seeThroughArea;
    int32_t redrawGuard = 0;
    // While a record is being read: the offset where it ends, so that no block is read
    // past it; -1 otherwise (the stream's end bounds the block).
    int64_t recordEnd = -1;

protected:
    // The framing every class reads its block with: the chunk loop with the class's
    // holder and parser (ReadChunks), then the children (ReadDataBlock).
    // The framing's failure messages; a class with its own names them.
    struct BlockMessages {
        const char* size;
        const char* memFile;
        const char* block;
        const char* rewind;
        const char* chunkType;
        const char* parse;
    };
    static const BlockMessages kWidgetBlockMessages;
    [[nodiscard]] zResult ReadChunks(zCStream* stream, CWidgetDataHolder* holder, ChunkParser parser,
                                     const BlockMessages& messages = kWidgetBlockMessages);
    [[nodiscard]] zResult ReadDataBlock(zCStream* stream, CWidgetDataHolder* holder, ChunkParser parser);

    // A widget of the subtree under `gone` leaves the tree: drop every reference the
    // root keeps to it. Nothing in a plain widget; the backdrop clears its records.
    virtual void ForgetSubtree(CWidget* gone);

private:
    enum class PointerKind { MouseMove, LeftDown, LeftUp, MiddleDown, MiddleUp, RightDown, RightUp, Wheel };
    int32_t DispatchPointer(PointerKind kind, zHandledCell* handled, zCPoint* point, zCPoint* delta);
    int32_t DispatchKey(bool down, zHandledCell* handled, int32_t key);
    // UpdateLayout without redraw, then Invalidate, then Present when asked.
    [[nodiscard]] zResult ResizeToSpec(int32_t redraw);
    [[nodiscard]] zResult WalkTree(const zCRect& clip, CImage* target, int32_t parentOpacity, bool prepare);
    void StoreCallback(int32_t slot, WidgetCallback fn, uintptr_t userData, uint32_t bit);
    // The invalidation a change of visibility, opacity or order causes.
    zResult InvalidateOwnArea();
    void InvalidateMovedChild(CWidget* child, int32_t redraw);
    // Takes the child at `from` out and puts it back at `to` (an index of the array
    // without it).
    void ReorderChild(int32_t from, int32_t to, int32_t redraw);
    [[nodiscard]] zResult RemoveChildAt(int32_t index, int32_t redraw, bool destroy);
    CWidgetEffectBase** EffectList(int32_t list);
    [[nodiscard]] zResult SetEffect(int32_t list, CWidgetEffectBase* effect, int32_t place, int32_t redraw);
    void DeleteEffect(int32_t list, int32_t place);
};

// Effective opacity of a widget drawn at `opacity` under a parent opacity.
inline int32_t EffectiveOpacity(int32_t opacity, int32_t parentOpacity) { return ((opacity + 1) * parentOpacity) >> 8; }

// Names match when both exist and hold the same UTF-16 text.
bool WidgetNamesMatch(const zCString& a, const zCString& b);
