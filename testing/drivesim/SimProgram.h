// The kivo-drivesim program started by a test: its standard output comes
// back through a pipe (the pty's path on the first line, then what the
// program prints).
#pragma once

#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace kivo::sim {

// Starts `exe` with `args`; *out reads its standard output (null when the
// pipe could not be made). The process id, or -1 when it did not start.
inline pid_t SpawnSimProgram(const std::string& exe, std::vector<std::string> args, FILE** out) {
    *out = nullptr;
    args.insert(args.begin(), exe);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    pid_t pid = -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&fa, pipeFds[0]);
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(pipeFds[1]);
    *out = fdopen(pipeFds[0], "r");
    return pid;
}

}  // namespace kivo::sim
