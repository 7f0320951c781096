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

namespace {

void* run_thread(void* arg) {
    run_job(static_cast<StackJob*>(arg));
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
    if (error == 0) error = pthread_create(&thread, &attr, run_thread, &stack_job);
    pthread_attr_destroy(&attr);
    if (error != 0) return error;
    pthread_join(thread, nullptr);
    return stack_job.error;
}
#endif
