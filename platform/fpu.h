// The floating-point unit as the viewer sets it up: 64-bit significand,
// round to nearest even, every exception masked, so that a division by
// zero or an invalid operation yields an infinity or a NaN and flows on.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#define MOS_FPU_HAS_CONTROL_WORD 1

// x87 control word: precision control 11b (extended), rounding 00b
// (nearest), all six exception masks set.
inline constexpr unsigned short FPU_CONTROL_WORD = 0x037F;

// The x87 control word of the calling thread, for checks.
unsigned short fpu_control_word();
#else
#define MOS_FPU_HAS_CONTROL_WORD 0
#endif

// Sets the unit for the calling thread; every thread that evaluates scenes
// calls it first.
void fpu_init();
