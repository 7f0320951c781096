// mos_scene_language FILE: writes scene-language.json, the keys of the
// scene language as data, for the playground's build and other tools:
//   {"keys": [{"key", "kind": "setting"|"object", "takes", "start", "meaning"}, ...]}
// in the order and the words of the guide's table of keys (checker/key_help.h).
#include <cstdio>
#include <iterator>
#include <string>

#include "checker/findings_json.h"
#include "checker/key_help.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: mos_scene_language FILE\n", stderr);
        return 1;
    }
    std::string json = "{\"keys\": [";
    for (size_t i = 0; i < std::size(KEY_HELP); ++i) {
        const KeyHelp& h = KEY_HELP[i];
        json += std::string(i ? ",\n  " : "\n  ") + "{\"key\": " + json_string(scene_key_text(h.key)) + ", \"kind\": \"" +
                (is_setting_key(h.key) ? "setting" : "object") + "\", \"takes\": " + json_string(h.takes) +
                ", \"start\": " + json_string(h.start) + ", \"meaning\": " + json_string(h.meaning) + "}";
    }
    json += "\n]}\n";
    FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    bool written = std::fwrite(json.data(), 1, json.size(), out) == json.size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}
