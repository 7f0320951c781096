// What the viewer makes of the compiled file: the file it would refuse
// (too long, or needing more of its stacks than they hold), told at the
// object of the description whose bytes are at fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "checker/check_scene.h"
#include "compiler/keys.h"

// One object of the description and the bytes of the compiled file it gave.
struct ObjectSpan {
    SceneKey key;
    size_t at;         // its key's opening quote
    size_t key_end;    // just past its closing quote
    size_t out_begin;  // file offsets of its bytes
    size_t out_end;
    size_t text_end;   // where the input stands after it (the end of the text while it is open)
    int depth;
};

// Warnings for a compiled file that the viewer refuses, each at the key of
// its object. `spans` are the objects in the order they were compiled.
std::vector<Diagnostic> check_viewer_limits(const std::vector<uint8_t>& compiled, const std::vector<ObjectSpan>& spans);
