/*
 * Runs a compile into a memory stream and turns the exceptions that end it into a status. Whatever
 * was written is copied to the caller's vector after the stream is closed, on an early end too.
 */
#include "compiler/compile_memory.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "compiler/console.h"
#include "compiler/driver.h"
#include "compiler/input.h"
#include "compiler/output.h"
#include "compiler/compile_scene.h"

int compile_in_memory(const void* text, size_t size, std::vector<uint8_t>* out, ReadTrace* trace,
                      CompileReport* report) {
    out->clear();
    char* buffer = nullptr;
    size_t length = 0;
    OutputStream stream;
    stream.file = open_memstream(&buffer, &length);
    if (!stream.file) return MOSSEL_STATUS_OUT_OF_MEMORY;
    int status = MOSSEL_STATUS_COMPILED;
    // Declared outside the try so that the handler can still ask where reading stopped.
    InputStream in;
    try {
        in = stream_from_text(text, size);
        in.trace = trace;
        compile_scene(in, stream);
    } catch (const CompileEnded& end) {
        status = end.status;
        if (report) {
            report->stopped_at = offset_of_read(in);
            report->message.assign(end.message.text, end.message.size);
            report->console_line = end.console_line;
        }
    } catch (const std::bad_alloc&) {
        status = MOSSEL_STATUS_OUT_OF_MEMORY;
    }
    // The buffer and its length are settled once the stream is flushed or closed, so this precedes
    // the copy.
    if (output_close(stream) != 0 && status == MOSSEL_STATUS_COMPILED) status = MOSSEL_STATUS_OUT_OF_MEMORY;
    if (buffer) {
        try {
            out->assign(buffer, buffer + length);
        } catch (const std::bad_alloc&) {
            status = MOSSEL_STATUS_OUT_OF_MEMORY;
        }
    }
    std::free(buffer);
    return status;
}
