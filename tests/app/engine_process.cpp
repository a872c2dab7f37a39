// Test helper: the engine as a child process, driven through pipes.
#include "app/engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>

namespace {

constexpr size_t READ_CHUNK = 65536;

int remaining_ms(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Appends what is readable; closes the descriptor at end of output.
void drain(int& fd, std::string& into) {
  char chunk[READ_CHUNK];
  const ssize_t n = read(fd, chunk, sizeof chunk);
  if (n > 0)
    into.append(chunk, static_cast<size_t>(n));
  else
    close_fd(fd);
}

}  // namespace

EngineProcess::EngineProcess(const std::vector<std::string>& args) {
  // A write to an engine that has already exited must fail, not end the test run.
  std::signal(SIGPIPE, SIG_IGN);
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return;
  // The argument list is made before the fork: the child of a process with other threads
  // may not allocate, since another thread may have held the allocator's lock at the fork
  // (under AddressSanitizer such a child hung before it could start the engine).
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(HALCYRA_BINARY));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
      close(fd);
    execv(HALCYRA_BINARY, argv.data());
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  in_fd = in_pipe[1];
  out_fd = out_pipe[0];
  err_fd = err_pipe[0];
}

EngineProcess::~EngineProcess() {
  close_fd(in_fd);
  close_fd(out_fd);
  close_fd(err_fd);
  if (pid > 0) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
}

bool EngineProcess::write(const std::string& text) {
  size_t done = 0;
  while (in_fd >= 0 && done < text.size()) {
    const ssize_t n = ::write(in_fd, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return done == text.size();
}

bool EngineProcess::read_line(std::string& line, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const size_t end = out_buffer.find('\n');
    if (end != std::string::npos) {
      line = out_buffer.substr(0, end);
      out_buffer.erase(0, end + 1);
      return true;
    }
    if (out_fd < 0) return false;
    pollfd p{out_fd, POLLIN, 0};
    if (poll(&p, 1, remaining_ms(deadline)) <= 0) return false;
    drain(out_fd, out_buffer);
  }
}

EngineResult EngineProcess::finish(const std::string& input, int timeout_ms) {
  EngineResult result;
  result.out = out_buffer;
  out_buffer.clear();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Input and output travel at the same time: a long reply fills the output pipe while the
  // engine is still reading, so neither side may wait for the other to finish.
  size_t written = 0;
  if (in_fd >= 0) fcntl(in_fd, F_SETFL, fcntl(in_fd, F_GETFL) | O_NONBLOCK);
  while ((out_fd >= 0 || err_fd >= 0) && remaining_ms(deadline) > 0) {
    if (in_fd >= 0 && written == input.size()) close_fd(in_fd);
    pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {in_fd, POLLOUT, 0}};
    if (poll(fds, 3, remaining_ms(deadline)) < 0) break;
    if (fds[0].revents) drain(out_fd, result.out);
    if (fds[1].revents) drain(err_fd, result.err);
    if (fds[2].revents & POLLOUT) {
      const ssize_t n = ::write(in_fd, input.data() + written, input.size() - written);
      if (n > 0)
        written += static_cast<size_t>(n);
      else if (errno != EAGAIN && errno != EINTR)
        close_fd(in_fd);
    } else if (fds[2].revents) {
      close_fd(in_fd);  // the engine closed its input: nothing more can be sent
    }
  }
  close_fd(in_fd);
  int status = 0;
  if (out_fd < 0 && err_fd < 0 && pid > 0 && waitpid(pid, &status, 0) == pid) {
    pid = -1;
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  }
  return result;
}

EngineResult run_engine(const std::string& input, const std::vector<std::string>& args,
                        int timeout_ms) {
  EngineProcess engine(args);
  return engine.finish(input, timeout_ms);
}

std::string run_shell(const std::string& command, int& status) {
  std::string text;
  status = -1;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return text;
  char chunk[READ_CHUNK];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, n);
  const int raw = pclose(pipe);
  if (WIFEXITED(raw)) status = WEXITSTATUS(raw);
  return text;
}
