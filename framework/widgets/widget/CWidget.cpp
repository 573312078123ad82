// The widget's data, tree, lookups, z-order and effect lists.
#include "framework/widgets/widget/CWidget.h"

#include <cstdint>
#include <cstring>

#include "framework/core/app/zCCmdTarget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"
#include "framework/widgets/widget/CWidgetBinding.h"

bool WidgetNamesMatch(const zCString& a, const zCString& b) {
    if (!a.IsAllocated() || !b.IsAllocated()) return false;
    if (a.Length() != b.Length()) return false;
    return std::memcmp(a.Data(), b.Data(), sizeof(char16_t) * size_t(a.Length())) == 0;
}

CWidget::CWidget() : zCResourceObject(kWidgetClassTag) {}

CWidget::~CWidget() {
    // First, so that a user object deleted below that holds a binding finds it cut.
    CWidgetBinding::WidgetDeleted(this);
    // The main window's backdrop must not keep a focus record of a widget that is gone.
    if (auto* mainRoot = dynamic_cast<CBackdrop*>(GetGlobalRootWidget())) {
        if (mainRoot->focusedWidget == this) mainRoot->focusedWidget = nullptr;
    }
    (void)NotifyAreaChanged(this, bounds);  // repainting is best effort: a missed mark is redrawn with the next change
    DestroyChildren();
    DeleteAllEffects();
    DeleteUserObjects();
}

uint32_t CWidget::GetClassTag() { return kWidgetClassTag; }

// ---- user values and objects ----

void CWidget::DeleteUserObjects() {
    for (zCCmdTarget*& object : userObjects) {
        delete object;
        object = nullptr;
    }
}

int32_t CWidget::SetUserValue(uint32_t index, uint32_t value) {
    if (index >= uint32_t(kUserSlots)) return 0;
    userValues[index] = value;
    return 1;
}

uint32_t CWidget::GetUserValue(uint32_t index) { return index < uint32_t(kUserSlots) ? userValues[index] : 0; }

int32_t CWidget::SetUserObject(uint32_t index, zCCmdTarget* object) {
    if (index >= uint32_t(kUserSlots)) return 0;
    userObjects[index] = object;
    return 1;
}

zCCmdTarget* CWidget::GetUserObject(uint32_t index) {
    return index < uint32_t(kUserSlots) ? userObjects[index] : nullptr;
}

// ---- tree ----

CWidget* CWidget::GetRoot() {
    CWidget* w = this;
    while (w->parent) w = w->parent;
    return w;
}

zResult CWidget::AddChild(CWidget* child, int32_t redraw) {
    zResult result = children.InsertAt(0, child);
    if (result != kSuccess) return result;
    child->SetParent(this);
    result = child->UpdateLayout(0);
    if (result != kSuccess) {
        // A child that cannot be laid out (an effect it cannot build) is not kept: whoever
        // added it deletes it on this answer.
        const int32_t at = IndexOfChild(child);
        if (at >= 0) children.RemoveAt(at, 1);
        child->SetParent(nullptr);
        return result;
    }
    InvalidateMovedChild(child, redraw);
    return kSuccess;
}

// A child whose area changed in the order (or arrived) is repainted where it shows.
void CWidget::InvalidateMovedChild(CWidget* child, int32_t redraw) {
    if (child->visible) {
        if (child->IsPlainContainer())
            // repainting is best effort: a missed mark is redrawn with the next change
            (void)child->InvalidateContents(0);
        else
            (void)InvalidateRect(child->outerBounds, 0);
    }
    if (redraw) (void)Present();
}

int32_t CWidget::IndexOfChild(CWidget* child) {
    for (int32_t i = 0; i < children.size; ++i)
        if (children.data[i] == child) return i;
    return -1;
}

CWidget* CWidget::GetChildAt(int32_t index) {
    if (index < 0 || index >= children.size) return nullptr;
    return children.data[index];
}

void CWidget::ForgetSubtree(CWidget*) {}

zResult CWidget::RemoveChildAt(int32_t index, int32_t redraw, bool destroy) {
    if (index < 0 || index >= children.size) return kBadParameter;
    CWidget* child = children.data[index];
    const zCRect area = child->outerBounds;
    const int32_t wasVisible = child->visible;
    // Nothing may keep pointing into the subtree once it has left the tree.
    if (focusPath == child) focusPath = nullptr;
    GetRoot()->ForgetSubtree(child);
    children.RemoveAt(index, 1);
    if (destroy)
        delete child;
    else
        CWidgetBinding::SubtreeLeftTree(child);
    if (wasVisible) return InvalidateRect(area, redraw);
    if (redraw) (void)Present();  // repainting is best effort: a missed mark is redrawn with the next change
    return kSuccess;
}

zResult CWidget::DeleteChildAt(int32_t index, int32_t redraw) { return RemoveChildAt(index, redraw, true); }

zResult CWidget::DetachChildAt(int32_t index, int32_t redraw) { return RemoveChildAt(index, redraw, false); }

zResult CWidget::DeleteChild(CWidget* child, int32_t redraw) {
    int32_t index = IndexOfChild(child);
    if (index >= 0) return DeleteChildAt(index, redraw);
    if (redraw) (void)Present();  // repainting is best effort: a missed mark is redrawn with the next change
    return kSuccess;
}

zResult CWidget::DetachChild(CWidget* child, int32_t redraw) {
    int32_t index = IndexOfChild(child);
    if (index >= 0) return DetachChildAt(index, redraw);
    if (redraw) (void)Present();  // repainting is best effort: a missed mark is redrawn with the next change
    return kSuccess;
}

zResult CWidget::DeleteChildByName(const zCString& name, int32_t redraw) {
    for (int32_t i = 0; i < children.size; ++i)
        if (WidgetNamesMatch(children.data[i]->name, name)) return DeleteChildAt(i, redraw);
    if (redraw) (void)Present();  // repainting is best effort: a missed mark is redrawn with the next change
    return kSuccess;
}

zResult CWidget::DeleteChildById(uint32_t id, int32_t redraw) {
    for (int32_t i = 0; i < children.size; ++i)
        if (children.data[i]->resourceId == id) return DeleteChildAt(i, redraw);
    if (redraw) (void)Present();  // repainting is best effort: a missed mark is redrawn with the next change
    return kSuccess;
}

zResult CWidget::DeleteAllChildren(int32_t redraw) {
    for (int32_t i = children.size - 1; i >= 0; --i) {
        zResult result = DeleteChildAt(i, 0);
        if (result != kSuccess) return result;
    }
    if (redraw) (void)Present();  // repainting is best effort: a missed mark is redrawn with the next change
    return kSuccess;
}

void CWidget::DestroyChildren() {
    for (int32_t i = 0; i < children.size; ++i) delete children.data[i];
    children.RemoveAll();
}

CWidget* CWidget::FindById(uint32_t id) {
    if (resourceId == id) return this;
    for (int32_t i = 0; i < children.size; ++i)
        if (CWidget* found = children.data[i]->FindById(id)) return found;
    return nullptr;
}

CWidget* CWidget::FindByName(const zCString& wanted) {
    if (WidgetNamesMatch(name, wanted)) return this;
    for (int32_t i = 0; i < children.size; ++i)
        if (CWidget* found = children.data[i]->FindByName(wanted)) return found;
    return nullptr;
}

int32_t CWidget::CountWidgets() {
    int32_t count = 1;
    for (int32_t i = 0; i < children.size; ++i) count += children.data[i]->CountWidgets();
    return count;
}

int32_t CWidget::HasAncestor(CWidget* widget) {
    for (CWidget* w = parent; w; w = w->parent)
        if (w == widget) return 1;
    return 0;
}

int32_t CWidget::HasAncestorWithId(uint32_t id) { return FindAncestorById(id) != nullptr; }

int32_t CWidget::HasAncestorNamed(const zCString& wanted) { return FindAncestorByName(wanted) != nullptr; }

CWidget* CWidget::FindAncestorById(uint32_t id) {
    for (CWidget* w = parent; w; w = w->parent)
        if (w->resourceId == id) return w;
    return nullptr;
}

CWidget* CWidget::FindAncestorByName(const zCString& wanted) {
    for (CWidget* w = parent; w; w = w->parent)
        if (WidgetNamesMatch(w->name, wanted)) return w;
    return nullptr;
}

// ---- z-order ----

void CWidget::ReorderChild(int32_t from, int32_t to, int32_t redraw) {
    CWidget* child = children.data[from];
    // Shifting inside the array needs no room, so the order change cannot fail.
    if (from < to)
        std::memmove(children.data + from, children.data + from + 1, sizeof(CWidget*) * size_t(to - from));
    else if (from > to)
        std::memmove(children.data + to + 1, children.data + to, sizeof(CWidget*) * size_t(from - to));
    children.data[to] = child;
    InvalidateMovedChild(child, redraw);
}

void CWidget::MoveChildToFront(int32_t index, int32_t redraw) {
    if (index < 0 || index >= children.size) return;
    ReorderChild(index, 0, redraw);
}

void CWidget::MoveChildToBack(int32_t index, int32_t redraw) {
    if (index < 0 || index >= children.size) return;
    ReorderChild(index, children.size - 1, redraw);
}

void CWidget::PlaceChildInFront(CWidget* child, CWidget* reference, int32_t redraw) {
    if (!child || !reference || child == reference) return;
    int32_t from = IndexOfChild(child);
    int32_t ref = IndexOfChild(reference);
    if (from < 0 || ref < 0) return;
    // The reference's index once the child is out of the array.
    int32_t to = ref > from ? ref - 1 : ref;
    ReorderChild(from, to, redraw);
}

void CWidget::PlaceChildBehind(CWidget* child, CWidget* reference, int32_t redraw) {
    if (!child || !reference || child == reference) return;
    int32_t from = IndexOfChild(child);
    int32_t ref = IndexOfChild(reference);
    if (from < 0 || ref < 0) return;
    int32_t to = (ref > from ? ref - 1 : ref) + 1;
    ReorderChild(from, to, redraw);
}

void CWidget::BringToFront(int32_t redraw) {
    if (parent) parent->MoveChildToFront(parent->IndexOfChild(this), redraw);
}

void CWidget::SendToBack(int32_t redraw) {
    if (parent) parent->MoveChildToBack(parent->IndexOfChild(this), redraw);
}

void CWidget::PlaceInFrontOf(CWidget* reference, int32_t redraw) {
    if (parent) parent->PlaceChildInFront(this, reference, redraw);
}

void CWidget::PlaceBehind(CWidget* reference, int32_t redraw) {
    if (parent) parent->PlaceChildBehind(this, reference, redraw);
}

// ---- effect lists ----

namespace {

// A widget placed near the ends of the 32-bit range (a damaged record) keeps its areas
// there instead of wrapping around.
zCRect MovedSaturating(const zCRect& r, int64_t dx, int64_t dy) {
    auto held = [](int64_t v) { return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); };
    return zCRect(held(r.left + dx), held(r.top + dy), held(r.right + dx), held(r.bottom + dy));
}

}  // namespace

CWidgetEffectBase** CWidget::EffectList(int32_t list) {
    return list == 0 ? underEffects : list == 1 ? overEffects : frontEffects;
}

void CWidget::DeleteEffect(int32_t list, int32_t place) {
    if (place < 0 || place >= kEffectPlaces) return;
    CWidgetEffectBase*& slot = EffectList(list)[place];
    delete slot;
    slot = nullptr;
}

zResult CWidget::SetEffect(int32_t list, CWidgetEffectBase* effect, int32_t place, int32_t redraw) {
    if (place < 0 || place >= kEffectPlaces) return kBadParameter;
    DeleteEffect(list, place);
    EffectList(list)[place] = effect;
    if (!effect) {
        UpdateOuterBounds();
        return Invalidate(redraw);
    }
    effect->SetListIndex(list);
    effect->owner = this;
    zResult result = ApplyEffect(effect, 0);
    if (result != kSuccess) return result;
    UpdateOuterBounds();
    (void)Invalidate(redraw);  // repainting is best effort: a missed mark is redrawn with the next change
    return kSuccess;
}

zResult CWidget::SetUnderEffect(CWidgetEffectBase* effect, int32_t place, int32_t redraw) {
    return SetEffect(0, effect, place, redraw);
}
zResult CWidget::SetOverEffect(CWidgetEffectBase* effect, int32_t place, int32_t redraw) {
    return SetEffect(1, effect, place, redraw);
}
zResult CWidget::SetFrontEffect(CWidgetEffectBase* effect, int32_t place, int32_t redraw) {
    return SetEffect(2, effect, place, redraw);
}

void CWidget::ReleaseEffect(int32_t list, int32_t place, CWidgetEffectBase* effect) {
    if (list < 0 || list > 2 || place < 0 || place >= kEffectPlaces) return;
    CWidgetEffectBase*& slot = EffectList(list)[place];
    if (slot == effect) slot = nullptr;
}

void CWidget::DeleteUnderEffect(int32_t place) { DeleteEffect(0, place); }
void CWidget::DeleteOverEffect(int32_t place) { DeleteEffect(1, place); }
void CWidget::DeleteFrontEffect(int32_t place) { DeleteEffect(2, place); }

void CWidget::DeleteAllEffects() {
    for (int32_t list = 0; list < 3; ++list)
        for (int32_t place = 0; place < kEffectPlaces; ++place) DeleteEffect(list, place);
}

CWidgetEffectBase* CWidget::GetUnderEffect(int32_t place) {
    return place >= 0 && place < kEffectPlaces ? underEffects[place] : nullptr;
}
CWidgetEffectBase* CWidget::GetOverEffect(int32_t place) {
    return place >= 0 && place < kEffectPlaces ? overEffects[place] : nullptr;
}
CWidgetEffectBase* CWidget::GetFrontEffect(int32_t place) {
    return place >= 0 && place < kEffectPlaces ? frontEffects[place] : nullptr;
}

CWidgetEffectBase* CWidget::FindEffect(uint32_t type) {
    for (int32_t list = 0; list < 3; ++list)
        for (int32_t place = 0; place < kEffectPlaces; ++place) {
            CWidgetEffectBase* effect = EffectList(list)[place];
            if (effect && effect->GetEffectType() == type) return effect;
        }
    return parent ? parent->FindEffect(type) : nullptr;
}

zResult CWidget::ApplyEffect(CWidgetEffectBase* effect, int32_t redraw) {
    zResult result = effect->Apply();
    if (result != kSuccess) return result;
    UpdateOuterBounds();
    return Invalidate(redraw);
}

zResult CWidget::ApplyAllEffects() {
    for (int32_t place = 0; place < kEffectPlaces; ++place)
        for (int32_t list = 0; list < 3; ++list) {
            CWidgetEffectBase* effect = EffectList(list)[place];
            if (!effect) continue;
            zResult result = ApplyEffect(effect, 0);
            if (result != kSuccess) return result;
        }
    return kSuccess;
}

zResult CWidget::NotifyAreaChanged(CWidget* changed, const zCRect& area) {
    if (!parent || !visible) return kSuccess;
    for (int32_t place = 0; place < kEffectPlaces; ++place) {
        for (CWidgetEffectBase* effect : {underEffects[place], overEffects[place]}) {
            if (!effect) continue;
            zResult result = effect->OnAreaChanged(changed, area);
            if (result != kSuccess) return result;
        }
    }
    const zCRect local = MovedSaturating(area, -int64_t(bounds.left), -int64_t(bounds.top));
    // repainting is best effort: a missed mark is redrawn with the next change
    for (int32_t i = 0; i < children.size; ++i) (void)children.data[i]->NotifyAreaChanged(changed, local);
    for (CWidgetEffectBase* effect : frontEffects) {
        if (!effect) continue;
        zResult result = effect->OnAreaChanged(changed, area);
        if (result != kSuccess) return result;
    }
    return kSuccess;
}

void CWidget::UpdateOuterBounds() {
    zCRect united;
    for (int32_t place = 0; place < kEffectPlaces; ++place)
        for (int32_t list = 0; list < 3; ++list) {
            CWidgetEffectBase* effect = EffectList(list)[place];
            if (!effect) continue;
            // An empty union is replaced rather than grown, so a first effect does not
            // drag the origin in.
            if (united.IsEmpty())
                united = effect->effectRect;
            else
                united.Union(effect->effectRect);
        }
    outerBounds = bounds;
    if (!united.IsEmpty()) outerBounds.Union(MovedSaturating(united, bounds.left, bounds.top));
}
