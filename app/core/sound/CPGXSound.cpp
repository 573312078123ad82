/*
 * Fills an owned array from consecutive sound resources and plays one entry when a message names
 * its index. LoadSounds has to run first, as an empty array makes the range check turn down every
 * index.
 */
#include "app/core/sound/CPGXSound.h"

#include "app/core/backdrop/CPGXBackdrop.h"
#include "framework/platform/sound/CSound.h"
#include "framework/shell/CWindowBase.h"

namespace {

// Whether the main window's backdrop has its interface sounds on.
bool SoundsOn() {
    CWindowBase* window = GetCurrentWindowGlobal();
    // A root widget of another type gives null here, which counts as sounds off.
    auto* backdrop = window ? dynamic_cast<CPGXBackdrop*>(window->GetRootWidget()) : nullptr;
    return backdrop && backdrop->soundsEnabled;
}

}  // namespace

CPGXSound::~CPGXSound() {
    for (int32_t i = 0; i < sounds.size; ++i) delete sounds.data[i];
    sounds.RemoveAll();
}

zResult CPGXSound::LoadSounds() {
    for (int32_t i = 0; i < kSoundCount; ++i) {
        // A null result is added too, so later sounds keep their index: slot 3 still holds 90003
        // when 90002 fails.
        CSound* sound = CSound::CreateFromRes(kFirstSoundId + static_cast<uint32_t>(i), nullptr, nullptr);
        // An entry the array cannot keep is dropped.
        if (sounds.Add(sound) != kSuccess) delete sound;
    }
    return kSuccess;
}

int32_t CPGXSound::HandleMessage(uint32_t id, zCCmdTarget*, int64_t param, int32_t) {
    if (id != kMsgPlaySound || param < 0 || param >= sounds.size || !SoundsOn()) return 0;
    if (CSound* sound = sounds.data[param]) sound->Play(0.0f);
    return 0;
}
