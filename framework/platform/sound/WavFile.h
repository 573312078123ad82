#pragma once
// The WAV file as sounds read and write it (RIFF WAVE, PCM, little-endian):
//   "RIFF", u32 RIFF size, "WAVE",
//   "fmt ", u32 fmt size (16 or more), u16 format, u16 channels, u32 rate,
//           u32 byte rate, u16 block align, u16 bits per sample, [fmt size - 16 bytes],
//   [one "fact" chunk: tag, u32 size, bytes],
//   "data", u32 data size, samples.
// Only one or two channels of 8 or 16 bits are taken; the block align must be
// channels x bits / 8 (bits 0 with align 1 reads as 8). Every size is checked against
// the bytes that remain before anything is read, skipped or allocated. Malformed or
// unsupported data gives 17, a file that is not RIFF 10 (LoadWav), no memory 5.

#include <cstdint>

#include "framework/core/base/zResult.h"

class CMemBlock;
class CSound;
class zCStream;

// Reads the header up to the data size from the stream's position and sets the
// sound's format; the stream is left at the first sample byte.
zResult ParseWavHeader(zCStream* source, CSound* sound, int32_t* dataSize);
// Needs 20 bytes; a file that does not begin with "RIFF" gives 10 and the stream is
// put back. Else ReadWav.
zResult LoadWav(zCStream* stream, CSound* sound);
// The header, then the data chunk's whole frames into the sound's memory.
zResult ReadWav(zCStream* stream, CSound* sound);
// The header; then the sound plays its samples from the stream, which must stay open
// as long as the sound plays.
zResult OpenWavStream(zCStream* stream, CSound* sound);
// ReadWav over the bytes of a block.
zResult LoadWavFromBlock(const CMemBlock& block, CSound* sound);
// Headerless samples: as many whole frames as the block holds. 6 unless bits is 8 or 16.
zResult LoadRawPcm(const CMemBlock& block, CSound* sound, int32_t bits, int32_t stereo, int32_t rate);
// The sound plays samples read one after the other from the stream's position to its
// end; no data size is known.
zResult SetStreamSource(zCStream* stream, CSound* sound, int32_t is16Bit, int32_t stereo, int32_t rate);
// Writes the layout above (fmt size 16, no fact chunk) with the whole frames in
// memory; 5 when the samples are not in memory.
zResult SaveWav(zCStream* stream, CSound* sound);

// The readers above, kept within the stream's bytes before `end` (a record's end).
zResult LoadWavWithin(zCStream* stream, int64_t end, CSound* sound);
