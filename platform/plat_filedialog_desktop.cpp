// The desktop's file dialogs: the file-chooser portal over the session bus (libdbus), else zenity or kdialog, else a
// message box saying that none is there.
#include "platform/plat_filedialog.h"
#include "platform/plat_fileuri.h"
#include "platform/plat_msgbox.h"
#include "platform/plat_window.h"
#include "platform/plat_x11.h"

#include <dbus/dbus.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Shows a file or folder dialog in another process and hands the chosen paths back in a
// PlatFileDialogAnswer. The presenter first puts the request to the portal over a private bus
// connection, then to a command-line tool, and shows a message box when neither takes it. Each
// attempt reports whether it took the request, not whether the user chose something, so a cancel
// never opens a second dialog. One ModalPump spans the attempts, and the wait loops step it about
// every 50 ms or sooner. The connection, pipe and child process belong to a single request; the
// token counter is the mutable state that requests share.
extern char** environ;

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
// How long the portal may take to take the request (not to answer it: the user takes as long as they like).
constexpr int kCallTimeoutMs = 10000;

// Counts portal requests in this process. It is atomic so that requests made on different threads
// get different tokens, and with them different request paths to listen on.
std::atomic<unsigned> g_token{0};

// ---- Windows of ours while a dialog of another process is open ----

// Our windows keep painting (and take no input) while the dialog is open.
class ModalPump {
public:
    // Begin and end are paired by the object's life, so every return path of a dialog leaves the
    // modal state again.
    ModalPump() { plat_window_begin_modal(); }
    ~ModalPump() { plat_window_end_modal(); }
    // Must be called repeatedly from any loop that waits for the other process; the windows are
    // painted only through these calls. The flush comes last so that it covers what the two calls
    // before it produced.
    void step()
    {
        plat_window_dispatch();
        plat_window_pump();
        plat_x11_flush();
    }
};

// ---- The portal ----

// One entry {key: variant of signature} of an a{sv} being written: open while the object lives.
class OptionEntry {
public:
    // Opens the dict entry, writes the key and opens the variant, in the order D-Bus lays them
    // out. The caller must then append exactly one value of the given signature to variant. The
    // iterator passed as dict is kept by reference and must outlive the object, and no other entry
    // may be opened on it meanwhile.
    OptionEntry(DBusMessageIter& dict, const char* key, const char* signature) : dict_(dict)
    {
        dbus_message_iter_open_container(&dict_, DBUS_TYPE_DICT_ENTRY, nullptr, &entry_);
        dbus_message_iter_append_basic(&entry_, DBUS_TYPE_STRING, &key);
        dbus_message_iter_open_container(&entry_, DBUS_TYPE_VARIANT, signature, &variant);
    }
    // Containers close from the inside out: the variant before the entry that holds it.
    ~OptionEntry()
    {
        dbus_message_iter_close_container(&entry_, &variant);
        dbus_message_iter_close_container(&dict_, &entry_);
    }
    // A copy would close the same containers a second time.
    OptionEntry(const OptionEntry&) = delete;
    OptionEntry& operator=(const OptionEntry&) = delete;

    DBusMessageIter variant; // where the value goes

private:
    DBusMessageIter& dict_;
    DBusMessageIter entry_;
};

// Writes an option whose value is a basic type. As libdbus expects, value is the address of the
// value, so for a string it is the address of the char pointer, not the pointer itself.
void appendVariant(DBusMessageIter& dict, const char* key, int type, const char* signature, const void* value)
{
    OptionEntry option(dict, key, signature);
    dbus_message_iter_append_basic(&option.variant, type, value);
}

// One filter as the portal takes it: (name, [(0, glob), ...]).
void appendFilter(DBusMessageIter& into, const PlatFileFilter& filter)
{
    DBusMessageIter record;
    DBusMessageIter globs;
    dbus_message_iter_open_container(&into, DBUS_TYPE_STRUCT, nullptr, &record);
    const char* name = filter.description.c_str();
    dbus_message_iter_append_basic(&record, DBUS_TYPE_STRING, &name);
    dbus_message_iter_open_container(&record, DBUS_TYPE_ARRAY, "(us)", &globs);
    size_t start = 0;
    // Splits the patterns at ';'. For "*.fxp;*.fxb" (11 characters) the first pass takes 0 to 5,
    // the second 6 to 11, and start becomes 12, which ends the loop. A trailing ';' or an empty
    // text gives one more pass with an empty glob, which is skipped below.
    while (start <= filter.patterns.size()) {
        size_t end = filter.patterns.find(';', start);
        if (end == std::string::npos)
            end = filter.patterns.size();
        const std::string glob = filter.patterns.substr(start, end - start);
        if (!glob.empty()) {
            DBusMessageIter pair;
            const dbus_uint32_t kind = 0;
            const char* text = glob.c_str();
            dbus_message_iter_open_container(&globs, DBUS_TYPE_STRUCT, nullptr, &pair);
            dbus_message_iter_append_basic(&pair, DBUS_TYPE_UINT32, &kind);
            dbus_message_iter_append_basic(&pair, DBUS_TYPE_STRING, &text);
            dbus_message_iter_close_container(&globs, &pair);
        }
        start = end + 1;
    }
    dbus_message_iter_close_container(&record, &globs);
    dbus_message_iter_close_container(&into, &record);
}

// Builds the method call with its three arguments in the portal's order: parent window, title,
// options. The caller owns the message and must unref it; null means that libdbus could not
// allocate it. An option that does not apply to the request's kind is left out rather than sent as
// false.
DBusMessage* buildCall(const PlatFileDialogRequest& request, const std::string& parent, const std::string& token)
{
    const bool save = request.kind == kPlatFileDialogSave;
    // The portal has no separate method for folders here: a folder is chosen through OpenFile with
    // the "directory" option set below.
    DBusMessage* call = dbus_message_new_method_call(kPortalName, kPortalPath, kChooser, save ? "SaveFile" : "OpenFile");
    if (call == nullptr)
        return nullptr;
    DBusMessageIter args;
    DBusMessageIter dict;
    dbus_message_iter_init_append(call, &args);
    const char* parentText = parent.c_str();
    // The portal call has a title argument in any case, so an empty title is replaced by a plain
    // one for the kind.
    const std::string title = !request.title.empty() ? request.title
                              : save                   ? "Save"
                              : request.kind == kPlatFileDialogFolder ? "Choose Folder"
                                                                      : "Open";
    const char* titleText = title.c_str();
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &parentText);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &titleText);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    const char* tokenText = token.c_str();
    appendVariant(dict, "handle_token", DBUS_TYPE_STRING, "s", &tokenText);
    // D-Bus booleans are 32 bits wide in libdbus, so the value must be a dbus_bool_t; the address
    // of a C++ bool would make it read past the variable.
    const dbus_bool_t yes = TRUE;
    appendVariant(dict, "modal", DBUS_TYPE_BOOLEAN, "b", &yes);
    if (request.kind == kPlatFileDialogOpen && request.multiSelect)
        appendVariant(dict, "multiple", DBUS_TYPE_BOOLEAN, "b", &yes);
    if (request.kind == kPlatFileDialogFolder)
        appendVariant(dict, "directory", DBUS_TYPE_BOOLEAN, "b", &yes);
    if (save && !request.defaultName.empty()) {
        const char* name = request.defaultName.c_str();
        appendVariant(dict, "current_name", DBUS_TYPE_STRING, "s", &name);
    }
    if (!request.startFolder.empty()) {
        // A byte string with its terminating NUL.
        OptionEntry option(dict, "current_folder", "ay");
        DBusMessageIter bytes;
        dbus_message_iter_open_container(&option.variant, DBUS_TYPE_ARRAY, "y", &bytes);
        const char* data = request.startFolder.c_str();
        // The length counts the terminating NUL: "/tmp" is sent as 5 bytes.
        dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data,
                                             static_cast<int>(request.startFolder.size() + 1));
        dbus_message_iter_close_container(&option.variant, &bytes);
    }
    if (request.kind != kPlatFileDialogFolder && !request.filters.empty()) {
        {
            // The inner block ends this entry's life before "current_filter" is opened; two
            // entries open on the same dict at once would break the message.
            OptionEntry option(dict, "filters", "a(sa(us))");
            DBusMessageIter list;
            dbus_message_iter_open_container(&option.variant, DBUS_TYPE_ARRAY, "(sa(us))", &list);
            for (const PlatFileFilter& filter : request.filters)
                appendFilter(list, filter);
            dbus_message_iter_close_container(&option.variant, &list);
        }
        // An index outside the list sends no "current_filter" and leaves the choice to the portal.
        // A valid one is written by the same appendFilter as the list, so the two records match.
        if (request.filterIndex >= 0 && request.filterIndex < static_cast<int>(request.filters.size())) {
            OptionEntry option(dict, "current_filter", "(sa(us))");
            appendFilter(option.variant, request.filters[static_cast<size_t>(request.filterIndex)]);
        }
    }
    // Every OptionEntry has gone by now, as the array may be closed only when no entry in it is
    // open.
    dbus_message_iter_close_container(&args, &dict);
    return call;
}

// The answer in a Response signal: code 0 with its "uris" (those that name local files, see plat_fileuri.h),
// anything else cancelled.
PlatFileDialogAnswer readResponse(DBusMessage* signal)
{
    PlatFileDialogAnswer answer;
    const std::string hostName = plat_file_uri_host_name();
    DBusMessageIter args;
    // The types are checked before each read, because libdbus reads a basic value without
    // converting it: a signal of another shape ends as a cancel.
    if (!dbus_message_iter_init(signal, &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_UINT32)
        return answer;
    dbus_uint32_t code = 2;
    dbus_message_iter_get_basic(&args, &code);
    if (code != 0 || !dbus_message_iter_next(&args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_ARRAY)
        return answer;
    DBusMessageIter dict;
    for (dbus_message_iter_recurse(&args, &dict); dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&dict)) {
        DBusMessageIter entry;
        dbus_message_iter_recurse(&dict, &entry);
        const char* key = nullptr;
        // The key, like the URIs below, points into the message and is valid only while the signal
        // is held; the paths are kept as strings of their own.
        dbus_message_iter_get_basic(&entry, &key);
        if (key == nullptr || strcmp(key, "uris") != 0 || !dbus_message_iter_next(&entry))
            continue;
        DBusMessageIter variant;
        DBusMessageIter uris;
        dbus_message_iter_recurse(&entry, &variant);
        if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY)
            continue;
        for (dbus_message_iter_recurse(&variant, &uris); dbus_message_iter_get_arg_type(&uris) == DBUS_TYPE_STRING;
             dbus_message_iter_next(&uris)) {
            const char* uri = nullptr;
            dbus_message_iter_get_basic(&uris, &uri);
            std::string path;
            // A URI that yields no local path is dropped alone and the others are kept. If none is
            // left, the answer counts as cancelled.
            if (uri != nullptr && plat_file_uri_path(uri, strlen(uri), hostName, path))
                answer.paths.push_back(path);
        }
    }
    answer.chosen = !answer.paths.empty();
    return answer;
}

// The path in the rule limits delivery to one request, so Response signals for other requests are
// not asked for.
std::string matchRule(const std::string& path)
{
    return "type='signal',interface='" + std::string(kRequest) + "',member='Response',path='" + path + "'";
}

// The address of the session bus as the environment names it now: $DBUS_SESSION_BUS_ADDRESS, else the user's bus
// socket in $XDG_RUNTIME_DIR, else the desktop's autolaunch. (libdbus's own session-bus lookup reads the
// environment once per process and keeps that address: after the session bus restarts somewhere else, every later
// request would go to the bus that has gone.)
std::string sessionBusAddress()
{
    // An empty variable counts as unset, here and for the runtime folder below.
    if (const char* address = getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0')
        return address;
    if (const char* runtime = getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
        const std::string socket = std::string(runtime) + "/bus";
        // Only the existence of the socket is tested, not whether a bus answers on it. Without it
        // the autolaunch address is used.
        if (access(socket.c_str(), F_OK) == 0) {
            // A D-Bus address gives characters such as ',' and ';' a meaning of their own, so the
            // path is escaped before it goes in. A runtime folder /run/user/1000 gives
            // "unix:path=/run/user/1000/bus".
            char* text = dbus_address_escape_value(socket.c_str());
            if (text != nullptr) {
                std::string address = std::string("unix:path=") + text;
                dbus_free(text);
                return address;
            }
        }
    }
    return "autolaunch:";
}

// A connection of this request's own to the session bus, registered on the bus; null when there is none. Each
// request connects afresh, so a bus that has gone is never asked again: the next request reaches the bus that
// runs then.
DBusConnection* openSessionBus()
{
    dbus_threads_init_default();
    DBusError error;
    dbus_error_init(&error);
    // A private connection is not shared with other users of libdbus in the process, so it must be
    // closed explicitly before its last unref, as here on failure and at the end of portalDialog.
    DBusConnection* c = dbus_connection_open_private(sessionBusAddress().c_str(), &error);
    // Registering gives the connection its unique name, from which portalDialog forms the
    // request's path; a bus takes no other calls before it.
    if (c != nullptr && !dbus_bus_register(c, &error)) {
        dbus_connection_close(c);
        dbus_connection_unref(c);
        c = nullptr;
    }
    dbus_error_free(&error);
    // Losing the bus must not end the process. The wait loop in portalDialog sees the loss as a
    // failed read instead.
    if (c != nullptr)
        dbus_connection_set_exit_on_disconnect(c, FALSE);
    return c;
}

// The portal's dialog; false (answer untouched) when no portal took the request.
bool portalDialog(const PlatFileDialogRequest& request, PlatFileDialogAnswer& answer, ModalPump& pump)
{
    DBusConnection* c = openSessionBus();
    if (c == nullptr)
        return false;
    // The request's object path follows from our name and the token; listening on it before calling misses no
    // answer.
    std::string sender = dbus_bus_get_unique_name(c) != nullptr ? dbus_bus_get_unique_name(c) + 1 : "";
    for (char& ch : sender)
        if (ch == '.')
            ch = '_';
    const std::string token = "norix" + std::to_string(getpid()) + "_" + std::to_string(++g_token);
    std::string handle = std::string(kPortalPath) + "/request/" + sender + "/" + token;
    // With no error argument the call does not wait for the bus to confirm. The rule still takes
    // effect before the portal call, since the bus handles one connection's messages in order.
    dbus_bus_add_match(c, matchRule(handle).c_str(), nullptr);

    bool taken = false;
    // The owner must be a PlatWindow or null, as plat_file_dialog_show arranges before it picks
    // this presenter; another kind of pointer would be misread here.
    const auto* near = static_cast<const PlatWindow*>(request.owner);
    char parent[32] = "";
    // The portal takes an X11 parent as "x11:" and the window id in hexadecimal: id 44040199
    // becomes "x11:2a00007". An empty text means a dialog without a parent.
    if (near != nullptr && near->getNativeId() != 0)
        snprintf(parent, sizeof(parent), "x11:%x", near->getNativeId());
    if (DBusMessage* call = buildCall(request, parent, token)) {
        // The portal takes the request at once; the user's answer comes later, as a signal.
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(c, call, kCallTimeoutMs, nullptr);
        const char* path = nullptr;
        if (reply != nullptr && dbus_message_get_args(reply, nullptr, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID)) {
            taken = true;
            if (path != handle) {
                // An older portal names the request its own way.
                dbus_bus_add_match(c, matchRule(path).c_str(), nullptr);
                // Copies the path, which points into the reply and is gone once the reply is
                // released below.
                handle = path;
            }
        }
        if (reply != nullptr)
            dbus_message_unref(reply);
        dbus_message_unref(call);
    }
    // When no portal took the request there is no answer to wait for, and the loop is skipped.
    bool answered = !taken;
    while (!answered) {
        // Waits at most 50 ms for traffic, so that the windows are served between waits. A
        // Response that came while the call was blocking is already queued and is popped in the
        // first pass.
        if (!dbus_connection_read_write(c, 50))
            break; // the bus went away: cancelled
        pump.step();
        // Empties the whole queue each time. Messages other than this request's Response, such as
        // the bus's own signals, are released unread.
        while (DBusMessage* message = dbus_connection_pop_message(c)) {
            if (dbus_message_is_signal(message, kRequest, "Response") && dbus_message_get_path(message) != nullptr &&
                handle == dbus_message_get_path(message)) {
                answer = readResponse(message);
                answered = true;
            }
            dbus_message_unref(message);
        }
    }
    // Closing the connection also ends its match rules on the bus, so they need no removal of
    // their own.
    dbus_connection_close(c);
    dbus_connection_unref(c);
    // Reports that the portal took the request, even if the bus was lost before an answer: the
    // answer is then still the default cancel, and no tool dialog follows.
    return taken;
}

// ---- zenity and kdialog ----

bool onPath(const std::string& program)
{
    const char* path = getenv("PATH");
    if (path == nullptr)
        return false;
    const std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Runs argv, keeping our windows painted; its standard output and exit status. False when it could not start.
bool runTool(const std::vector<std::string>& argv, std::string& output, int& status, ModalPump& pump)
{
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of the tool and of any other program started
    // meanwhile. The copy that dup2 makes as standard output does not carry the flag, so the tool
    // keeps just that one.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end, or the read below would never see the end of the
    // output.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return false;
    }
    for (;;) {
        pollfd p{pipeFds[0], POLLIN, 0};
        // The tool's exit also wakes the poll, since the pipe hangs up; read then returns 0 and
        // ends the loop. Until then the pump is stepped after each chunk or each 50 ms without
        // one.
        if (poll(&p, 1, 50) > 0) {
            char buffer[4096];
            const ssize_t n = read(pipeFds[0], buffer, sizeof(buffer));
            if (n <= 0)
                break;
            output.append(buffer, static_cast<size_t>(n));
        }
        pump.step();
    }
    close(pipeFds[0]);
    int raw = 0;
    // Collects the child so that no zombie stays behind; a wait interrupted by a signal is simply
    // repeated.
    while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    // A tool ended by a signal has no exit code and gets -1, which toolDialog treats like any
    // other nonzero status, as a cancel.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return true;
}

// Joins folder and default name into the one start path both tools take: "/home/u" and "a.txt"
// give "/home/u/a.txt". Without a name the trailing '/' stays and marks the text as a folder. The
// default name is ignored for a folder dialog, and the result is empty when nothing was given.
std::string joinedStart(const PlatFileDialogRequest& request)
{
    std::string start = request.startFolder;
    if (!start.empty() && start.back() != '/')
        start += '/';
    if (request.kind != kPlatFileDialogFolder)
        start += request.defaultName;
    return start;
}

std::vector<std::string> zenityArgs(const PlatFileDialogRequest& request)
{
    std::vector<std::string> a = {"zenity", "--file-selection"};
    if (!request.title.empty())
        a.push_back("--title=" + request.title);
    if (request.kind == kPlatFileDialogSave)
        a.insert(a.end(), {"--save", "--confirm-overwrite"});
    if (request.kind == kPlatFileDialogFolder)
        a.push_back("--directory");
    // The newline separator makes several paths come out one per line, the form toolDialog splits.
    if (request.kind == kPlatFileDialogOpen && request.multiSelect)
        a.insert(a.end(), {"--multiple", "--separator=\n"});
    const std::string start = joinedStart(request);
    if (!start.empty())
        a.push_back("--filename=" + start);
    if (request.kind != kPlatFileDialogFolder)
        for (const PlatFileFilter& f : request.filters) {
            // zenity separates patterns by spaces, so "*.fxp;*.fxb" with the description "Presets"
            // becomes "Presets | *.fxp *.fxb".
            std::string globs = f.patterns;
            std::replace(globs.begin(), globs.end(), ';', ' ');
            a.push_back("--file-filter=" + f.description + " | " + globs);
        }
    return a;
}

std::vector<std::string> kdialogArgs(const PlatFileDialogRequest& request)
{
    std::vector<std::string> a = {"kdialog"};
    if (!request.title.empty())
        a.insert(a.end(), {"--title", request.title});
    if (request.kind == kPlatFileDialogFolder) {
        a.insert(a.end(), {"--getexistingdirectory", joinedStart(request)});
        return a;
    }
    // Separate output prints one path per line, as the zenity arguments also ask for.
    if (request.kind == kPlatFileDialogOpen && request.multiSelect)
        a.insert(a.end(), {"--multiple", "--separate-output"});
    a.push_back(request.kind == kPlatFileDialogSave ? "--getsavefilename" : "--getopenfilename");
    // Pushed even when empty: the start path and the filters are told apart by position, so
    // leaving it out would turn the filters into the start path.
    a.push_back(joinedStart(request));
    std::string filters;
    for (const PlatFileFilter& f : request.filters) {
        std::string globs = f.patterns;
        std::replace(globs.begin(), globs.end(), ';', ' ');
        // All filters go into one argument, one per line, each as "Presets (*.fxp *.fxb)".
        filters += (filters.empty() ? "" : "\n") + f.description + " (" + globs + ")";
    }
    if (!filters.empty())
        a.push_back(filters);
    return a;
}

// The dialog of zenity or kdialog; false when neither is installed (or would start).
bool toolDialog(const PlatFileDialogRequest& request, PlatFileDialogAnswer& answer, ModalPump& pump)
{
    std::vector<std::string> argv;
    // kdialog is considered only when zenity is not on the path.
    if (onPath("zenity"))
        argv = zenityArgs(request);
    else if (onPath("kdialog"))
        argv = kdialogArgs(request);
    else
        return false;
    std::string output;
    int status = -1;
    if (!runTool(argv, output, status, pump))
        return false;
    if (status != 0)
        return true; // cancelled
    size_t start = 0;
    // Takes one path per line, dropping empty lines. "/a/x\n/a/y\n" gives "/a/x" and "/a/y", and
    // start then equals the size of 10, so the final newline adds no empty path.
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        if (end > start)
            answer.paths.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    answer.chosen = !answer.paths.empty();
    return true;
}

// Keeps no state between requests, so one shared instance serves them all.
class DesktopPresenter : public PlatFileDialogPresenter {
public:
    PlatFileDialogAnswer show(const PlatFileDialogRequest& request) override
    {
        PlatFileDialogAnswer answer;
        ModalPump pump;
        // The order of the two calls is the order of preference, and the second runs only if the
        // first did not take the request. A cancel returns here as well, with the answer still not
        // chosen.
        if (portalDialog(request, answer, pump) || toolDialog(request, answer, pump))
            return answer;
        PlatMsgBoxRequest box;
        box.owner = request.owner;
        // The caption points into the request's title, which stays alive while the box is open
        // because the request belongs to the caller.
        box.caption = request.title.empty() ? "File Dialog" : request.title.c_str();
        box.text = kPlatNoFileDialogText;
        box.icon = kPlatMsgBoxWarning;
        plat_msgbox_show(&box);
        // Still the default answer, so the caller sees a cancel after the message.
        return answer;
    }
};

DesktopPresenter g_desktop;

} // namespace

PlatFileDialogPresenter& plat_file_dialog_desktop()
{
    return g_desktop;
}
