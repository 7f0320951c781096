// A thread whose stack holds the deepest nesting the compiler allows, for
// every program that compiles a whole description (mossel, moscheck).
#pragma once

// Stack of the compiling thread: compile_object recurses once per nesting
// level, and MAX_NESTING_DEPTH levels must fit with room to spare. A level
// takes about 100-200 bytes optimised and about 360 with the sanitizers, so
// the deepest nesting needs 1-4 MB; 64 MB leaves a wide margin for the leaf
// calls (number conversion, printf) and for other compilers' frames. It
// costs only the pages the compile touches; where the address space is
// limited a smaller one is taken, down to MIN_COMPILE_STACK_SIZE, which
// still holds the deepest nesting twice over, so that the nesting limit and
// its words stay the same.
inline constexpr unsigned long COMPILE_STACK_SIZE = 64ul << 20;
inline constexpr unsigned long MIN_COMPILE_STACK_SIZE = 8ul << 20;

// Runs job(arg) on a thread of its own with a stack of COMPILE_STACK_SIZE
// (or less, as above) and waits for it. Gives 0; ENOMEM when memory ran
// out, for the stack or in the job (which threw std::bad_alloc); or the
// errno of what else the thread could not get. The one way every program
// compiles or checks a whole description.
int run_on_compile_stack(void (*job)(void*), void* arg);

// The same for any callable: job() on that thread.
template <typename Job>
int run_on_compile_stack(Job& job) {
    return run_on_compile_stack([](void* arg) { (*static_cast<Job*>(arg))(); }, &job);
}
