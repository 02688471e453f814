/*
 * Runs a program as a child process with its stdin, stdout and stderr on pipes. The constructor
 * starts it; the caller may then talk to it in steps through the write and read calls, and Finish
 * sends the remaining input, collects the output and reaps the child. A descriptor of -1 means
 * closed and a pid_ of -1 means reaped, and the destructor goes by these to clean up what is left.
 */
#include "testing/subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace kd::testing {
namespace {

// Both ends close on exec. Marked after the pipe is made (pipe2 is not
// everywhere): subprocesses are started from one thread at a time, so no
// other child can inherit them in between.
void MakePipe(int fds[2]) {
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  for (int i = 0; i < 2; ++i) {
    // Without this, a later child would inherit the write end of this child's stdin and keep it
    // from seeing end of file.
    if (fcntl(fds[i], F_SETFD, FD_CLOEXEC) != 0) {
      close(fds[0]);
      close(fds[1]);
      throw std::runtime_error("fcntl failed");
    }
  }
}

// Setting -1 makes a second close harmless, even if the system has since reused the number.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

std::vector<std::string> BuildEnv(const ProcessOptions& options) {
  std::map<std::string, std::string> vars;
  if (!options.clear_env) {
    for (char** e = environ; *e != nullptr; ++e) {
      const char* eq = std::strchr(*e, '=');
      if (eq == nullptr) continue;
      vars[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
    }
  }
  // Applied after the inherited variables, so a value replaces the inherited one and an entry
  // without a value removes it.
  for (const auto& [key, value] : options.env) {
    if (value) {
      vars[key] = *value;
    } else {
      vars.erase(key);
    }
  }
  std::vector<std::string> out;
  for (const auto& [key, value] : vars) out.push_back(key + "=" + value);
  return out;
}

}  // namespace

Subprocess::Subprocess(const std::string& path, const ProcessOptions& options) {
  // A test that closes the child's stdin must not die when the child then
  // writes nothing more or exits early.
  signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  MakePipe(in);
  MakePipe(out);
  MakePipe(err);
  std::vector<std::string> args{path};
  args.insert(args.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env = BuildEnv(options);
  // These point into the strings of `args` and `env`, which must not change before execve. All
  // allocation is done before the fork.
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // The copies made by dup2 do not close on exec, while the original pipe ends do.
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // An ignored signal stays ignored across execve, so the default is restored for the child.
    signal(SIGPIPE, SIG_DFL);
    execve(path.c_str(), argv.data(), envp.data());
    // Reached only if execve fails. _exit skips the exit handlers and buffered output copied from
    // the parent.
    _exit(127);
  }
  // If the parent kept the child's write ends, its own reads would never reach end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
}

Subprocess::~Subprocess() {
  CloseFd(in_);
  CloseFd(out_);
  CloseFd(err_);
  if (pid_ > 0) {
    int status = 0;
    // 0 means still running: the child is killed and then reaped, so no zombie stays behind.
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
}

bool Subprocess::Write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(in_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void Subprocess::CloseStdin() {
  CloseFd(in_);
}
void Subprocess::CloseStdout() {
  CloseFd(out_);
}

// Returns fewer than n bytes only at end of file or on an error.
std::string Subprocess::ReadStdout(size_t n) {
  std::string got;
  while (got.size() < n) {
    char buf[65536];
    size_t want = std::min(sizeof buf, n - got.size());
    ssize_t r = read(out_, buf, want);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got.append(buf, static_cast<size_t>(r));
  }
  return got;
}

// Reads byte by byte so that nothing after the newline is taken from a later read. The newline is
// kept.
std::string Subprocess::ReadStdoutLine() {
  std::string got;
  char c;
  for (;;) {
    ssize_t r = read(out_, &c, 1);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got.push_back(c);
    if (c == '\n') break;
  }
  return got;
}

ProcessResult Subprocess::Finish() {
  return Finish("");
}

ProcessResult Subprocess::Finish(const std::string& input) {
  ProcessResult result;
  size_t written = 0;
  if (input.empty()) {
    CloseFd(in_);
  } else {
    // A blocking write of more than the pipe holds would stop the loop from draining the outputs.
    fcntl(in_, F_SETFL, fcntl(in_, F_GETFL) | O_NONBLOCK);
  }
  // Feed stdin and drain both outputs together, so a child that fills one
  // pipe while we wait on another cannot stall.
  while (in_ >= 0 || out_ >= 0 || err_ >= 0) {
    pollfd fds[3];
    nfds_t count = 0;
    if (in_ >= 0) fds[count++] = {in_, POLLOUT, 0};
    if (out_ >= 0) fds[count++] = {out_, POLLIN, 0};
    if (err_ >= 0) fds[count++] = {err_, POLLIN, 0};
    if (poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in_) {
        ssize_t w = write(in_, input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        // A child that exits without reading all of its input breaks the
        // pipe: that is a result to report, not an error of the test.
        if (written == input.size() || (w < 0 && errno != EINTR && errno != EAGAIN)) {
          CloseFd(in_);
        }
        continue;
      }
      // A reference to the member, so CloseFd sets it to -1 and the loop can end.
      int& fd = fds[i].fd == out_ ? out_ : err_;
      std::string& into = fds[i].fd == out_ ? result.out : result.err;
      char buf[65536];
      ssize_t r = read(fd, buf, sizeof buf);
      if (r > 0) {
        into.append(buf, static_cast<size_t>(r));
      } else if (r == 0 || errno != EINTR) {
        CloseFd(fd);
      }
    }
  }
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // Keeps the destructor from signalling a process that has since been given the same ID.
  pid_ = -1;
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

ProcessResult RunProcess(const std::string& path, const std::string& input,
                         const ProcessOptions& options) {
  Subprocess child(path, options);
  return child.Finish(input);
}

}  // namespace kd::testing
