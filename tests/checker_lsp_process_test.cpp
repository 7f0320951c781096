// moscheck --lsp as an editor starts it: frames through pipes, written a
// byte at a time, bad frames (one whose length lies long) among them; a
// frame that promises hundreds of megabytes leaves its memory bounded; and
// the exit status after exit.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lsp_messages.h"
#include "run_program.h"

using nlohmann::json;

namespace {

const std::string MOSCHECK = MOS_BIN_DIR "/moscheck";

// The server in a child, its standard input and output on pipes.
class Server {
public:
    Server() {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[0]), close(in[1]), close(out[0]), close(out[1]);
            exec_program(MOSCHECK, {"--lsp"});
        }
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
        signal(SIGPIPE, SIG_IGN);
    }
    ~Server() {
        if (to_ >= 0) close(to_);
        if (from_ >= 0) close(from_);
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Writes the bytes `piece` at a time.
    bool write_bytes(const std::string& bytes, size_t piece = SIZE_MAX) {
        for (size_t at = 0; at < bytes.size();) {
            ssize_t n = write(to_, bytes.data() + at, std::min(piece, bytes.size() - at));
            if (n <= 0) return false;
            at += static_cast<size_t>(n);
        }
        return true;
    }

    static std::string frame(const json& message) {
        std::string body = message.dump();
        return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    // The next message the server sends.
    json next() {
        std::string header;
        char c;
        while (header.size() < 4 || header.compare(header.size() - 4, 4, "\r\n\r\n") != 0) {
            if (read(from_, &c, 1) != 1) return json();
            header += c;
        }
        size_t length = std::stoul(header.substr(header.find(':') + 1));
        std::string body(length, '\0');
        for (size_t at = 0; at < length;) {
            ssize_t n = read(from_, body.data() + at, length - at);
            if (n <= 0) return json();
            at += static_cast<size_t>(n);
        }
        return json::parse(body);
    }

    void close_input() {
        close(to_);
        to_ = -1;
    }

    int status() {
        int wstatus = 0;
        waitpid(pid_, &wstatus, 0);
        waited_ = true;
        return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }

    // The most memory the server has held, in kB.
    long peak_kb() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
        return -1;
    }

private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    bool waited_ = false;
};

}  // namespace

TEST(LanguageServerProcess, FramesAByteAtATime) {
    Server server;
    std::string session = Server::frame(request(1, "initialize", {{"capabilities", json::object()}})) +
                          Server::frame(notification("initialized")) +
                          Server::frame(notification("textDocument/didOpen",
                                                     {{"textDocument", {{"uri", "file:///a.scene"}, {"version", 1},
                                                                        {"text", "\"Sphear\" 1 (0, 0, -3)"}}}})) +
                          "Content-Length: 9\r\n\r\n{not json" +
                          // A length that lies long: the next header ends it.
                          "Content-Length: 900\r\n\r\n{\"jsonrpc\": \"2.0\", \"id\": 9" +
                          Server::frame(request(2, "textDocument/definition", {{"textDocument", {{"uri", "file:///a.scene"}}}})) +
                          Server::frame(request(3, "shutdown")) + Server::frame(notification("exit"));
    ASSERT_TRUE(server.write_bytes(session, 1));
    EXPECT_EQ(server.next()["id"], 1);
    json published = server.next();
    EXPECT_EQ(published["method"], "textDocument/publishDiagnostics");
    EXPECT_EQ(published["params"]["diagnostics"][0]["code"], "unknown-key");
    EXPECT_EQ(server.next()["error"]["code"], -32700);
    EXPECT_EQ(server.next()["error"]["code"], -32700);
    EXPECT_EQ(server.next()["error"]["code"], -32601);
    EXPECT_EQ(server.next()["result"], nullptr);
    EXPECT_EQ(server.status(), 0);
}

TEST(LanguageServerProcess, AnEndlessFrameLeavesMemoryBounded) {
    Server server;
    ASSERT_TRUE(server.write_bytes(Server::frame(request(1, "initialize", json::object()))));
    EXPECT_EQ(server.next()["id"], 1);
    // 300 MB promised and sent: refused at its header, passed over as it comes.
    const size_t promised = 300ul << 20;
    ASSERT_TRUE(server.write_bytes("Content-Length: " + std::to_string(promised) + "\r\n\r\n"));
    json refused = server.next();
    EXPECT_EQ(refused["error"]["code"], -32600);
    EXPECT_EQ(refused["id"], nullptr);
    std::string chunk(1 << 20, ' ');
    for (size_t sent = 0; sent < promised; sent += chunk.size()) ASSERT_TRUE(server.write_bytes(chunk));
    // A length that lies long within the limit: only what comes is held.
    ASSERT_TRUE(server.write_bytes("Content-Length: 100000000\r\n\r\n{\"jsonrpc\": \"2.0\""));
    long peak = server.peak_kb();
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 64 * 1024) << "kB";
    // The input ends without exit: status 1.
    server.close_input();
    EXPECT_EQ(server.status(), 1);
}

TEST(LanguageServerProcess, ExitWithoutShutdownAndFilesNamed) {
    Server server;
    ASSERT_TRUE(server.write_bytes(Server::frame(notification("exit"))));
    EXPECT_EQ(server.status(), 1);
    ProgramRun run = run_program(MOSCHECK, {"--lsp", "a.scene"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("moscheck: --lsp reads no file named", 0), 0u) << run.err;
}
