// The checker's verdict is mossel's: over every scene description the tests
// and the fuzzers start from, it gives an error exactly when mossel ends
// abnormally (status 255) or runs out of nesting (status 1), and that error
// stands at the character where the compile stopped; and the compile it
// hands back is the compile without it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "checker/check_scene.h"
#include "compiler/compile_memory.h"
#include "compiler/console.h"
#include "compiler/objects.h"
#include "run_program.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const std::string MOSSEL = MOS_BIN_DIR "/mossel";

struct Scene {
    std::string name;
    std::string text;
};

// Every file under the folders that hold scene descriptions, the fuzzers'
// compiled-file seeds among them (any bytes are a description to mossel).
std::vector<Scene> corpus() {
    std::vector<Scene> scenes;
    for (const char* folder : {"examples", "fuzz/seeds"})
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(MOS_SOURCE_DIR) / folder))
            if (entry.is_regular_file() && entry.path().filename() != "CMakeLists.txt")
                scenes.push_back({entry.path().string(), read_file(entry.path())});
    std::string deep;
    for (int i = 0; i < MAX_NESTING_DEPTH; ++i) deep += "\"Material\" 1 {";
    scenes.push_back({"one level past the nesting limit", deep});
    scenes.push_back({"at the nesting limit", deep.substr(14) + "\"Sphere\" 1 0" + std::string(MAX_NESTING_DEPTH - 1, '}')});
    const char* edges[] = {
        "\"Sphere\" 1 (0, 0", "\"Camera Position\" (1 2)", "\"Union\" { \"Sphere\" 1 0", "\"Union\" { }",
        "\"Modulus\" \"Sphere\" 1 0", "\"Sphere\" 1 0 }", "\"Material\" 3 (1, 2, 3, 4) { \"Sphere\" 1 0 }",
        "\"Union\" { \"Sphere\" 1 0 } } } \"Cube\" 1 0 }", "\"Key", "\"Sphere\" (", "(", "{ \"Sphere\" 1 0 }",
    };
    for (const char* text : edges) scenes.push_back({text, text});
    return scenes;
}

// mossel's exit status on `text`, run as a user runs it.
int mossel_status(const std::string& text) {
    ScratchFolder scratch("moscheck_agree");
    const std::string in_name = scratch / "in.scene", out_name = scratch / "out.mos";
    std::ofstream(in_name, std::ios::binary) << text;
    pid_t pid = fork();
    if (pid == 0) {
        setsid();  // the console line goes to standard error, not to our terminal
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        exec_program(MOSSEL, {in_name, out_name});
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TEST(CheckerAgreesWithMossel, OnEveryDescriptionOfTheTests) {
    std::vector<Scene> scenes = corpus();
    ASSERT_GT(scenes.size(), 30u);
    for (const Scene& s : scenes) {
        SCOPED_TRACE(s.name);
        int status = mossel_status(s.text);
        std::vector<uint8_t> compiled;
        CompileReport report;
        EXPECT_EQ(compile_in_memory(s.text.data(), s.text.size(), &compiled, nullptr, &report), status);

        // The check's own compile, handed back for a caller that draws as
        // well, is the compile: the same bytes, the same words, the same place.
        std::vector<uint8_t> checked_bytes;
        CompileReport checked_report;
        SceneCheck check = check_scene(s.text.data(), s.text.size(), ALL_FINDINGS, &checked_bytes, &checked_report);
        EXPECT_EQ(check.status, status);
        EXPECT_EQ(checked_bytes, compiled);
        EXPECT_EQ(checked_report.message, report.message);
        EXPECT_EQ(checked_report.console_line, report.console_line);
        EXPECT_EQ(checked_report.stopped_at, report.stopped_at);
        std::vector<size_t> errors;
        for (const Diagnostic& d : check.diagnostics)
            if (severity_of(d) == Severity::error) errors.push_back(d.at);
        if (status == MOSSEL_STATUS_ABNORMAL_END || status == MOSSEL_STATUS_STACK_OVERFLOW) {
            EXPECT_EQ(errors, std::vector<size_t>{report.stopped_at});
        } else {
            EXPECT_EQ(errors, std::vector<size_t>{});
        }
    }
}
