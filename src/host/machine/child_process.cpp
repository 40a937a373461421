/*
 * Runs a second copy of the program as a child process and reads its standard output through a
 * pipe. The launcher starts the child and hands its process id and the pipe's read end to a
 * SpawnedProgram, which owns both. Wait gathers output and answers true while the child runs; the
 * end of the output leads to Reap, which collects the exit code, so ExitCode means something only
 * after Wait has answered false.
 */
#include "host/machine/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace host {

namespace {

class SpawnedProgram final : public pc::HostProgram {
 public:
  SpawnedProgram(pid_t pid, int output) : pid_(pid), output_(output) {}
  ~SpawnedProgram() override {
    if (output_ >= 0) ::close(output_);
    if (pid_ > 0) {
      // A run abandoned while its child still runs (the machine stopped) takes it along.
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  SpawnedProgram(const SpawnedProgram&) = delete;
  SpawnedProgram& operator=(const SpawnedProgram&) = delete;

  bool Wait(pc::TimeNs hostNs, std::string& output) override {
    if (output_ < 0) return Reap();
    pollfd watch{output_, POLLIN, 0};
    const timespec timeout{static_cast<time_t>(hostNs / pc::kNsPerSecond),
                           static_cast<long>(hostNs % pc::kNsPerSecond)};
    // Time running out and an interrupted wait both count as still running.
    if (::ppoll(&watch, 1, &timeout, nullptr) <= 0) return true;
    char buffer[4096];
    const ssize_t got = ::read(output_, buffer, sizeof buffer);
    if (got > 0) {
      output.append(buffer, static_cast<std::size_t>(got));
      return true;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    ::close(output_);
    // A read of 0 bytes means that no process holds the write end any more. The -1 keeps the
    // destructor from closing the descriptor a second time.
    output_ = -1;
    return Reap();
  }

  std::uint8_t ExitCode() const override { return exitCode_; }

 private:
  // The pipe is closed: the child has ended, or is about to.
  bool Reap() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // The system may reuse the id once the child is collected, so the destructor must not signal
    // it.
    pid_ = -1;
    exitCode_ = WIFEXITED(status) ? static_cast<std::uint8_t>(WEXITSTATUS(status)) : 255;
    return false;
  }

  pid_t pid_;
  int output_;
  std::uint8_t exitCode_ = 0;
};

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

}  // namespace

pc::HostProgramLauncher ProgramLauncher(std::filesystem::path executable) {
  return [executable = std::move(executable)](
             const std::filesystem::path& hostFile,
             const pc::ChildHandoff& handoff) -> std::unique_ptr<pc::HostProgram> {
    if (!SameFile(hostFile, executable)) return nullptr;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The copy on standard output survives the exec, while O_CLOEXEC closes the pipe's own
    // descriptors in the child.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    std::string program = executable.string();
    std::string option = kDosChildOption;
    std::string encoded = handoff.Encode();
    std::vector<char*> argv{program.data(), option.data(), encoded.data(), nullptr};
    pid_t pid = -1;
    const int failed =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent's write end has to be closed as well, or the read end would never report the end
    // of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (failed != 0) {
      ::close(pipeEnds[0]);
      return nullptr;
    }
    return std::make_unique<SpawnedProgram>(pid, pipeEnds[0]);
  };
}

}  // namespace host
