// The scene-language guide shows moscheck at work: each of its console
// blocks is a moscheck command and what it prints, run here from the top
// of the tree, so the guide cannot tell of findings that are no more; and
// the guide and the manual page list the codes of the checker's table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "checker/finding_kinds.h"
#include "checker/key_help.h"
#include "run_program.h"

namespace {

const std::string MOSCHECK = MOS_BIN_DIR "/moscheck";
const std::string PROMPT = "$ moscheck ";

struct Transcript {
    std::vector<std::string> args;
    std::string out;
};

// The ```console blocks of the guide that run moscheck.
std::vector<Transcript> transcripts_of(const std::string& path) {
    std::ifstream guide(path);
    std::vector<Transcript> found;
    bool in_block = false;
    for (std::string line; std::getline(guide, line);) {
        if (!in_block) {
            in_block = line == "```console";
            continue;
        }
        if (line == "```") {
            in_block = false;
        } else if (line.rfind(PROMPT, 0) == 0) {
            Transcript t;
            std::istringstream words(line.substr(PROMPT.size()));
            for (std::string word; words >> word;) t.args.push_back(word);
            found.push_back(t);
        } else if (!found.empty()) {
            found.back().out += line + "\n";
        }
    }
    return found;
}

ProgramRun run_at_top(const std::vector<std::string>& args) {
    OutputCapture capture;
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(MOS_SOURCE_DIR) != 0) _exit(127);
        capture_in_child(capture);
        exec_program(MOSCHECK, args);
    }
    return capture_finish(capture, pid);
}

}  // namespace

TEST(SceneLanguageGuide, ShowsWhatMoscheckPrints) {
    std::vector<Transcript> transcripts = transcripts_of(MOS_SOURCE_DIR "/docs/scene-language.md");
    ASSERT_GE(transcripts.size(), 3u);
    for (const Transcript& t : transcripts) {
        ProgramRun run = run_at_top(t.args);
        EXPECT_EQ(run.out, t.out) << "moscheck " << testing::PrintToString(t.args);
        EXPECT_EQ(run.err, "");
    }
}

namespace {

// The rows "| `code` | severity | words |" of the guide's table of codes.
std::vector<std::string> code_rows(const std::string& path) {
    std::ifstream guide(path);
    std::vector<std::string> rows;
    for (std::string line; std::getline(guide, line);)
        if (line.rfind("| `", 0) == 0 &&
            (line.find("` | warning | ") != std::string::npos || line.find("` | error | ") != std::string::npos))
            rows.push_back(line);
    return rows;
}

}  // namespace

TEST(SceneLanguageGuide, ListsEveryCodeOfTheTable) {
    std::vector<std::string> want;
    for (const FindingKindInfo& k : FINDING_KINDS)
        want.push_back(std::string("| `") + k.code + "` | " + (k.severity == Severity::error ? "error" : "warning") +
                       " | " + k.words + " |");
    EXPECT_EQ(code_rows(MOS_SOURCE_DIR "/docs/scene-language.md"), want);
    // The manual page names each.
    std::ifstream page(MOS_SOURCE_DIR "/docs/man/moscheck.1");
    std::string text((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
    for (const FindingKindInfo& k : FINDING_KINDS) {
        std::string code = k.code;
        // groff writes a hyphen as \-.
        for (size_t at = 0; (at = code.find('-', at)) != std::string::npos; at += 2) code.replace(at, 1, "\\-");
        EXPECT_NE(text.find(".B " + code + "\n"), std::string::npos) << k.code << " in moscheck.1";
    }
}

TEST(SceneLanguageGuide, ListsEveryKeyOfTheTable) {
    std::ifstream guide(MOS_SOURCE_DIR "/docs/scene-language.md");
    std::vector<std::string> rows;
    for (std::string line; std::getline(guide, line);)
        if (line.rfind("| `\"", 0) == 0) rows.push_back(line);
    std::vector<std::string> want;
    for (const KeyHelp& h : KEY_HELP) {
        std::string row = "|";
        for (std::string cell : {std::string("`\"") + scene_key_text(h.key) + "\"`", std::string(h.takes),
                                 std::string(h.start), std::string(h.meaning)})
            row += cell.empty() ? " |" : " " + cell + " |";
        want.push_back(row);
    }
    EXPECT_EQ(rows, want);
}
