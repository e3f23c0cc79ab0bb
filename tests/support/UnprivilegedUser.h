// Work that needs a user who is not root (root may write anywhere): a child process runs it as such a user.
#pragma once

#include <cerrno>
#include <grp.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

// Runs work in a child process as a user who is not root (this process's user, or "nobody" when this process is
// root, which may write anywhere) and returns what it wrote into its pipe; empty when the child failed.
template <typename Work>
std::string runAsUnprivilegedUser(Work work)
{
    int ends[2];
    if (pipe(ends) != 0)
        return std::string();
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        constexpr uid_t kNobody = 65534;
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                               setresuid(kNobody, kNobody, kNobody) != 0))
            _exit(2);
        const std::string text = work();
        const bool written = write(ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        _exit(written ? 0 : 3);
    }
    close(ends[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof(buffer))) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(ends[0]);
    int status = -1;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::string();
    return text;
}

} // namespace TestSupport
