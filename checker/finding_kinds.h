// The kinds of finding the checker tells: one entry each, with the stable
// code that moscheck's JSON, the playground and editors name it by, its
// severity, and the words the guide and the manual page list it with.
#pragma once

#include <cstdint>

// An error means mossel ends without a compiled scene, while a warning leaves the compile to
// finish with a result that may not be what was meant.
enum class Severity : uint8_t { warning, error };

// The values count up from 0 without gaps because each one is also the index of its row in
// FINDING_KINDS: unknown_key is row 0, viewer_refuses row 28. A kind put in, taken out or moved
// here needs the same change at the same position in the table, otherwise lookups give the wrong
// row.
enum class FindingKind : uint8_t {
    // The values behind the key are skipped with it, so a misspelled block key can hide further
    // findings until it is corrected and the text checked again.
    unknown_key,
    unclosed_key,
    setting_in_block,
    not_a_number,
    second_point,
    // For `1e3` the number read is 1, not 1000, since the language has no exponents.
    number_cut_short,
    not_a_value,
    // `(3, 4, 5)` counts as 3 here.
    list_for_number,
    // `(1, , 2)` is taken as 1, 0, 2: the empty place keeps its position, so the 2 stays third.
    missing_number,
    // In `(1, 2, 3, 4)` the first three numbers make the value, and the `4` and the `)` become
    // pieces of their own that can lead to further findings.
    long_list,
    flat_cube,
    colour_above_15,
    // Keeping the low four bits turns 17 into 1 and 16 into 0.
    background_above_15,
    empty_block,
    short_block,
    // This kind and the two after it go with an abnormal end, so a check tells at most one of
    // them.
    missing_separator,
    missing_open,
    missing_close,
    // The only error that goes with the stack overflow status instead of an abnormal end. Level
    // 10000 is still accepted, level 10001 is not.
    nesting_too_deep,
    repeated_setting,
    second_object,
    stray_piece,
    comment_like,
    nothing_to_draw,
    camera_along_y,
    camera_in_solid,
    // Four blocks inside each other still fit; the fifth is one too many.
    deep_materials,
    // 4096 bytes exactly still fit, 4097 do not.
    file_too_long,
    viewer_refuses,
};

// One row of the table; its strings are literals, so pointers to them stay valid for the whole
// run.
struct FindingKindInfo {
    // Repeats the row's own index, which is what lets the compile-time check notice rows out of
    // order.
    FindingKind kind;
    // Goes into the JSON without escaping, so it must hold no quote, backslash or control
    // character. Readers match on it, so it stays the same even if the enumerator is renamed.
    const char* code;
    Severity severity;
    const char* words;  // what is found, as the guide's list of codes says it
};

// In the order the guide lists them; the guide and the manual page list
// these very words (a test holds them to it).
inline constexpr FindingKindInfo FINDING_KINDS[] = {
    {FindingKind::unknown_key, "unknown-key", Severity::warning,
     "a key mossel does not know (misspelled, wrong case, a blank inside the quotes): skipped with the values after it"},
    {FindingKind::unclosed_key, "unclosed-key", Severity::warning,
     "a quote that is never closed: the rest of the file is taken as a key"},
    {FindingKind::setting_in_block, "setting-in-block", Severity::warning,
     "a settings key inside a block, where it has no effect"},
    {FindingKind::not_a_number, "not-a-number", Severity::warning, "a number without digits (`-`, `.`): it counts as 0"},
    {FindingKind::second_point, "second-point", Severity::warning, "a number with a second point (`1.2.3`): it ends there"},
    {FindingKind::number_cut_short, "number-cut-short", Severity::warning,
     "a number that runs into another character (`1e3`, `2x`): what follows is read on its own"},
    {FindingKind::not_a_value, "not-a-value", Severity::warning,
     "neither a number nor a list where a value is wanted: it counts as 0"},
    {FindingKind::list_for_number, "list-for-number", Severity::warning,
     "a list where one number is wanted: only its first number counts"},
    {FindingKind::missing_number, "missing-number", Severity::warning, "an empty place in a list (`(1, , 2)`): it counts as 0"},
    {FindingKind::long_list, "long-list", Severity::warning,
     "a fourth number in a list: it and the `)` are read on their own"},
    {FindingKind::flat_cube, "flat-cube", Severity::warning,
     "one number for the half-size of a `\"Cube\"`: a box flat in two axes"},
    {FindingKind::colour_above_15, "colour-above-15", Severity::warning, "a `\"Material\"` colour above 15"},
    {FindingKind::background_above_15, "background-above-15", Severity::warning,
     "a `\"Background\"` colour outside 0-15: only its low four bits count"},
    {FindingKind::empty_block, "empty-block", Severity::warning,
     "a block that holds no object: its `}` is passed over and the object looked for behind it"},
    {FindingKind::short_block, "short-block", Severity::warning,
     "a `\"Union\"` or `\"Intersection\"` with one object: its `}` is passed over and the second looked for behind it"},
    {FindingKind::missing_separator, "missing-separator", Severity::error,
     "a number in a list followed by neither `,` nor `)`: mossel ends abnormally"},
    {FindingKind::missing_open, "missing-open", Severity::error, "no `{` where a block must open: mossel ends abnormally"},
    {FindingKind::missing_close, "missing-close", Severity::error,
     "no `}` where a block must close (a brace missing, or more in the block than it holds): mossel ends abnormally"},
    {FindingKind::nesting_too_deep, "nesting-too-deep", Severity::error,
     "objects nested deeper than 10000 levels: mossel stops with `Stack Overflow!`"},
    {FindingKind::repeated_setting, "repeated-setting", Severity::warning, "a setting given twice"},
    {FindingKind::second_object, "second-object", Severity::warning, "a second object at the top level: never drawn"},
    {FindingKind::stray_piece, "stray-piece", Severity::warning,
     "a stray `}` or other piece at the top level after the object: passed over"},
    {FindingKind::comment_like, "comment-like", Severity::warning,
     "a `/` or `#` that starts what looks like a comment: the language has none"},
    {FindingKind::nothing_to_draw, "nothing-to-draw", Severity::warning,
     "no object where one is looked for: every pixel is red"},
    {FindingKind::camera_along_y, "camera-along-y", Severity::warning,
     "a camera direction along the y axis, or of length 0: every pixel takes the background colour"},
    {FindingKind::camera_in_solid, "camera-in-solid", Severity::warning,
     "the camera inside a solid: every pixel takes its colour"},
    {FindingKind::deep_materials, "deep-materials", Severity::warning,
     "`\"Material\"` blocks nested deeper than the four colours the viewer keeps"},
    {FindingKind::file_too_long, "file-too-long", Severity::warning,
     "a compiled file longer than the 4096 bytes the viewer reads"},
    {FindingKind::viewer_refuses, "viewer-refuses", Severity::warning,
     "a compiled program that needs more of the viewer's stacks than they hold"},
};

// Indexes without a range check, so `kind` must be one of the enumerators. The reference is to the
// constant table and never expires.
const FindingKindInfo& finding_kind_info(FindingKind kind);
