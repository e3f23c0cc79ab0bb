#include "platform/plat_process.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::atomic<PlatProcessStarter> g_starter{nullptr};
std::atomic<void*> g_starterUser{nullptr};

// The program runs in the background of a short-lived shell, which is waited for at once, so no process is left
// for this one to reap. The arguments reach the program as the shell's positional parameters, never as shell
// text. The shell's status is 127 when the program is not found.
bool startDetached(const char* const* argv)
{
    std::vector<const char*> args;
    args.push_back("/bin/sh");
    args.push_back("-c");
    args.push_back("command -v -- \"$0\" >/dev/null 2>&1 || exit 127; \"$0\" \"$@\" </dev/null >/dev/null 2>&1 & exit 0");
    for (const char* const* arg = argv; *arg != nullptr; ++arg) {
        args.push_back(*arg);
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(args.data()), environ) != 0) {
        return false;
    }
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0) {
        return true;  // the host reaps children itself; the shell did start
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool plat_process_start(const char* const* argv)
{
    if (argv == nullptr || argv[0] == nullptr || argv[0][0] == '\0') {
        return false;
    }
    PlatProcessStarter starter = g_starter.load();
    if (starter != nullptr) {
        return starter(argv, g_starterUser.load());
    }
    return startDetached(argv);
}

void plat_open_document(const char* path)
{
    if (path == nullptr || path[0] == '\0') {
        return;
    }
    const char* argv[] = {"xdg-open", path, nullptr};
    plat_process_start(argv);
}

void plat_process_set_starter(PlatProcessStarter starter, void* user)
{
    g_starterUser.store(user);
    g_starter.store(starter);
}

bool plat_user_name(char* out, size_t capacity)
{
    if (out == nullptr || capacity == 0) {
        return false;
    }
    out[0] = '\0';
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) != 0 || found == nullptr ||
        found->pw_name == nullptr) {
        return false;
    }
    size_t length = strnlen(found->pw_name, capacity - 1);
    memcpy(out, found->pw_name, length);
    out[length] = '\0';
    return true;
}

bool plat_user_is_admin()
{
    return geteuid() == 0;
}
