#include "compiler/compile_stack.h"

#ifdef __EMSCRIPTEN__
// WebAssembly here has no threads: the program's own stack is sized for the
// deepest nesting when it is linked.
int run_on_compile_stack(void (*job)(void*), void* arg) {
    job(arg);
    return 0;
}
#else
#include <pthread.h>

namespace {

struct StackJob {
    void (*job)(void*);
    void* arg;
};

void* run_job(void* arg) {
    auto* job = static_cast<StackJob*>(arg);
    job->job(job->arg);
    return nullptr;
}

}  // namespace

int run_on_compile_stack(void (*job)(void*), void* arg) {
    StackJob stack_job{job, arg};
    pthread_attr_t attr;
    pthread_t thread;
    int error = pthread_attr_init(&attr);
    if (error != 0) return error;
    error = pthread_attr_setstacksize(&attr, COMPILE_STACK_SIZE);
    if (error == 0) error = pthread_create(&thread, &attr, run_job, &stack_job);
    pthread_attr_destroy(&attr);
    if (error != 0) return error;
    pthread_join(thread, nullptr);
    return 0;
}
#endif
