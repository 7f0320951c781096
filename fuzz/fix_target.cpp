// moscheck --fix on any scene text: the fixed text is the description with
// the fixes applied, each where a finding of the text as it then was put
// it, each a known key over a misspelled one, a ',' or the closing braces;
// nothing else changes. A description that compiled still compiles, and
// what is left is what a check of the fixed text finds.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "checker/check_scene.h"
#include "checker/fix_scene.h"
#include "compiler/compile_memory.h"
#include "compiler/driver.h"
#include "compiler/keys.h"
#include "fuzz/fuzz_check.h"

namespace {

bool known_key(const std::string& text) {
    for (const SceneKeyName& k : SCENE_KEYS)
        if (text == k.text) return true;
    return false;
}

// A fix the checker may make: the text between a key's quotes replaced by
// a known key, or an insertion of a ',' or of closing braces.
bool allowed(const std::string& text, const Fix& f) {
    if (f.at > f.end || f.end > text.size()) return false;
    if (f.at == f.end)
        return f.replacement == "," ||
               (!f.replacement.empty() && f.replacement.find_first_not_of("}\r\n") == std::string::npos);
    return known_key(f.replacement) && f.at > 0 && text[f.at - 1] == '"' && f.end < text.size() && text[f.end] == '"' &&
           text.substr(f.at, f.end - f.at).find('"') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string original(reinterpret_cast<const char*>(data), size);
    // How mossel ends on it, which is all of a check of it that is needed.
    std::vector<uint8_t> compiled;
    const int before = compile_in_memory(original.data(), original.size(), &compiled);
    if (before == MOSSEL_STATUS_OUT_OF_MEMORY) return 0;
    FixedScene fixed = fix_scene(original, 100);
    std::string text = original;
    for (const Fix& f : fixed.applied) {
        FUZZ_CHECK(allowed(text, f), "fix [%zu, %zu) \"%s\" in a text of %zu bytes", f.at, f.end, f.replacement.c_str(),
                   text.size());
        text.replace(f.at, f.end - f.at, f.replacement);
    }
    FUZZ_CHECK(text == fixed.text, "the fixes applied give another text than --fix wrote");
    if (before == MOSSEL_STATUS_COMPILED)
        FUZZ_CHECK(fixed.check.status == MOSSEL_STATUS_COMPILED, "compiled before the fixes, status %d after",
                   fixed.check.status);
    SceneCheck after = check_scene(fixed.text.data(), fixed.text.size(), 100);
    FUZZ_CHECK(after.status == fixed.check.status && after.diagnostics.size() == fixed.check.diagnostics.size(),
               "what is left is not what a check of the fixed text finds");
    return 0;
}
