// What the scene checker finds in a description, and where: one table of
// descriptions for each kind of finding, each with the findings it gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "checker/check_scene.h"
#include "compiler/console.h"
#include "compiler/driver.h"
#include "compiler/objects.h"

namespace fs = std::filesystem;

namespace {

// A description and what the checker says of it: each finding as
// "LINE:COLUMN: severity: " and a part of its message.
struct Case {
    std::string text;
    std::vector<std::string> findings;
};

// The tables write an object as shorthand: "Sphere" 1 0 (around the
// camera at the origin) or "Cube" 1 0 (flat). What the checker says of
// that is told in a table of its own, and passed over in the others.
const std::set<FindingKind> SHORTHAND = {FindingKind::camera_in_solid, FindingKind::flat_cube};

// The findings of `text` as "LINE:COLUMN: severity: message", but for
// those of the kinds `ignored`.
std::vector<std::string> findings_of(const std::string& text, const std::set<FindingKind>& ignored = SHORTHAND) {
    SceneCheck check = check_scene(text.data(), text.size());
    std::vector<std::string> found;
    for (const Diagnostic& d : check.diagnostics) {
        if (ignored.count(d.kind)) continue;
        std::string line = diagnostic_line("", check.lines, d);
        found.push_back(line.substr(1));  // without the empty file name's colon
    }
    return found;
}

// Each finding starts with the expected place and severity and holds the
// expected part of the message.
void expect_findings(const std::vector<Case>& cases, const std::set<FindingKind>& ignored = SHORTHAND) {
    for (const Case& c : cases) {
        std::vector<std::string> found = findings_of(c.text, ignored);
        ASSERT_EQ(found.size(), c.findings.size()) << c.text << "\n" << testing::PrintToString(found);
        for (size_t i = 0; i < found.size(); ++i) {
            const std::string& want = c.findings[i];
            size_t head = want.find(": ", want.find(": ") + 2) + 2;  // past "L:C: severity: "
            EXPECT_EQ(found[i].substr(0, head), want.substr(0, head)) << c.text;
            EXPECT_NE(found[i].find(want.substr(head)), std::string::npos) << c.text << "\n" << found[i];
        }
    }
}

const std::string NOTHING = "1:1: warning: nothing to draw";

}  // namespace

TEST(CheckScene, TheExamplesAreClean) {
    // Two of the guide's examples show what the checker warns of.
    const std::set<std::string> warned = {"nothing.scene", "above_15.scene"};
    size_t checked = 0;
    for (const char* folder : {"examples", "examples/guide"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(MOS_SOURCE_DIR) / folder)) {
            if (entry.path().extension() != ".scene" || warned.count(entry.path().filename().string())) continue;
            std::ifstream f(entry.path(), std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            EXPECT_EQ(findings_of(text, {}), std::vector<std::string>{}) << entry.path();
            ++checked;
        }
    }
    EXPECT_GE(checked, 14u);
    // A number where a list may stand, a list of one, a settings key before
    // the object and after it: all as meant.
    EXPECT_EQ(findings_of("\"Camera Direction\" 3 \"Sphere\" (1) 5 \"Background\" 15"), std::vector<std::string>{});
}

TEST(CheckScene, KeysItDoesNotKnow) {
    expect_findings({
        {"\"Backgrund\" 3", {"1:1: warning: unknown key \"Backgrund\": it is skipped with the values that follow it; "
                             "did you mean \"Background\"?",
                             NOTHING}},
        {"\"Sphear\" 1 (0, 0, 0)", {"1:1: warning: unknown key \"Sphear\": it is skipped with the values that follow "
                                  "it; did you mean \"Sphere\"?",
                                  NOTHING}},
        // Whole and case-sensitive: a blank or a capital makes another key.
        {"\"sphere\" 1 0 \"Sphere \" 1 0",
         {"1:1: warning: \"sphere\": it is skipped with the values that follow it; did you mean \"Sphere\"?", NOTHING,
          "1:14: warning: did you mean \"Sphere\"?"}},
        // Two letters swapped are one slip, as near as one letter changed.
        {"\"Unoin\" { \"Cueb\" 1 0 \"Spehre\" 1 0 } \"Mateiral\" 2",
         {"1:1: warning: did you mean \"Union\"?", NOTHING, "1:37: warning: did you mean \"Material\"?"}},
        // Nothing near: no suggestion. Bytes that cannot be shown are escaped.
        {"\"Light\\\x01\" 3 \"Sphere\" 1 0", {"1:1: warning: unknown key \"Light\\x5C\\x01\": it is skipped with the "
                                               "values that follow it"}},
        // Inside a block only the object pass reads it; at the top level both
        // passes do, and it is told once. What an unknown key's block holds
        // is never read as keys.
        {"\"Material\" 2 { \"Union\" { \"Sphere\" 1 0 \"Cub\" 1 0 \"Cube\" 1 0 } } \"Mterial\" { \"Sphear\" }",
         {"1:39: warning: did you mean \"Cube\"?", "1:64: warning: did you mean \"Material\"?"}},
        {"\"Sphere\" 1 0 \"Background 3", {"1:14: warning: this key has no closing '\"'"}},
        {"\"Union\" { \"Sphere\" 1 0 \"CGA Blink\" 1 \"Cube\" 1 0 }",
         {"1:24: warning: \"CGA Blink\" has no effect here: settings count only outside every block"}},
    });
}

TEST(CheckScene, ValuesOfTheWrongKind) {
    expect_findings({
        {"\"Sphere\" \"Cube\" 1 0",
         {"1:10: warning: expected a number or a list for the radius of \"Sphere\", found '\"': it counts as 0",
          "1:10: warning: for the centre of \"Sphere\", found '\"'",
          "1:10: warning: only the first object at the top level is compiled (the \"Sphere\" at 1:1): this \"Cube\""}},
        {"\"Camera Position\" { 1 } \"Sphere\" 1 0", {"1:19: warning: for the position of \"Camera Position\", found '{'"}},
        {"\"Material\" (1, 2) { \"Sphere\" (2, 3, 4) 0 }",
         {"1:12: warning: only the first number of the list counts for the colour of \"Material\"",
          "1:30: warning: only the first number of the list counts for the radius of \"Sphere\""}},
        {"\"Background\" (1, 2) \"CGA Blink\" (0, 1) \"Sphere\" 1 0",
         {"1:14: warning: for the colour of \"Background\"", "1:33: warning: for the value of \"CGA Blink\""}},
        {"\"Cube\" (1, 2, 3, 4) 0", {"1:17: warning: a list holds at most three numbers"}},
        {"\"Sphere\" 1.2.3 - \"Camera Position\" (., -, 2)",
         {"1:10: warning: 1.2.3 counts as 1.2: a number ends at its second point", "1:16: warning: '-' is not a number",
          "1:37: warning: '.' is not a number", "1:40: warning: '-' is not a number"}},
        {"\"Sphere\" 1e3 0",
         {"1:11: warning: the number 1 ends at 'e'", "1:11: warning: for the centre of \"Sphere\", found 'e'",
          "1:12: warning: a stray '3 0' after the object (which ends at 1:10)"}},
        {"\"Sphere\" 1 (1, , 2) \"Camera Target\" (1,)",
         {"1:16: warning: no number before ','", "1:40: warning: no number before ')'"}},
    });
}

TEST(CheckScene, ColoursAboveFifteen) {
    expect_findings({
        {"\"Material\" 20 { \"Sphere\" 1 0 }",
         {"1:12: warning: \"Material\" 20 gives colour 20, above 15: pixels show its low four bits (colour 4), and "
          "where it is the right-hand pixel of a cell, its high four bits (1) are ORed into the left-hand pixel's"}},
        {"\"Material\" -1 { \"Sphere\" 1 0 }", {"1:12: warning: gives colour 255, above 15"}},
        {"\"Material\" 15.9 { \"Sphere\" 1 0 } \"Background\" 15.5", {}},
        {"\"Background\" 16 \"Sphere\" 1 0", {"1:14: warning: background colour 16 is outside 0-15: only its low four "
                                              "bits count, giving colour 0"}},
        {"\"Background\" -1 \"Sphere\" 1 0", {"1:14: warning: giving colour 15"}},
    });
}

TEST(CheckScene, BlocksShortOfObjects) {
    expect_findings({
        {"\"Union\" { \"Sphere\" 1 0 }",
         {"1:1: warning: \"Union\" holds one object and takes two: its '}' at 1:24 is passed over",
          "1:25: error: expected '}' to close the block of \"Union\" at 1:1, found the end of the file; its own '}' "
          "was passed over"}},
        // The search behind the block takes the next object as the missing one.
        {"\"Intersection\" { \"Sphere\" 1 0 } \"Cube\" 1 0 }",
         {"1:1: warning: \"Intersection\" holds one object and takes two"}},
        {"\"Material\" 1 { \"Background\" 2 }",
         {"1:1: warning: the block of \"Material\" holds no object: its '}' at 1:31 is passed over",
          "1:16: warning: \"Background\" has no effect here", "1:32: error: found the end of the file"}},
        {"\"Modulus\" { } \"Sphere\" 1 0 }", {"1:1: warning: the block of \"Modulus\" holds no object"}},
    });
}

TEST(CheckScene, WhatIsNeverDrawn) {
    expect_findings({
        {"\"Sphere\" 1 0\n\"Cube\" 1 0\n\"Material\" 2 { \"Sphere\" 1 0 }",
         {"2:1: warning: only the first object at the top level is compiled (the \"Sphere\" at 1:1): this \"Cube\" is "
          "never drawn; put both in a \"Union\"",
          "3:1: warning: this \"Material\" is never drawn"}},
        {"", {NOTHING}},
        {" \r\n\"Camera Position\" 1", {NOTHING}},
        {"\"Group\" { \"Sphere\" 1 0 }", {"1:1: warning: unknown key \"Group\"", NOTHING}},
    });
}

TEST(CheckScene, SettingsGivenTwice) {
    expect_findings({
        {"\"Camera Position\" 1\n\"Camera Position\" 2 \"Sphere\" 1 0",
         {"2:1: warning: \"Camera Position\" is given again (first at 1:1): the last one counts"}},
        {"\"Camera Target\" 0 \"Sphere\" 1 0 \"Camera Direction\" 1",
         {"1:32: warning: the camera is aimed again (first by \"Camera Target\" at 1:1): the last \"Camera Direction\" "
          "or \"Camera Target\" counts"}},
        {"\"CGA Blink\" 1 \"CGA Blink\" 0 \"Sphere\" 1 0",
         {"1:15: warning: \"CGA Blink\" is given again (first at 1:1): blink is on when any of them is not 0, so it is "
          "on"}},
        {"\"Background\" 1 \"Sphere\" 1 0 \"Background\" 2 \"Background\" 2",
         {"1:29: warning: the colours of all of them are combined bit by bit, giving colour 3",
          "1:44: warning: giving colour 3"}},
        // Settings inside a block are not settings.
        {"\"Union\" { \"Background\" 1 \"Sphere\" 1 0 \"Cube\" 1 0 } \"Background\" 2",
         {"1:11: warning: \"Background\" has no effect here"}},
    });
}

TEST(CheckScene, WhereMosselEndsAbnormally) {
    expect_findings({
        {"\"Sphere\" 1 (0, 0 0)", {"1:18: error: expected ',' or ')' after a number in the list for the centre of "
                                   "\"Sphere\", found '0'"}},
        {"\"Camera Position\"\r\n(1 2)", {"2:4: error: for the position of \"Camera Position\", found '2'"}},
        {"\"Sphere\" 1 (0, 0", {"1:17: error: found the end of the file"}},
        {"\"Union\" \"Sphere\" 1 0", {"1:9: error: expected '{' to open the block of \"Union\", found '\"'"}},
        {"\"Material\" 2\n\n  \"Sphere\" 1 0", {"3:3: error: expected '{' to open the block of \"Material\""}},
        {"\"Modulus\" {\n\"Sphere\" 1 0\n\"Cube\" 1 0 }",
         {"3:1: error: expected '}' to close the block of \"Modulus\" at 1:1, found '\"'; \"Modulus\" holds exactly one "
          "object and nothing after"}},
        {"\"Union\" { \"Sphere\" 1 0 \"Cube\" 1 0 \"Foo\" 1 }", {"1:35: error: holds exactly two objects"}},
        {std::string("\"Modulus\" { \"Sphere\" 1 0 \0 }", 28), {"1:26: error: found byte 0x00"}},
        {"\"Modulus\" { \"Sphere\" 1 0 \xFF }", {"1:26: error: found byte 0xFF"}},
    });
}

TEST(CheckScene, NestingPastTheCompilersLimit) {
    std::string deep;
    for (int i = 0; i < MAX_NESTING_DEPTH; ++i) deep += "\"Modulus\"{";
    SceneCheck check = check_scene(deep.data(), deep.size());
    EXPECT_EQ(check.status, MOSSEL_STATUS_STACK_OVERFLOW);
    ASSERT_FALSE(check.diagnostics.empty());
    const Diagnostic& last = check.diagnostics.back();
    EXPECT_EQ(severity_of(last), Severity::error);
    EXPECT_EQ(last.at, deep.size() - 1);  // the brace that opens level 10001
    EXPECT_NE(last.message.find("deeper than 10000 levels"), std::string::npos) << last.message;
}

// Text of a union of `count` objects, each nested in the first side
// (`first`) or the second.
std::string unions(int count, bool first) {
    std::string s = "\"Sphere\" 1 0";
    for (int i = 1; i < count; ++i) s = first ? "\"Union\" { " + s + " \"Sphere\" 1 0 }" : "\"Union\" { \"Sphere\" 1 0 " + s + " }";
    return s;
}

TEST(CheckScene, WhatTheViewerRefuses) {
    std::string moduli = "\"Sphere\" 1 0";
    for (int i = 0; i < 5; ++i) moduli = "\"Modulus\" { " + moduli + " }";
    std::string materials = "\"Sphere\" 1 0";
    for (int i = 0; i < 5; ++i) materials = "\"Material\" " + std::to_string(i + 1) + " { " + materials + " }";
    expect_findings({
        // The sixth sphere waits on the value stack with five entries.
        {unions(6, false), {"1:116: warning: the viewer refuses the compiled file: OP_PUSH needs more than 5 entries "
                            "on the value stack (file byte 144); the first object of a \"Union\" or \"Intersection\" "
                            "waits"}},
        {unions(6, true), {}},
        {moduli, {"1:49: warning: more than 4 OP_MODULUS are open (file byte 34); \"Modulus\" blocks nest at most 4"}},
        // 26 + 20 + 185 * 22 + 2 = 4118 bytes, byte 4096 in the outermost union's
        // second sphere (file bytes 4094-4113), the text's last.
        {unions(186, true), {"1:" + std::to_string(unions(186, true).size() - 14 + 1) +
                             ": warning: the compiled file is 4118 bytes, and the viewer reads only the first 4096 and "
                             "refuses it; this \"Sphere\" is where it runs past them"}},
        // Five nested colours: the colour outside the outermost is lost, which
        // only matters to an object outside it.
        {materials, {}},
        {"\"Union\" { " + materials + " \"Cube\" 1 0 }",
         {"1:11: warning: \"Material\" blocks nest more than 4 deep inside this one, and the viewer keeps only that "
          "many earlier colours"}},
    });
}
