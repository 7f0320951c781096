/*
 * Opens SDL2 at run time and fills a table of function pointers, one for each name in
 * MOS_SDL_FUNCTIONS, giving up at the first it cannot find.
 */
#include "platform/display/sdl_library.h"

#include <dlfcn.h>

namespace {

bool load(SdlLibrary* lib, std::string* error) {
    // RTLD_NOW makes an unresolved symbol fail here rather than in a later call.
    void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        *error = why ? why : "SDL2 is not installed";
        return false;
    }
#define MOS_SDL_LOOKUP(name)                                                     \
    lib->name = reinterpret_cast<decltype(lib->name)>(dlsym(handle, #name));    \
    if (!lib->name) {                                                            \
        *error = "SDL2 has no " #name;                                           \
        return false;                                                            \
    }
    MOS_SDL_FUNCTIONS(MOS_SDL_LOOKUP)
#undef MOS_SDL_LOOKUP
    return true;
}

} // namespace

const SdlLibrary* sdl_library(std::string* error) {
    static SdlLibrary lib;
    static std::string load_error;
    // Runs on the first call alone; a failure is kept as well, so later calls give the same words
    // without trying again.
    static const bool loaded = load(&lib, &load_error);
    if (!loaded) *error = load_error;
    return loaded ? &lib : nullptr;
}
