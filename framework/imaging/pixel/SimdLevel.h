#pragma once
// Which vector instructions the pixel loops use. The machine's best level is found once;
// gSimdLimit caps it, so tests (through zCValueRestore) can force the narrower paths on
// a machine that has the wider ones. Every level gives the same results, bit for bit:
// the scalar loops are the reference that the vector ones are held against.

#include <cstdint>

enum class SimdLevel : int32_t {
    kScalar = 0,  // the plain per-pixel loops
    kSse2 = 1,    // 4 pixels per step, on every x86-64 machine
    kAvx2 = 2,    // 8 pixels per step, where the processor has AVX2
    kAvx512 = 3,  // 16 pixels per step, where it has AVX-512 BW and VBMI too; loops
                  // without a form of this width take their AVX2 one
};

// The highest level the processor supports.
SimdLevel MachineSimdLevel();

// The highest level the loops may use; kAvx512 unless lowered.
extern SimdLevel gSimdLimit;

// The level the loops use now: the lower of the machine's and the limit.
SimdLevel ActiveSimdLevel();
