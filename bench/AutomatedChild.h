#pragma once

#include <string>
#include <sys/types.h>
#include <unistd.h>

// The real program started headless under automation, its standard input and
// output on pipes: one JSON command line in, one answer line out.
struct AutomatedChild {
    pid_t pid = -1;
    int in = -1;
    int out = -1;

    bool start(const std::string& program, const std::string& home)
    {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[1]);
            close(fromChild[0]);
            execl(program.c_str(), program.c_str(), "--headless", "--automation", "--home", home.c_str(), nullptr);
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        in = toChild[1];
        out = fromChild[0];
        return pid > 0;
    }

    // The answer line, or nothing when the program is gone.
    std::string send(const std::string& command) const
    {
        std::string line = command + "\n";
        if (write(in, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return {};
        std::string answer;
        char c;
        while (read(out, &c, 1) == 1 && c != '\n')
            answer += c;
        return answer;
    }
};
