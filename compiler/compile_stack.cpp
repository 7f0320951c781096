#include "compiler/compile_stack.h"

#include <cerrno>
#include <new>

namespace {

struct StackJob {
    void (*job)(void*);
    void* arg;
    int error = 0;
};

void run_job(StackJob* job) {
    try {
        job->job(job->arg);
    } catch (const std::bad_alloc&) {
        job->error = ENOMEM;
    }
}

}  // namespace

#ifdef __EMSCRIPTEN__
// WebAssembly here has no threads: the program's own stack is sized for the
// deepest nesting when it is linked.
int run_on_compile_stack(void (*job)(void*), void* arg) {
    StackJob stack_job{job, arg};
    run_job(&stack_job);
    return stack_job.error;
}
#else
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void* run_thread(void* arg) {
    run_job(static_cast<StackJob*>(arg));
    return nullptr;
}

// The stack as pages the system hands out only when they are first
// touched, and counts against nothing before (MAP_NORESERVE): a compile
// that nests little costs a few pages. Under a limit on the address space
// (ulimit -v) it is halved until it fits, no smaller than the deepest
// nesting needs. Gives its size, or 0 when not even that could be had.
size_t map_stack(void** stack) {
    for (size_t size = COMPILE_STACK_SIZE; size >= MIN_COMPILE_STACK_SIZE; size /= 2) {
        void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                           -1, 0);
        if (pages == MAP_FAILED) continue;
        // The lowest page stays unmapped for use, so that running off the
        // stack faults rather than writing into whatever lies below.
        mprotect(pages, static_cast<size_t>(sysconf(_SC_PAGESIZE)), PROT_NONE);
        *stack = pages;
        return size;
    }
    return 0;
}

}  // namespace

int run_on_compile_stack(void (*job)(void*), void* arg) {
    void* stack = nullptr;
    size_t size = map_stack(&stack);
    if (size == 0) return ENOMEM;
    StackJob stack_job{job, arg};
    pthread_attr_t attr;
    pthread_t thread;
    int error = pthread_attr_init(&attr);
    if (error == 0) {
        error = pthread_attr_setstack(&attr, stack, size);
        if (error == 0) error = pthread_create(&thread, &attr, run_thread, &stack_job);
        pthread_attr_destroy(&attr);
    }
    if (error == 0) pthread_join(thread, nullptr);
    munmap(stack, size);
    return error != 0 ? error : stack_job.error;
}
#endif
