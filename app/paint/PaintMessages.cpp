/*
 * Carries query results back through the sender argument: the asking function passes the address
 * of a local variable as if it were a command target, and the matching Answer function writes
 * through it.
 */
#include "app/paint/PaintMessages.h"

namespace {

// The answer slot a query's sender argument points to.
template <typename T>
T* AnswerSlot(zCCmdTarget* sender) {
    // Nothing checks T: it must be the type of the asker's variable.
    return reinterpret_cast<T*>(sender);
}

// The result is no real command target, so a receiver may only hand it to the Answer function, and
// only during the call.
template <typename T>
zCCmdTarget* AsSender(T* slot) {
    return reinterpret_cast<zCCmdTarget*>(slot);
}

}  // namespace

CImage8* QueryGrainImage(zCCmdTarget* receiver, int32_t index) {
    CImage8* image = nullptr;
    if (receiver) Query(*receiver, kMsgGetGrainImage, AsSender(&image), index);
    return image;
}

CImage* QueryLayerPreviewImage(zCCmdTarget* receiver, int32_t index) {
    CImage* image = nullptr;
    if (receiver) Query(*receiver, kMsgLayerPreviewImage, AsSender(&image), index);
    return image;
}

// Stays 0 when there is no receiver or nobody answers.
int32_t IsGrainImageKnown(zCCmdTarget* receiver, const CImage8* image) {
    int32_t known = 0;
    if (receiver) Query(*receiver, kMsgGrainImageKnown, AsSender(&known), image);
    return known;
}

void AnswerGrainImage(zCCmdTarget* sender, CImage8* image) {
    if (sender) *AnswerSlot<CImage8*>(sender) = image;
}

void AnswerLayerPreviewImage(zCCmdTarget* sender, CImage* image) {
    if (sender) *AnswerSlot<CImage*>(sender) = image;
}

void AnswerGrainImageKnown(zCCmdTarget* sender, int32_t known) {
    if (sender) *AnswerSlot<int32_t>(sender) = known;
}
