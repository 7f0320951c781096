// The checker's findings as records: each of a kind with a stable code,
// the piece of text it is about, and the fix where there is one sure
// repair; the new checks of what makes a picture one colour or drops text
// in silence; and the JSON document made of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "checker/check_scene.h"
#include "checker/findings_json.h"
#include "checker/fix_scene.h"
#include "checker/source_excerpt.h"
#include "compiler/compile_memory.h"
#include "compiler/driver.h"
#include "platform/fpu.h"
#include "viewer/march.h"
#include "viewer/startup.h"

namespace {

// Without a limit the check keeps all its findings, so a test can count them exactly; a limit is
// passed where the cap itself is under test.
SceneCheck check_of(const std::string& text, size_t limit = ALL_FINDINGS) { return check_scene(text.data(), text.size(), limit); }

// The text with the fix applied.
std::string fixed(const std::string& text, const Fix& fix) {
    // The range is half open. A fix with at == end removes nothing and inserts, as the missing
    // comma does, and an end equal to the text's length leaves an empty tail, so a brace can be
    // added at the very end.
    return text.substr(0, fix.at) + fix.replacement + text.substr(fix.end);
}

// The bytes come back whatever the status is, so a caller that needs a successful compile has to
// ask for the status as well.
std::vector<uint8_t> compiled(const std::string& text, int* status = nullptr) {
    std::vector<uint8_t> out;
    int s = compile_in_memory(text.data(), text.size(), &out);
    if (status) *status = s;
    return out;
}

// The finding of kind `code` in a text, which must hold exactly one.
Diagnostic only_finding(const SceneCheck& check, const std::string& code, const std::string& text) {
    std::vector<Diagnostic> of_kind;
    for (const Diagnostic& d : check.diagnostics)
        if (finding_kind_info(d.kind).code == code) of_kind.push_back(d);
    // A function that returns a value cannot use ASSERT, so a wrong count is recorded and the test
    // goes on, with an empty record for none or the first of several. Findings of other kinds on
    // the same text are not counted.
    EXPECT_EQ(of_kind.size(), 1u) << code << " in " << text;
    return of_kind.empty() ? Diagnostic{} : of_kind.front();
}

}  // namespace

TEST(FindingKinds, EachHasOneStableCode) {
    std::set<std::string> codes;
    for (const FindingKindInfo& k : FINDING_KINDS) {
        // Lower-case words joined by hyphens.
        std::string code = k.code;
        // A hyphen may stand only between two words, so one at either end or two in a row fails,
        // as does a capital, a space or an underscore.
        EXPECT_TRUE(!code.empty() && code.front() != '-' && code.back() != '-' && code.find("--") == std::string::npos &&
                    code.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string::npos)
            << code;
        // insert() tells in its second member whether the code was new, so two kinds that share a
        // code fail here.
        EXPECT_TRUE(codes.insert(k.code).second) << k.code << " twice";
        EXPECT_GT(std::strlen(k.words), 10u) << k.code;
        // Addresses are compared, not contents: the lookup by kind has to return this very row of
        // the table, so a row whose kind leads to another row fails.
        EXPECT_EQ(&finding_kind_info(k.kind), &k);
    }
    // Errors are exactly where mossel fails.
    std::set<std::string> errors;
    for (const FindingKindInfo& k : FINDING_KINDS)
        if (k.severity == Severity::error) errors.insert(k.code);
    // The whole set is compared, so a kind that becomes an error, or stops being one, has to be
    // entered here too.
    EXPECT_EQ(errors, (std::set<std::string>{"missing-separator", "missing-open", "missing-close", "nesting-too-deep"}));
}

// What each finding is about: the piece its range covers, and the fix.
struct RangeCase {
    std::string text;
    std::string code;
    std::string piece;     // the text of its range
    std::string repaired;  // the text with its fix applied, "" for none
};

TEST(Findings, CoverThePieceTheyAreAbout) {
    // An empty piece is a finding at a point, such as the end of the text, where there is no
    // character to cover. A fix is the work of one finding: in (5 0 0) the first gap alone gets
    // its comma, giving (5, 0 0), and the second is left for a further check.
    const std::vector<RangeCase> cases = {
        {"\"Backgrund\" 3 \"Sphere\" 1 5", "unknown-key", "\"Backgrund\"", "\"Background\" 3 \"Sphere\" 1 5"},
        {"\"sphere\" 1 5", "unknown-key", "\"sphere\"", "\"Sphere\" 1 5"},
        // Two keys as near: no sure repair.
        {"\"Camera Direcget\" (0, 0, 1) \"Sphere\" 1 5", "unknown-key", "\"Camera Direcget\"", ""},
        {"\"Light\" 3 \"Sphere\" 1 5", "unknown-key", "\"Light\"", ""},
        {"\"Sphere\" 1 5 \"Background 3", "unclosed-key", "\"Background 3", ""},
        {"\"Union\" { \"Sphere\" 1 5 \"CGA Blink\" 1 \"Cube\" (1, 1, 1) 5 }", "setting-in-block", "\"CGA Blink\"", ""},
        {"\"Sphere\" 1 - ", "not-a-number", "-", ""},
        {"\"Sphere\" 1.2.3 5", "second-point", "1.2.3", ""},
        {"\"Sphere\" 1e3 5", "number-cut-short", "e", ""},
        {"\"Sphere\" 1 { }", "not-a-value", "{", ""},
        {"\"Material\" (1, 2) { \"Sphere\" 1 5 }", "list-for-number", "(1, 2)", ""},
        {"\"Sphere\" 1 (5, , 2)", "missing-number", ",", ""},
        {"\"Cube\" (1, 1, 1, 1) 5", "long-list", " 1)", ""},
        {"\"Cube\" 0.5 (0, 0, 5)", "flat-cube", "0.5", ""},
        {"\"Material\" 20 { \"Sphere\" 1 5 }", "colour-above-15", "20", ""},
        {"\"Background\" (16) \"Sphere\" 1 5", "background-above-15", "(16)", ""},
        {"\"Modulus\" { } \"Sphere\" 1 5 }", "empty-block", "\"Modulus\"", ""},
        {"\"Union\" { \"Sphere\" 1 5 } \"Cube\" (1, 1, 1) 5 }", "short-block", "\"Union\"", ""},
        // A number where the separator goes: the comma before it, while the
        // list has room.
        {"\"Sphere\" 1 (5 0 0)", "missing-separator", "0", "\"Sphere\" 1 (5, 0 0)"},
        {"\"Sphere\" 1 (5, 0 -1)", "missing-separator", "-", "\"Sphere\" 1 (5, 0, -1)"},
        {"\"Sphere\" 1 (5, 0, 0 0)", "missing-separator", "0", ""},
        {"\"Sphere\" 1 (5 x)", "missing-separator", "x", ""},
        {"\"Sphere\" 1 (5", "missing-separator", "", ""},
        {"\"Union\" \"Sphere\" 1 5", "missing-open", "\"", ""},
        // At the end of the text, the braces of every block that holds all
        // its objects; a block short of one is no brace's to close.
        {"\"Union\" {\n\"Sphere\" 1 5\n\"Cube\" (1, 1, 1) 5\n", "missing-close", "",
         "\"Union\" {\n\"Sphere\" 1 5\n\"Cube\" (1, 1, 1) 5\n}\n"},
        {"\"Modulus\" {\r\n\"Sphere\" 1 5\r\n", "missing-close", "", "\"Modulus\" {\r\n\"Sphere\" 1 5\r\n}\r\n"},
        {"\"Material\" 2 { \"Modulus\" { \"Sphere\" 0.2 5", "missing-close", "",
         "\"Material\" 2 { \"Modulus\" { \"Sphere\" 0.2 5}}"},
        {"\"Material\" 2 { \"Union\" { \"Modulus\" { \"Sphere\" 0.2 5", "missing-close", "",
         "\"Material\" 2 { \"Union\" { \"Modulus\" { \"Sphere\" 0.2 5}"},
        {"\"Union\" { \"Sphere\" 1 5", "missing-close", "", ""},
        {"\"Modulus\" { \"Sphere\" 1 5 \"Cube\" 1 5 }", "missing-close", "\"", ""},
        {"\"Background\" 1 \"Sphere\" 1 5 \"Background\" 2", "repeated-setting", "\"Background\"", ""},
        {"\"Sphere\" 1 5 \"Cube\" 1 5", "second-object", "\"Cube\"", ""},
        {"\"Sphere\" 1 5 }", "stray-piece", "}", ""},
        {"# a sphere\n\"Sphere\" 1 5", "comment-like", "# a sphere", ""},
        {"", "nothing-to-draw", "", ""},
        {"\"Camera Direction\" (0, 2, 0) \"Sphere\" 1 5", "camera-along-y", "\"Camera Direction\" (0, 2, 0)", ""},
        {"\"Camera Position\" (5, 0, 0) \"Sphere\" 1 5", "camera-in-solid", "\"Camera Position\" (5, 0, 0)", ""},
    };
    for (const RangeCase& c : cases) {
        SceneCheck check = check_of(c.text);
        // The text may raise findings of other kinds as well; this table judges the named one
        // alone.
        Diagnostic d = only_finding(check, c.code, c.text);
        // Stops the test before substr() is given a range that runs past the text.
        ASSERT_LE(d.end, c.text.size()) << c.text;
        EXPECT_EQ(c.text.substr(d.at, d.end - d.at), c.piece) << c.code << " in " << c.text;
        // No fix compares as the empty string, so a row with "" also fails when a fix is offered
        // where no sure repair exists.
        EXPECT_EQ(d.fix ? fixed(c.text, *d.fix) : "", c.repaired) << c.code << " in " << c.text;
    }
}

TEST(Findings, FixesGiveTheBytesOfTheHandFixedText) {
    // Each repaired text compiles to what the text fixed by hand does, with
    // the header as before when the fix is about the object.
    struct FixCase {
        std::string text;
        std::string by_hand;
    };
    const std::vector<FixCase> cases = {
        {"\"Camera Position\" (0, 0, 3)\n\"Backgrund\" 1\n\"Material\" 2 { \"Sphear\" 1 (0, 0, 0) }",
         "\"Camera Position\" (0, 0, 3)\n\"Background\" 1\n\"Material\" 2 { \"Sphere\" 1 (0, 0, 0) }"},
        {"\"Camera Positon\" (0, 0, 3)\n\"Sphere\" 1 (0 0, 0)", "\"Camera Position\" (0, 0, 3)\n\"Sphere\" 1 (0, 0, 0)"},
        {"\"Camera Position\" (0, 0, 3)\n\"Union\" {\n  \"Sphere\" 1 (0, 0, 0)\n  \"cube\" (1, 1, 1) (2, 0, 0)\n",
         "\"Camera Position\" (0, 0, 3)\n\"Union\" {\n  \"Sphere\" 1 (0, 0, 0)\n  \"Cube\" (1, 1, 1) (2, 0, 0)\n}\n"},
    };
    for (const FixCase& c : cases) {
        // One pass after another, each fix on the text the check was made of.
        std::string text = c.text;
        // Each text here needs two repairs, so the third check finds no fix and ends the loop. The
        // bound of ten ends it as well if fixes keep being offered, and the comparison with the
        // text fixed by hand then shows what went wrong.
        for (int pass = 0; pass < 10; ++pass) {
            SceneCheck check = check_of(text);
            const Diagnostic* with_fix = nullptr;
            // The last finding with a fix is taken, and just one in a pass: applying it moves the
            // characters after it, so offsets from the same check could no longer be relied on.
            // The pointer leads into this pass's check and is used before that check goes away.
            for (const Diagnostic& d : check.diagnostics)
                if (d.fix) with_fix = &d;
            if (!with_fix) break;
            text = fixed(text, *with_fix->fix);
        }
        EXPECT_EQ(text, c.by_hand);
        int status = -1;
        EXPECT_EQ(compiled(text, &status), compiled(c.by_hand));
        // Equal bytes alone would also hold for two texts that fail in the same way, so the status
        // has to show a finished compile.
        EXPECT_EQ(status, MOSSEL_STATUS_COMPILED);
    }
}

// The colour every pixel of a description's picture takes, drawn by the
// viewer at a spread of pixels.
std::set<int> colours_drawn(const std::string& text) {
    // The status is not looked at here, so the text has to be one that compiles.
    std::vector<uint8_t> file = compiled(text);
    struct Start {
        LoadedScene scene;
        CgaAdapter adapter;
        EvalState state;
    };
    // make_unique value-initialises the three together, so members with no initialiser or
    // constructor of their own start at zero.
    auto s = std::make_unique<Start>();
    load_scene_bytes(&s->scene, file.data(), file.size());
    fpu_init();
    // The scene has to be loaded before this call, which takes it along with the adapter and the
    // state. The camera it returns and the same state are then what each ray is marched with.
    Camera camera = start_picture(&s->scene, &s->adapter, &s->state);
    std::set<int> colours;
    // Five columns by three rows give 15 rays, at the middle and out towards the edges. The set
    // folds equal colours into one, so a picture of a single colour leaves one element.
    for (float x : {-1.6f, -0.3f, 0.0f, 0.7f, 1.58f})
        for (float y : {-1.0f, 0.1f, 0.98f})
            colours.insert(march_ray(&camera, x, y, s->scene.background_colour, &s->state));
    return colours;
}

// Holds the checker's claim against the viewer's own rays: the finding has to name the place and
// the colour, and the picture drawn from the same text has to be that colour at the sampled
// points.
TEST(Findings, WhatMakesEveryPixelOneColour) {
    struct CameraCase {
        std::string text;
        std::string finding;  // "LINE:COLUMN: message part"
        int colour;           // what the viewer draws at every pixel
    };
    // The distances in the messages can be worked out by hand: at (0, 0, 3) in a cube of half-size
    // 5 the nearest face gives 3 - 5 = -2, and at the centre of a sphere of radius 1 it is 0 - 1 =
    // -1. In the last case the direction lies along y too, but the solid decides the colour, so
    // that is the one finding expected. The ray returns 20 as it was written, while the message
    // adds that it shows as 20 - 16 = 4.
    const std::vector<CameraCase> cases = {
        {"\"Background\" 1\n\"Camera Direction\" (0, 1, 0)\n\"Sphere\" 1 (0, 0, -3)",
         "2:1: the camera direction lies along the y axis, or has no length: the picture has no sideways direction, "
         "every ray is NaN, and every pixel shows the background, colour 1 (blue)",
         1},
        {"\"Camera Direction\" (0, -0.5, 0) \"Sphere\" 1 (0, 0, -3)", "1:1: every pixel shows the background, colour 0", 0},
        {"\"Camera Direction\" 0 \"Sphere\" 1 (0, 0, -3)", "1:1: the camera direction lies along the y axis, or has no "
                                                           "length",
         0},
        {"\"Camera Position\" (1, 2, 3) \"Camera Target\" (1, 2, 3) \"Background\" 9 \"Sphere\" 1 (0, 0, -3)",
         "1:29: the camera looks from its position to \"Camera Target\" straight along the y axis, or the target is "
         "the position: ",
         9},
        {"\"Camera Position\" (0, 0, 3)\n\"Material\" 2 { \"Cube\" (5, 5, 5) (0, 0, 0) }",
         "1:1: the camera at (0, 0, 3) is inside a solid (the distance there is -2): every ray hits at once, and every "
         "pixel shows colour 2 (green)",
         2},
        // Nowhere put: the camera at the origin, inside the sphere around it.
        {"\"Camera Direction\" (0, 1, 0) \"Material\" 20 { \"Sphere\" 1 (0, 0, 0) }",
         "1:1: the camera at (0, 0, 0) is inside a solid (the distance there is -1): every ray hits at once, and every "
         "pixel shows colour 20, which shows as 4 (red)",
         20},
    };
    for (const CameraCase& c : cases) {
        SceneCheck check = check_of(c.text);
        std::vector<std::string> found;
        for (const Diagnostic& d : check.diagnostics) {
            // Other kinds are passed over, such as the one for a material colour above 15 that the
            // last text also calls for.
            if (d.kind != FindingKind::camera_along_y && d.kind != FindingKind::camera_in_solid) continue;
            TextPosition p = position_at(check.lines, d.at);
            found.push_back(std::to_string(p.line) + ":" + std::to_string(p.column) + ": " + d.message);
        }
        // An assertion, because found[0] is read below; it also fails when both camera findings
        // are given for one text.
        ASSERT_EQ(found.size(), 1u) << c.text << "\n" << testing::PrintToString(found);
        // The first colon followed by a space ends the place, so "2:1: the camera" gives "2:1: ".
        // The place has to match from the start, and its closing colon keeps column 1 from passing
        // for column 12; the rest may stand anywhere in the message.
        std::string place = c.finding.substr(0, c.finding.find(": ") + 2);
        EXPECT_EQ(found[0].substr(0, place.size()), place) << c.text;
        EXPECT_NE(found[0].find(c.finding.substr(place.size())), std::string::npos) << c.text << "\n" << found[0];
        EXPECT_EQ(colours_drawn(c.text), std::set<int>{c.colour}) << c.text;
    }
    // Looking along y from beside the solid, or along a slant near y: drawn as usual.
    for (const char* text : {"\"Camera Direction\" (0.001, 1, 0) \"Sphere\" 1 (0, 3, 0)",
                             "\"Camera Position\" (0, 0, 1) \"Sphere\" 1 (0, 0, -3)"}) {
        // Neither camera is in its solid: the first is 3 from the centre of a sphere of radius 1,
        // so 2 from its surface, and the second is 4 - 1 = 3 away. A slant of 0.001 is enough for
        // a sideways direction, so no finding may appear and at least two colours have to be
        // drawn.
        EXPECT_TRUE(check_of(text).diagnostics.empty()) << text;
        EXPECT_GT(colours_drawn(text).size(), 1u) << text;
    }
}

TEST(Findings, WhatIsDroppedInSilence) {
    struct SilentCase {
        std::string text;
        std::vector<std::string> findings;  // "LINE:COLUMN: message part"
    };
    // Places count from 1, and an object ends at its last character: in the second text the brace
    // that closes "Material" is at column 29 and the first stray one at 31. Stray pieces that
    // follow one another are told as one finding, so '} }' and '2 x' each take a single entry.
    const std::vector<SilentCase> cases = {
        {"\"Sphere\" 1 5\n}", {"2:1: a stray '}' after the object (which ends at 1:12): it closes nothing and is "
                               "passed over"}},
        {"\"Material\" 2 { \"Sphere\" 1 5 } } }\n\"Background\" 1 2 x",
         {"1:31: a stray '} }' after the object (which ends at 1:29)",
          "2:16: a stray '2 x' after the object (which ends at 1:29): it is the value of no key and is passed over"}},
        // The values of keys, before the object or after it, are no stray pieces.
        {"\"Background\" 1 \"Sphere\" 1 5 \"Camera Position\" (0, 0, 1) \"Foo\" 1 2 3", {"1:57: unknown key \"Foo\""}},
        {"// a sphere\n\"Sphere\" 1 5 } # on the right\n/* why */",
         {"1:1: '//' starts what looks like a comment, but the scene language has none: the rest of the line is read "
          "as scene text, piece by piece",
          "2:14: a stray '}' after the object", "2:16: '#' starts what looks like a comment",
          "3:1: '/*' starts what looks like a comment"}},
        // Inside a block, read by the object pass alone; in an unknown key's
        // block, never read.
        {"\"Union\" { \"Sphere\" 1 5 / \"Cube\" (1, 1, 1) 5 } \"Foo\" { # }",
         {"1:24: '/' starts what looks like a comment", "1:47: unknown key \"Foo\""}},
        {"\"Cube\" 1 (0, 0, -3)", {"1:8: a single number gives \"Cube\" the half-size (1, 0, 0), a box flat in two "
                                  "axes that hardly shows: write (1, 1, 1) for a cube"}},
        {"\"Cube\" (0.5) (0, 0, -3) \"Cube\" (0.5, 0.5) 5", {"1:8: half-size (0.5, 0, 0)", "1:25: this \"Cube\" is never drawn"}},
    };
    for (const SilentCase& c : cases) {
        SceneCheck check = check_of(c.text);
        // The number has to be exact, so a finding too many fails like one too few. It is an
        // assertion because the loop below reads both lists by the same index, which also fixes
        // the order of the findings.
        ASSERT_EQ(check.diagnostics.size(), c.findings.size()) << c.text;
        for (size_t i = 0; i < c.findings.size(); ++i) {
            const Diagnostic& d = check.diagnostics[i];
            TextPosition p = position_at(check.lines, d.at);
            std::string found = std::to_string(p.line) + ":" + std::to_string(p.column) + ": " + d.message;
            const std::string& want = c.findings[i];
            // Split as in the camera test: the place is matched exactly, the message in part.
            std::string place = want.substr(0, want.find(": ") + 2);
            EXPECT_EQ(found.substr(0, place.size()), place) << c.text << "\n" << found;
            EXPECT_NE(found.find(want.substr(place.size())), std::string::npos) << c.text << "\n" << found;
        }
    }
}

TEST(Findings, AtMostTheLimitAndTheError) {
    // A finding for each of 1000 unknown keys, and an error at the end.
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "\"K" + std::to_string(i) + "\" 1\n";
    // The union is never closed, so the error stands at the end of the text, behind all the
    // warnings, where a plain cut after the first findings would lose it.
    text += "\"Union\" { \"Sphere\" 1 5";
    SceneCheck all = check_of(text);
    ASSERT_EQ(all.diagnostics.size(), 1001u);
    SceneCheck first = check_of(text, 20);
    // The limit counts the 20 findings from the front, and the error comes on top of them.
    ASSERT_EQ(first.diagnostics.size(), 21u);
    // What is left out is 1001 - 21 = 980; the error is told, so it is not among them.
    EXPECT_EQ(first.more, 980u);
    // The findings kept are the first ones of the full check, in the same order, not a selection
    // from it.
    for (size_t i = 0; i < 20; ++i) EXPECT_EQ(first.diagnostics[i].at, all.diagnostics[i].at);
    EXPECT_EQ(severity_of(first.diagnostics.back()), Severity::error);
    EXPECT_EQ(first.diagnostics.back().at, text.size());
}

TEST(FindingsJson, OneDocumentOfFiles) {
    // The second line starts at offset 14, so the '0' at offset 28 is in column 28 - 14 + 1 = 15:
    // the tab before it counts as one column here, unlike in an excerpt. The comma goes in at 27,
    // right after the 5 and before the tab. Ends are exclusive, and the key's fix covers 1 to 10
    // inside a finding of 0 to 11, so the quotes stay.
    std::string text = "\"Backgrund\" 1\n\"Sphere\" 1 (5\t0)";
    SceneCheck check = check_of(text);
    // The file name holds quotes of its own, so it has to be escaped like the messages, and a file
    // that could not be read takes its place in the same list with an error instead of findings.
    std::string document = json_document({json_file_findings("a \"b\".scene", check), json_file_error("c", "Is a directory")});
    EXPECT_EQ(document,
              "{\"files\": [{\"file\": \"a \\\"b\\\".scene\", \"findings\": ["
              "{\"line\": 1, \"column\": 1, \"end_line\": 1, \"end_column\": 12, \"offset\": 0, \"end_offset\": 11, "
              "\"severity\": \"warning\", \"code\": \"unknown-key\", \"message\": \"unknown key \\\"Backgrund\\\": it is "
              "skipped with the values that follow it; did you mean \\\"Background\\\"?\", \"fix\": {\"offset\": 1, "
              "\"end_offset\": 10, \"replacement\": \"Background\"}}, "
              "{\"line\": 2, \"column\": 15, \"end_line\": 2, \"end_column\": 16, \"offset\": 28, \"end_offset\": 29, "
              "\"severity\": \"error\", \"code\": \"missing-separator\", \"message\": \"expected ',' or ')' after a "
              "number in the list for the centre of \\\"Sphere\\\", found '0'\", \"fix\": {\"offset\": 27, "
              "\"end_offset\": 27, \"replacement\": \",\"}}]}, "
              "{\"file\": \"c\", \"error\": \"Is a directory\"}]}\n");
    // With a limit of 0 the error is still listed, and the one warning is what "more" counts.
    SceneCheck capped = check_of(text, 0);
    EXPECT_NE(json_file_findings("x", capped).find("\"more\": 1"), std::string::npos);
}

TEST(FindingsJson, StringsOfAnyBytes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "\"plain\""},
        {"tab\there\nline \x01 \x7F", "\"tab\\there\\nline \\u0001 \\u007f\""},
        {"\\ \"", "\"\\\\ \\\"\""},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x99\x82", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x99\x82\""},
        // Cut short, overlong, a surrogate, past U+10FFFF, a lone continuation.
        {"\xC3", "\"\\ufffd\""},
        {"\xC0\xAF", "\"\\ufffd\\ufffd\""},
        {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
        {"\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
        {"\x80x", "\"\\ufffdx\""},
        {std::string("nul\0", 4), "\"nul\\u0000\""},
    };
    for (const auto& [text, json] : cases) EXPECT_EQ(json_string(text), json) << text;
}

TEST(SourceExcerpt, TheCaretStandsUnderTheCharacterMeant) {
    struct ExcerptCase {
        std::string text;
        std::string code;
        std::string excerpt;
    };
    // Wide enough on both sides of the second object that its line has to be cut at the front and
    // at the back.
    const std::string padding(300, ' ');
    // Tabs run to the next multiple of 8: in the third text the first 16 columns are followed by
    // two tabs, so the caret is at 32 and the comma, inserted before the tabs, at 16. A byte shown
    // as <c3> takes four columns, so three of them and a space put the caret at 13. The long line
    // keeps 160 columns, 60 before the finding, and the leading dots move the caret to 63.
    const std::vector<ExcerptCase> cases = {
        {"\t\"Sphear\" 1 5\r\n", "unknown-key",
         "    1 |         \"Sphear\" 1 5\n"
         "      |         ^~~~~~~~\n"
         "      |          Sphere\n"},
        {"\"Sphere\" 1 5\n\x01\xC3\xA9 \"Cube\" (1, 1, 1) 5", "second-object",
         "    2 | <01><c3><a9> \"Cube\" (1, 1, 1) 5\n"
         "      |              ^~~~~~\n"},
        {"\"Sphere\" 1 (0, 0\t\t0)", "missing-separator",
         "    1 | \"Sphere\" 1 (0, 0" + std::string(16, ' ') + "0)\n"
         "      | " + std::string(32, ' ') + "^\n"
         "      |                 ,\n"},
        {"\"Material\" 2 {\n\"Sphere\" 1 5\n", "missing-close",
         "    3 |\n"
         "      | ^\n"
         "      | }\n"},
        {"\"Material\" 2 {\r\n\"Sphere\" 1 5\r\n", "missing-close",
         "    3 |\n"
         "      | ^\n"
         "      | }\n"},
        {"\"Sphere\" 1 5" + padding + "\"Cube\" 1 5" + padding, "second-object",
         "    1 | ..." + std::string(60, ' ') + "\"Cube\" 1 5" + std::string(90, ' ') + "...\n"
         "      | " + std::string(63, ' ') + "^~~~~~\n"},
    };
    for (const ExcerptCase& c : cases) {
        SceneCheck check = check_of(c.text);
        // The excerpt is drawn from this one finding, so others on the same text, such as the flat
        // cube in the last case, add no lines to it.
        Diagnostic d = only_finding(check, c.code, c.text);
        EXPECT_EQ(source_excerpt(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), check.lines, d),
                  c.excerpt)
            << c.text;
    }
}

TEST(FixScene, OnlyTheFixedRangesChange) {
    const std::vector<std::string> texts = {
        // A fix that brings a hidden key to light: two passes.
        "\"Camera Position\" (0, 0, 3) \"Mterial\" 2 { \"Sphear\" 1 (0, 0, 0) }",
        "\"Union\" {\n \"Sphere\" 1 (0 0 -3)\n \"Cube\" (1 1 1) (2, 0, -3)\n",
        // The key fixed, the union would hold three: left as it was.
        "\"Union\" { \"Sphere\" 1 (0, 0, -3) \"Sphear\" 1 0 \"Cube\" (1, 1, 1) (0, 2, -3) }",
    };
    const std::vector<std::string> fixed_texts = {
        "\"Camera Position\" (0, 0, 3) \"Material\" 2 { \"Sphere\" 1 (0, 0, 0) }",
        "\"Union\" {\n \"Sphere\" 1 (0, 0, -3)\n \"Cube\" (1, 1, 1) (2, 0, -3)\n}\n",
        texts[2],
    };
    // Past the limit of findings told, a fix is made all the same.
    FixedScene past_limit = fix_scene("\"Light\" 1 \"Light\" 2 \"Backgrund\" 1 \"Sphear\" 1 (0, 0, -3)", 1);
    // Four keys are unknown and one finding may be told. The two with a sure repair come third and
    // fourth, so both are made although neither would have been told at first.
    EXPECT_EQ(past_limit.text, "\"Light\" 1 \"Light\" 2 \"Background\" 1 \"Sphere\" 1 (0, 0, -3)");
    // The two "Light" keys have no sure repair and remain: one is told, the other counted.
    EXPECT_EQ(past_limit.check.more, 1u);
    for (size_t i = 0; i < texts.size(); ++i) {
        FixedScene result = fix_scene(texts[i]);
        EXPECT_EQ(result.text, fixed_texts[i]);
        // The list of applied fixes has to be enough by itself: replayed on the text as it was
        // given, it yields the same result, even where a repair was found only in a later pass.
        EXPECT_EQ(apply_fixes(texts[i], result.applied), result.text);
        EXPECT_EQ(result.check.status, MOSSEL_STATUS_COMPILED) << result.text;
        // A fix for an unknown key may still be on offer afterwards, because one that would spoil
        // the compile is withheld, as in the third text; a fix of another kind left over fails.
        EXPECT_TRUE(std::none_of(result.check.diagnostics.begin(), result.check.diagnostics.end(),
                                 [](const Diagnostic& d) { return d.fix && d.kind != FindingKind::unknown_key; }));
    }
}
