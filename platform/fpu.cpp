#include "platform/fpu.h"

#if MOS_FPU_HAS_CONTROL_WORD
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
#else
// Elsewhere the host starts every thread rounding to nearest with every
// exception masked, which is what the viewer's float arithmetic needs; the
// extended arithmetic is our software type and has no state.
void fpu_init() {}
#endif
