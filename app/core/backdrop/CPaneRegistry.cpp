/*
 * Creates panes on demand, lends out plain pointers to them and deletes those it still owns at the
 * end. Both first-use calls share one routine that stores a pane only after its set-up has
 * succeeded, so a slot holds either nothing or a finished pane. The docked lists merely point at
 * panes, while the reference list owns its entries through raw pointers, so ownership there moves
 * with adding or removing an entry.
 */
#include "app/core/backdrop/CPaneRegistry.h"

#include "app/tools/cursor/CKV2CursorManager.h"

CPaneRegistry::Made CPaneRegistry::MakeOnce(CPaneKind kind, const SetUp& setUp) {
    return MakeInto(slots_[Index(kind)], kind, setUp);
}

CPaneRegistry::Made CPaneRegistry::MakeSecondLayerInfo(const SetUp& setUp) {
    return MakeInto(secondLayerInfo_, CPaneKind::kLayerInfo, setUp);
}

CPaneRegistry::Made CPaneRegistry::MakeInto(std::unique_ptr<CBackdropPane>& slot, CPaneKind kind,
                                            const SetUp& setUp) {
    Made made;
    CPaneFactory* factory = gPaneFactory.Get();
    if (!factory || !factory->Provides(kind)) return made;
    // Until set-up succeeds the pane belongs to a local pointer, so an early return deletes it and
    // leaves the slot empty for a later call to try again. While setUp runs, the registry's
    // getters do not find the new pane yet.
    if (!slot) {
        std::unique_ptr<CBackdropPane> pane(factory->MakePane(kind));
        if (!pane) {
            made.outcome = FirstUse::kNotMade;
            return made;
        }
        made.setUp = setUp(*pane);
        if (made.setUp != kSuccess) {
            made.outcome = FirstUse::kNotSetUp;
            return made;
        }
        slot = std::move(pane);
        made.fresh = true;
    }
    made.pane = slot.get();
    made.outcome = FirstUse::kReady;
    return made;
}

void CPaneRegistry::Dock(CBackdropPane* pane) {
    // The widget goes in first; if the pane then cannot be added, that last widget comes out
    // again, so one index fits both lists.
    if (dockedWidgets_.Add(pane->GetRootWidget()) == kSuccess && docked_.Add(pane) != kSuccess)
        dockedWidgets_.RemoveAt(dockedWidgets_.size - 1, 1);
}

zResult CPaneRegistry::KeepReference(std::unique_ptr<CBackdropPane>& pane) {
    const zResult kept = references_.Add(pane.get());
    // Given up only once the list holds the pane; after a failed add the caller's pointer still
    // owns it.
    if (kept == kSuccess) (void)pane.release();
    return kept;
}

CBackdropPane* CPaneRegistry::ReleaseReference(int32_t index) {
    if (index < 0 || index >= references_.size) return nullptr;
    CBackdropPane* pane = references_.data[index];
    references_.RemoveAt(index, 1);
    return pane;
}

void CPaneRegistry::Broadcast(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set,
                              const Managers& managers) const {
    const auto pass = [&](CBackdropPane* pane) {
        if (pane) pane->HandleMessage(id, sender, param, set);
    };
    for (const BroadcastStep& step : kPaneBroadcastOrder) {
        switch (step.receiver) {
            case Receiver::kPane: pass(Get(step.kind)); break;
            case Receiver::kSecondLayerInfo: pass(SecondLayerInfo()); break;
            case Receiver::kReferencePanes:
                if (id == kMsgCursorQuery)
                    for (int32_t i = 0; i < references_.size; ++i) pass(references_.data[i]);
                break;
            case Receiver::kStencils:
                if (managers.stencils) managers.stencils->HandleMessage(id, sender, param, set);
                break;
            case Receiver::kCursors:
                if (managers.cursors) managers.cursors->HandleMessage(id, sender, param, set);
                break;
        }
    }
}

void CPaneRegistry::Clear() {
    // The docked lists are emptied first because they point at panes deleted below.
    docked_.RemoveAll();
    dockedWidgets_.RemoveAll();
    for (std::unique_ptr<CBackdropPane>& pane : slots_) pane.reset();
    secondLayerInfo_.reset();
    for (int32_t i = 0; i < references_.size; ++i) delete references_.data[i];
    references_.RemoveAll();
}
