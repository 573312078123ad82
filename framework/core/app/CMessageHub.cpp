#include "framework/core/app/CMessageHub.h"

zResult CMessageHub::AddTarget(zCCmdTarget* target) { return targets.Add(target); }

void CMessageHub::RemoveTarget(zCCmdTarget* target) {
    for (int32_t i = 0; i < targets.size; ++i) {
        if (targets.data[i] != target) continue;
        targets.RemoveAt(i, 1);
        // Running offers keep pointing at the same targets: those after the removed
        // slot have moved down one place, and the removed one is not offered.
        for (Offer* offer = offers_; offer; offer = offer->outer) {
            if (i < offer->next) --offer->next;
            if (i < offer->end) --offer->end;
        }
        return;
    }
}

int32_t CMessageHub::OnCommand(uint32_t id, intptr_t p1, intptr_t p2) {
    Offer offer{0, targets.size, offers_};
    offers_ = &offer;
    int32_t answer = 0;
    while (answer == 0 && offer.next < offer.end) {
        zCCmdTarget* target = targets.data[offer.next++];
        if (target) answer = target->OnCommand(id, p1, p2);
    }
    offers_ = offer.outer;
    return answer;
}
