/*
 * Runs a program as a child process and gathers its output, error text, exit status and peak
 * memory. Arguments and environment are prepared first, then the child sets up its limits and
 * streams and executes the program. Meanwhile one thread feeds its input and the calling thread
 * drains both outputs, so that full pipes cannot block the two processes on each other. The child
 * is reaped only after both outputs have ended.
 */
#include "support/process/RenderProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace HostTests {

namespace {

// Resets the caller's variable to -1, so closing the same descriptor again does nothing.
void closeIfOpen(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

std::string renderProgram()
{
    return NORIX_RENDER_PATH;
}

ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options)
{
    ProcessResult result;
    // Everything the child needs, made before the fork.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const std::string& mine : options.environment)
            replaced = replaced || text.compare(0, mine.find('=') + 1, mine, 0, mine.find('=') + 1) == 0;
        if (!replaced)
            environment.push_back(text);
    }
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());
    std::vector<char*> envp;
    // The pointers lead into the strings, so environment must not change from here until execve;
    // the same holds for argStore and argv.
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argStore)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    int error[2] = {-1, -1};
    // Close-on-exec keeps the spare pipe ends out of the program; the copies dup2 makes on 0, 1
    // and 2 lack the flag and stay open.
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
        return result;
    if (options.terminal) {
        if (::openpty(&error[0], &error[1], nullptr, nullptr, nullptr) != 0)
            return result;
        ::fcntl(error[0], F_SETFD, FD_CLOEXEC);
        ::fcntl(error[1], F_SETFD, FD_CLOEXEC);
    } else if (::pipe2(error, O_CLOEXEC) != 0) {
        return result;
    }

    // Another thread may hold the heap lock at the fork, so the child allocates nothing and only
    // makes system-level calls until execve.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // What this program ignores or holds back (a test runner may) is not the program's to inherit.
        sigset_t none;
        // A signal mask and ignored signals survive execve; a living FileSizeLimit, for example,
        // ignores SIGXFSZ.
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGXFSZ})
            ::signal(number, SIG_DFL);
        // _exit leaves without running the parent's exit handlers or flushing its copied stdio
        // buffers. 127 is the shell's code for a command that could not be run.
        if (!options.workingFolder.empty() && ::chdir(options.workingFolder.c_str()) != 0)
            ::_exit(127);
        if (options.umask >= 0)
            ::umask(static_cast<mode_t>(options.umask));
        // Setting the hard limit as well keeps an unprivileged program from raising it again.
        if (options.fileSizeLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.noCoreDump) {
            const rlimit none{0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
        }
        ::dup2(options.standardInput >= 0 ? options.standardInput : input[0], 0);
        ::dup2(options.standardOutput >= 0 ? options.standardOutput : output[1], 1);
        ::dup2(options.standardError >= 0 ? options.standardError : error[1], 2);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    // The parent must drop the child's ends: while it held a write end itself, reading would never
    // reach the end.
    closeIfOpen(input[0]);
    closeIfOpen(output[1]);
    closeIfOpen(error[1]);
    if (pid < 0) {
        closeIfOpen(input[1]);
        closeIfOpen(output[0]);
        closeIfOpen(error[0]);
        return result;
    }

    // Standard input from a thread of its own; a reader that goes away makes the write fail, not this program.
    std::thread feeder([&] {
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        // Blocked for this thread only, so a write to a closed pipe returns EPIPE.
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        // drive takes precedence over feed; with neither, the pipe closes at once and the program
        // sees empty input.
        if (options.drive)
            options.drive(input[1], pid);
        else if (options.feed)
            options.feed(input[1]);
        closeIfOpen(input[1]);
    });

    pollfd fds[2] = {{output[0], POLLIN, 0}, {error[0], POLLIN, 0}};
    char buffer[65536];
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // poll skips negative descriptors and reports no events for them. Testing for any
            // event also catches a hang-up without data, which the read below turns into the end.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0 && i == 0) {
                // Counted even when consume takes the data and result.out stays empty.
                result.outBytes += static_cast<uint64_t>(n);
                if (options.consume)
                    options.consume(buffer, static_cast<size_t>(n));
                else
                    result.out.append(buffer, static_cast<size_t>(n));
            } else if (n > 0) {
                result.err.append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // The end (a pseudo-terminal ends with an error once the program has closed its side).
                fds[i].fd = -1;
                --open;
            }
        }
    }
    closeIfOpen(output[0]);
    closeIfOpen(error[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    feeder.join();
    // A signal death is reported the shell's way: SIGKILL, number 9, gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.peakResidentKb = usage.ru_maxrss;
    return result;
}

} // namespace HostTests
