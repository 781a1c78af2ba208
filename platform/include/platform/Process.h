#pragma once
// Starting other programs: always an absolute path and an argument vector,
// never a shell, never a length limit.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>
#include <sys/types.h>

namespace plat {

struct ProcessHandle {
  pid_t pid = -1;
  bool finished = false;
  int exitCode = -1;  // exit status, or 128 + signal number
  bool valid() const { return pid > 0; }
};

// Starts program (an absolute path) with args (not counting argv[0], which
// is the program path) in workDir ("" = current folder). On failure returns
// an invalid handle and sets *error (when given) to a readable reason.
// A program that does not exist or cannot be executed is a failure, never
// a handle to a child that dies at once.
ProcessHandle StartProgram(const std::string& program, const std::vector<std::string>& args,
                           const std::string& workDir = "", std::string* error = nullptr);

// As StartProgram, with the child's standard error going to errFd (a file
// the caller opened), so that what it says when it fails can be shown.
ProcessHandle StartProgramErrorsTo(const std::string& program, const std::vector<std::string>& args,
                                   const std::string& workDir, int errFd, std::string* error = nullptr);

// Starts a program that runs on by itself: nobody waits for it, and its
// end is collected in the background so it leaves no zombie behind.
bool StartDetached(const std::string& program, const std::vector<std::string>& args, const std::string& workDir = "",
                   std::string* error = nullptr);

// Runs program (an absolute path) with args and waits for it, without
// pumping events: its standard input is /dev/null and its standard error
// is dropped. Gives its standard output (the first maxOutput bytes; the
// rest is read and dropped, so the program never blocks on a full pipe),
// or nullopt when it could not start or did not end with 0.
std::optional<std::string> RunAndCapture(const std::string& program, const std::vector<std::string>& args,
                                         size_t maxOutput = size_t(-1));

// A regular file (links followed) that this user may run.
bool IsExecutableFile(const std::string& path);

// Looks a bare program name up on PATH; "" when not found. Names holding
// "/" are returned as they are when they name an executable file.
std::string FindProgram(const std::string& name);

// true once the child has ended (then h.exitCode holds its status).
bool PollProgram(ProcessHandle& h);

// Gives up waiting for a child that may still run: its end is collected in
// the background, so it leaves no zombie. The handle becomes invalid.
void ReapInBackground(ProcessHandle& h);

// Waits for the child, pumping UI events (Ui().PumpEvents()) between polls
// when pumpEvents is set. Returns the exit code, -1 for an invalid handle.
int WaitForProgram(ProcessHandle& h, bool pumpEvents = true);

}  // namespace plat
