// The scene-language guide shows moscheck at work: each of its console
// blocks is a moscheck command and what it prints, run here from the top
// of the tree, so the guide cannot tell of findings that are no more.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
