// The SDL2 routines the window display calls, looked up the first time a
// window is asked for. A run in the terminal or to a file then never loads
// SDL2 and the fifty libraries under it, and stays small in memory.
#pragma once

#include <SDL.h>
#include <string>

#define MOS_SDL_FUNCTIONS(X)                                                                      \
    X(SDL_Init) X(SDL_Quit) X(SDL_GetError) X(SDL_SetHint) X(SDL_CreateWindow) X(SDL_DestroyWindow) \
    X(SDL_CreateRenderer) X(SDL_DestroyRenderer) X(SDL_RenderSetLogicalSize) X(SDL_CreateTexture)  \
    X(SDL_DestroyTexture) X(SDL_LockTexture) X(SDL_UnlockTexture) X(SDL_SetRenderDrawColor)        \
    X(SDL_RenderClear) X(SDL_RenderCopy) X(SDL_RenderPresent) X(SDL_PollEvent)                     \
    X(SDL_WaitEventTimeout) X(SDL_SetWindowTitle) X(SDL_ShowWindow)

struct SdlLibrary {
#define MOS_SDL_POINTER(name) decltype(&::name) name;
    MOS_SDL_FUNCTIONS(MOS_SDL_POINTER)
#undef MOS_SDL_POINTER
};

// The loaded library, or null with the loader's words in *error.
const SdlLibrary* sdl_library(std::string* error);
