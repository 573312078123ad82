#pragma once
// CPGXSound: the interface sounds. The main backdrop embeds one, loads its sounds at
// start-up and hands it kMsgPlaySound; it plays the sound at that index once while the
// main backdrop has its interface sounds on.

#include <cstdint>

#include "framework/core/app/MsgId.h"
#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"

class CSound;

// Play the interface sound at the index (0 to 4).
constexpr MsgId<int32_t> kMsgPlaySound{0xFF000021};

inline constexpr MsgInfo kSoundMessages[] = {
    ZORVIK_MSG_ROW(kMsgPlaySound, kSet, kToRoot, "main backdrop"),
};

class CPGXSound : public zCCmdTarget {
public:
    static constexpr uint32_t kFirstSoundId = 90000;
    static constexpr int32_t kSoundCount = 5;

    CPGXSound() = default;
    ~CPGXSound() override;
    CPGXSound(const CPGXSound&) = delete;
    CPGXSound& operator=(const CPGXSound&) = delete;

    // The 'audi' records 90000 to 90004 of the system resource file, in order; one that
    // cannot be loaded leaves a null entry. 0.
    zResult LoadSounds();
    // kMsgPlaySound only; always 0, so the message goes on.
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;

    // Owned; null where a sound did not load.
    zCArray<CSound*> sounds;
};
