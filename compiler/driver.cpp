#include "compiler/driver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <pthread.h>

#include "compiler/input.h"
#include "compiler/output.h"
#include "compiler/settings.h"

namespace {

struct CompileJob {
    InputStream* in;
    OutputStream* out;
    bool out_of_memory;
};

}  // namespace

static void* compile_job(void* arg) {
    auto* job = static_cast<CompileJob*>(arg);
    try {
        compile_scene(*job->in, *job->out);
    } catch (const std::bad_alloc&) {
        job->out_of_memory = true;
    }
    return nullptr;
}

// Runs compile_scene on a thread of its own whose stack is sized for the
// deepest nesting allowed. Gives 0, or the errno of what ran out: memory,
// or the resources for the thread itself.
static int compile_on_big_stack(InputStream& in, OutputStream& out) {
    CompileJob job{&in, &out, false};
    pthread_attr_t attr;
    pthread_t thread;
    int error = pthread_attr_init(&attr);
    if (error != 0) return error;
    error = pthread_attr_setstacksize(&attr, COMPILE_STACK_SIZE);
    if (error == 0) error = pthread_create(&thread, &attr, compile_job, &job);
    pthread_attr_destroy(&attr);
    if (error != 0) return error;
    pthread_join(thread, nullptr);
    return job.out_of_memory ? ENOMEM : 0;
}

static int report(int error, int status) {
    std::printf("Error: %s", std::strerror(error));
    return status;
}

int run_mossel(int argc, char** argv) {
    if (argc != 3) {
        std::puts("Usage: MOSSEL <input FN> <output FN>");
        return STATUS_USAGE;
    }
    FILE* input = std::fopen(argv[1], "rb");
    if (!input) return report(errno, STATUS_INPUT);
    OutputStream out;
    out.file = std::fopen(argv[2], "wb");
    if (!out.file) return report(errno, STATUS_OUTPUT);

    InputStream in;
    int status = STATUS_COMPILED;
    int error = 0;
    try {
        error = stream_load(in, input);
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    }
    std::fclose(input);
    if (error != 0) {
        status = report(error, error == ENOMEM ? STATUS_OUT_OF_MEMORY : STATUS_INPUT);
    } else if (int shortage = compile_on_big_stack(in, out); shortage != 0) {
        status = report(shortage, STATUS_OUT_OF_MEMORY);
    }
    int write_error = output_close(out);
    if (status == STATUS_COMPILED && write_error != 0) status = report(write_error, STATUS_WRITE_FAILED);
    return status;
}
