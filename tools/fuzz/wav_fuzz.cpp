// Feeds bytes to the WAV readers (from a stream, as a stream source, from a block, and
// as a sound record) and plays what loads through a fake output for a few buffers at
// a pitch and loop count taken from the input, so that the refill reads the samples
// the reader accepted.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/host/alert.h"
#include "framework/host/fake/FakeAudio.h"
#include "framework/platform/CAppBase.h"
#include "framework/platform/sound/CSound.h"
#include "framework/platform/sound/WavFile.h"

namespace {

// Read errors are reported; here they are expected and go nowhere.
class QuietAlert : public host::Alert {
protected:
    void ShowAlert(host::AlertKind, const std::string&, const std::string&) override {}
};

struct World {
    QuietAlert alert;
    host::FakeAudio audio;
    CAppBase* app;
    World() {
        host::SetAlert(&alert);
        app = new CAppBase;
    }
};

World& TheWorld() {
    static World* world = new World;
    return *world;
}

void PlaySome(World& world, CSound& sound, const uint8_t* data, size_t size) {
    const float semitones = size > 0 ? static_cast<float>(static_cast<int8_t>(data[size - 1])) / 4.0f : 0.0f;
    const int32_t loops = size > 1 ? data[size - 2] % 4 - 1 : 1;
    const size_t channel = world.audio.channels.size();
    sound.PlayLooped(loops, semitones);
    if (channel < world.audio.channels.size()) world.audio.PlayAll(channel, 6);
    sound.Stop();
    world.audio.channels.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& world = TheWorld();
    zCMemFile stream;
    if (size > 0 && stream.WriteBytes(data, static_cast<int32_t>(size)) != kSuccess) return 0;
    (void)stream.Rewind();  // fuzzing: any failure is a fine answer; only crashes and leaks count
    {
        CSound sound;
        if (LoadWav(&stream, &sound) == kSuccess) PlaySome(world, sound, data, size);
    }
    {
        (void)stream.Rewind();
        CSound sound;
        if (OpenWavStream(&stream, &sound) == kSuccess) PlaySome(world, sound, data, size);
    }
    {
        CMemBlock block(static_cast<uint32_t>(size));
        if (size > 0 && block.data) std::memcpy(block.data, data, size);
        CSound sound;
        (void)LoadWavFromBlock(block, &sound);  // fuzzing: any failure is a fine answer; only crashes and leaks count
        if (size > 0) (void)LoadRawPcm(block, &sound, data[0] & 1 ? 16 : 8, data[0] & 2, 22050);
    }
    {
        // The bytes as a resource file holding sound records.
        CSound sound;
        (void)sound.LoadFromRes(90000, &stream, nullptr);
    }
    return 0;
}
