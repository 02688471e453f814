// Runs a built program as its users meet it: piped standard input, output
// and error, a chosen environment, and its exit status or terminating signal.
//
// Two forms: `RunProcess` feeds all of stdin at once, closes it and collects
// everything; `Subprocess` keeps the pipes open so a test can write, read and
// close them step by step.
#ifndef KD_TESTING_SUBPROCESS_H_
#define KD_TESTING_SUBPROCESS_H_

#include <sys/types.h>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kd::testing {

struct ProcessOptions {
  std::vector<std::string> args;  // arguments after the program path
  // Variables set (or, with std::nullopt, removed) on top of this process's
  // environment.
  std::map<std::string, std::optional<std::string>> env;
  bool clear_env = false;  // start from an empty environment instead
};

struct ProcessResult {
  std::string out;
  std::string err;
  int exit_code = -1;  // -1 when the process was killed by a signal
  int signal = 0;      // the terminating signal, 0 when it exited
};

// Runs `path` to completion with `input` on its standard input.
ProcessResult RunProcess(const std::string& path, const std::string& input,
                         const ProcessOptions& options = {});

class Subprocess {
 public:
  Subprocess(const std::string& path, const ProcessOptions& options = {});
  ~Subprocess();
  Subprocess(const Subprocess&) = delete;
  Subprocess& operator=(const Subprocess&) = delete;

  // Writes all of `bytes` to the child's stdin; false once the pipe is broken.
  bool Write(const std::string& bytes);
  void CloseStdin();
  // Reads exactly `n` bytes of stdout; fewer only when stdout ends first.
  std::string ReadStdout(size_t n);
  // Reads stdout up to and including the next line feed (or its end).
  std::string ReadStdoutLine();
  void CloseStdout();
  // Closes stdin, drains stdout and stderr, and waits for the exit.
  ProcessResult Finish();
  // Writes `input` to stdin while draining stdout and stderr, then closes
  // stdin and waits for the exit.
  ProcessResult Finish(const std::string& input);
  // The child's process ID while it runs.
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
};

}  // namespace kd::testing

#endif  // KD_TESTING_SUBPROCESS_H_
