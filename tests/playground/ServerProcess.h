// `zorvse-cut serve --port 0` as a child process: started with its
// arguments, its address read from the line it prints, stopped with SIGTERM.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

class ServerProcess {
public:
    // Starts `binary serve --port 0 args...`; port() is 0 when it failed.
    ServerProcess(const std::string& binary, const std::vector<std::string>& args) {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<std::string> all = {binary, "serve", "--port", "0"};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (std::string& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(binary.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        // "zorvse-cut serve: listening on http://127.0.0.1:PORT/"
        FILE* in = fdopen(out[0], "r");
        char line[256] = {0};
        if (in && std::fgets(line, sizeof line, in)) {
            const std::string text = line;
            const size_t colon = text.rfind(':');
            if (colon != std::string::npos) port_ = std::atoi(text.c_str() + colon + 1);
        }
        if (in) std::fclose(in);
    }

    ~ServerProcess() { stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return port_; }

    // Stops the server; its exit status (-1 when it did not exit normally).
    int stop() {
        if (pid_ <= 0) return exitCode_;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exitCode_;
    }

    // True while the process runs.
    bool alive() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    int exitCode_ = -1;
};
