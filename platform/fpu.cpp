#include "platform/fpu.h"

#include <cfenv>

void fpu_init() {
    unsigned short cw = FPU_CONTROL_WORD;
    asm volatile("fldcw %0" : : "m"(cw));
    // float arithmetic goes through SSE on x86-64: the same rounding and
    // masked exceptions there.
    unsigned int mxcsr = 0x1F80;
    asm volatile("ldmxcsr %0" : : "m"(mxcsr));
}

unsigned short fpu_control_word() {
    unsigned short cw;
    asm volatile("fnstcw %0" : "=m"(cw));
    return cw;
}
