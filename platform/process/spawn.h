#pragma once
// Starting another program: argv as given (no shell, so blanks and quotes in
// a path mean nothing), the caller's environment and working folder, no
// descriptor of ours beyond standard input, output and error.
#include <string>
#include <sys/types.h>
#include <vector>

namespace nv {

// Starts argv[0] (a path, or a name searched in PATH when it holds no '/')
// detached: it is reparented at once, so it never stays a zombie of ours.
// Returns true once the program has been executed; false with err set to the
// errno of the failure (ENOENT, EACCES, ENOEXEC, ...) otherwise. pid, when
// given, receives the started program's process id.
bool SpawnDetached(const std::vector<std::string>& argv, int& err, pid_t* pid = nullptr);

// Starts argv[0] as a child the caller waits for (waitpid). Returns its pid,
// or -1 with err set when it could not be executed.
pid_t SpawnChild(const std::vector<std::string>& argv, int& err);

// Whether path names a regular file this user may execute.
bool IsExecutableFile(const std::string& path);

}  // namespace nv
