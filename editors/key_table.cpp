// Prints the compiler's own key table, one key a line as "setting KEY" or
// "object KEY", for the tests that hold the editors' grammars to it: a key
// added to the compiler and missing from a grammar fails them.
#include <cstdio>

#include "compiler/keys.h"

int main() {
    for (const SceneKeyName& k : SCENE_KEYS)
        std::printf("%s %s\n", is_setting_key(k.key) ? "setting" : "object", k.text);
    return 0;
}
