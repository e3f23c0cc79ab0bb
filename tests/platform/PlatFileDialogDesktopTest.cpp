// The desktop's file dialogs on a private session bus of the test's own (a dbus-daemon that activates nothing): the
// file-chooser portal is a small fake service on a thread of the test's own that records each request and answers
// from a script, its URIs read by the rules of dragged file lists (the same table of URIs, well formed and hostile);
// without a portal, zenity (a fake script on $PATH) answers; without either, a message box says so.
#include "platform/plat_filedialog.h"
#include "platform/plat_fileuri.h"
#include "platform/plat_msgbox.h"
#include "tests/platform/FileUriCases.h"

#include <gtest/gtest.h>

#include <dbus/dbus.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that the daemon
// inherits the test's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// What the fake portal heard of one request.
struct PortalCall {
    std::string method;
    std::string parent;
    std::string title;
    // The client's handle_token, which becomes the last part of the request's object path.
    std::string token;
    // Options are optional in the request, so one that was not sent reads as false or empty.
    bool multiple = false;
    bool directory = false;
    std::string currentName;
    std::string currentFolder;
    std::vector<std::string> filterNames;
};

// One scripted Response: code 0 means the user chose, anything else that the dialog ended without
// a choice.
struct PortalAnswer {
    uint32_t code = 0;
    std::vector<std::string> uris;
};

// Reads the string at the iterator without moving it. The type is checked first because libdbus
// writes a value of the argument's own type through the pointer; any other type gives an empty
// string.
std::string readString(DBusMessageIter& it)
{
    const char* s = nullptr;
    if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING || dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_OBJECT_PATH)
        dbus_message_iter_get_basic(&it, &s);
    return s != nullptr ? s : "";
}

// The file-chooser portal's side of the bus: takes its name, then answers each request with the request's object
// path and, at once, the scripted Response on it.
class FakePortal {
public:
    explicit FakePortal(const std::string& address, std::vector<PortalAnswer> script) : script_(std::move(script))
    {
        // Started in the body, when all members exist: thread_ is declared first, so starting it
        // in the initializer list would let run() touch a mutex not yet built. The address is
        // captured by copy because the thread outlives the constructor.
        thread_ = std::thread([this, address] { run(address); });
        std::unique_lock<std::mutex> lock(lock_);
        // Returns only once the name is taken or refused, so a dialog shown next cannot get ahead
        // of the portal. The condition also covers a thread that finished before the wait began.
        ready_.wait(lock, [&] { return state_ != 0; });
    }
    ~FakePortal()
    {
        // The thread sees the flag after at most one 20 ms wait. The join keeps it from using
        // members that are about to be destroyed.
        stop_ = true;
        thread_.join();
    }
    // Needs no lock: state_ is written once, before the constructor returns.
    bool ok() const { return state_ == 1; }
    std::vector<PortalCall> calls()
    {
        // Hands out a copy, since the portal's thread may still be adding calls.
        std::lock_guard<std::mutex> guard(lock_);
        return calls_;
    }

private:
    void run(const std::string& address)
    {
        // A private connection, because libdbus would otherwise share one per address with other
        // users in this process, and a shared one must not be closed. It is not yet known to the
        // bus; dbus_bus_register does that.
        DBusConnection* c = dbus_connection_open_private(address.c_str(), nullptr);
        bool named = false;
        if (c != nullptr && dbus_bus_register(c, nullptr))
            named = dbus_bus_request_name(c, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr) ==
                    DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
        {
            std::lock_guard<std::mutex> guard(lock_);
            state_ = named ? 1 : 2;
        }
        ready_.notify_all();
        // Waits up to 20 ms for traffic, then empties the queue, as one read can bring in several
        // messages. The wait returns false once the bus has gone, which also ends the loop.
        while (named && !stop_ && dbus_connection_read_write(c, 20))
            while (DBusMessage* m = dbus_connection_pop_message(c)) {
                handle(c, m);
                dbus_message_unref(m);
            }
        if (c != nullptr) {
            // libdbus requires a private connection to be closed before its last reference is
            // dropped.
            dbus_connection_close(c);
            dbus_connection_unref(c);
        }
    }

    void handle(DBusConnection* c, DBusMessage* m)
    {
        // The bus's own signals, such as NameAcquired, arrive in the same queue and are passed
        // over.
        if (dbus_message_get_type(m) != DBUS_MESSAGE_TYPE_METHOD_CALL ||
            strcmp(dbus_message_get_interface(m), "org.freedesktop.portal.FileChooser") != 0)
            return;
        PortalCall call;
        call.method = dbus_message_get_member(m);
        DBusMessageIter args;
        // The calls begin with the same arguments: parent window, title, then a dictionary of
        // options from string to variant.
        dbus_message_iter_init(m, &args);
        call.parent = readString(args);
        dbus_message_iter_next(&args);
        call.title = readString(args);
        dbus_message_iter_next(&args);
        DBusMessageIter dict;
        for (dbus_message_iter_recurse(&args, &dict); dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
             dbus_message_iter_next(&dict)) {
            DBusMessageIter entry;
            DBusMessageIter value;
            dbus_message_iter_recurse(&dict, &entry);
            const std::string key = readString(entry);
            dbus_message_iter_next(&entry);
            // The value is wrapped in a variant, so one more step inwards is needed before it can
            // be read.
            dbus_message_iter_recurse(&entry, &value);
            // Must be dbus_bool_t: libdbus writes 32 bits for a boolean and would run past a C++
            // bool.
            dbus_bool_t flag = FALSE;
            if (key == "handle_token") {
                call.token = readString(value);
            } else if (key == "current_name") {
                call.currentName = readString(value);
            } else if (key == "multiple" || key == "directory") {
                dbus_message_iter_get_basic(&value, &flag);
                (key == "multiple" ? call.multiple : call.directory) = flag != FALSE;
            } else if (key == "current_folder") {
                DBusMessageIter bytes;
                dbus_message_iter_recurse(&value, &bytes);
                const char* data = nullptr;
                int n = 0;
                // data points into the message, so the text is copied out before the caller
                // releases it.
                dbus_message_iter_get_fixed_array(&bytes, &data, &n);
                // The folder travels as bytes with a closing NUL, which is dropped here: "/tmp/My
                // Presets" arrives as 16 bytes and 15 are kept. An empty array gives an empty
                // string.
                call.currentFolder.assign(data, n > 0 ? static_cast<size_t>(n - 1) : 0);
            } else if (key == "filters") {
                DBusMessageIter list;
                for (dbus_message_iter_recurse(&value, &list); dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT;
                     dbus_message_iter_next(&list)) {
                    DBusMessageIter record;
                    dbus_message_iter_recurse(&list, &record);
                    // The first field of each filter is its name; the patterns after it are not
                    // recorded.
                    call.filterNames.push_back(readString(record));
                }
            }
        }
        // The portal's rule for request paths: drop the colon of the sender's unique name and turn
        // dots into underscores. Sender ":1.5" with token "t" gives ".../request/1_5/t". The
        // client can work out the same path and listen on it before it calls.
        std::string sender = dbus_message_get_sender(m) + 1;
        for (char& ch : sender)
            if (ch == '.')
                ch = '_';
        const std::string handle = "/org/freedesktop/portal/desktop/request/" + sender + "/" + call.token;
        PortalAnswer answer;
        {
            // The test's thread may be reading calls_ at the same time.
            std::lock_guard<std::mutex> guard(lock_);
            calls_.push_back(call);
            // Answers are used up in order, one a request. A request beyond the script is answered
            // as cancelled, so the dialog does not wait for ever.
            if (!script_.empty()) {
                answer = script_.front();
                script_.erase(script_.begin());
            } else {
                answer.code = 1;
            }
        }
        DBusMessage* reply = dbus_message_new_method_return(m);
        const char* path = handle.c_str();
        dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID);
        // Sending only queues the message and takes a reference of its own, so ours can be dropped
        // at once. The reply is queued before the signal, and the bus keeps that order.
        dbus_connection_send(c, reply, nullptr);
        dbus_message_unref(reply);

        DBusMessage* signal = dbus_message_new_signal(path, "org.freedesktop.portal.Request", "Response");
        DBusMessageIter out;
        DBusMessageIter results;
        DBusMessageIter entry;
        DBusMessageIter variant;
        DBusMessageIter uris;
        dbus_message_iter_init_append(signal, &out);
        // The body is the code followed by a dictionary whose one entry, "uris", holds an array of
        // strings. It is sent for a cancel as well, so the client has to go by the code and not by
        // the presence of URIs.
        dbus_message_iter_append_basic(&out, DBUS_TYPE_UINT32, &answer.code);
        dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "{sv}", &results);
        dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        const char* key = "uris";
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
        dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &uris);
        for (const std::string& uri : answer.uris) {
            const char* text = uri.c_str();
            dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &text);
        }
        // Containers close in the reverse order of opening, innermost first; libdbus requires it.
        dbus_message_iter_close_container(&variant, &uris);
        dbus_message_iter_close_container(&entry, &variant);
        dbus_message_iter_close_container(&results, &entry);
        dbus_message_iter_close_container(&out, &results);
        dbus_connection_send(c, signal, nullptr);
        dbus_message_unref(signal);
        // Pushes both queued messages out now instead of at the next turn of the read loop.
        dbus_connection_flush(c);
    }

    std::thread thread_;
    std::mutex lock_;
    std::condition_variable ready_;
    // 0 means undecided, which is what the constructor waits out.
    int state_ = 0; // 1 named, 2 failed
    // Atomic because the destructor sets it without taking the lock.
    std::atomic<bool> stop_{false};
    std::vector<PortalAnswer> script_;
    std::vector<PortalCall> calls_;
};

// Gives each test its own bus, folder and message-box recorder, and puts the environment back
// afterwards.
class PlatFileDialogDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The portal's thread and the dialog code both use libdbus in this process, so its locking
        // is set up before either starts.
        dbus_threads_init_default();
        // The process id keeps test programs running side by side out of each other's folders.
        dir = fs::temp_directory_path() / ("norix-portal-" + std::to_string(getpid()));
        fs::create_directories(dir / "bin");
        // A session bus that activates nothing (no service folders): only the test's own service answers.
        std::ofstream(dir / "bus.conf") << "<busconfig><type>session</type><listen>unix:dir=" << dir.string()
                                        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                           "<allow own=\"*\"/></policy></busconfig>";
        // Copied before startBus overwrites the variable, since the pointer from getenv need not
        // survive a setenv.
        if (const char* old = getenv("DBUS_SESSION_BUS_ADDRESS"))
            oldAddress = old;
        if (const char* old = getenv("PATH"))
            oldPath = old;
        // gtest still calls TearDown after a skip here, so the folder and the environment are
        // restored in that case too.
        if (!startBus())
            GTEST_SKIP() << "no dbus-daemon for this test";
        plat_msgbox_set_handler(&recordBox, this);
    }
    void TearDown() override
    {
        // The handler holds a pointer to this fixture, so it has to go before the fixture does.
        plat_msgbox_set_handler(nullptr, nullptr);
        stopBus();
        setenv("PATH", oldPath.c_str(), 1);
        // An empty saved address stands for a variable that was not set, so it is removed rather
        // than set to nothing.
        if (oldAddress.empty())
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            setenv("DBUS_SESSION_BUS_ADDRESS", oldAddress.c_str(), 1);
        std::error_code ignored;
        // The error_code form does not throw on a failed removal, so cleaning up cannot fail the
        // test.
        fs::remove_all(dir, ignored);
    }

    // Starts a session bus of the test's own (a new address each time) and names it the session bus.
    bool startBus()
    {
        int out[2];
        if (pipe(out) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The daemon prints its address on descriptor 1, which is the pipe's write end in the
        // child.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const std::string config = "--config-file=" + (dir / "bus.conf").string();
        // Without forking, the spawned process is the daemon itself, so the stored pid is the one
        // to signal and wait for.
        char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>(config.c_str()),
                        const_cast<char*>("--nofork"), const_cast<char*>("--nopidfile"),
                        const_cast<char*>("--print-address=1"), nullptr};
        const int spawned = posix_spawnp(&daemon, "dbus-daemon", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // Our copy of the write end must be closed, or the read below would never see the end of
        // the pipe when the daemon exits without printing.
        close(out[1]);
        std::string line;
        char ch = 0;
        // Blocks until the address line is complete, which also means the bus is up before anyone
        // connects.
        while (spawned == 0 && read(out[0], &ch, 1) == 1 && ch != '\n')
            line += ch;
        close(out[0]);
        if (spawned != 0)
            daemon = -1;
        if (line.empty())
            return false;
        address = line;
        // The dialog code under test finds the bus through this variable; the fake portal is given
        // the address directly.
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        return true;
    }
    // Ends the bus; it is gone once this returns.
    void stopBus()
    {
        // The guard matters: kill with -1 would signal every process the user may signal. It also
        // makes a second call harmless.
        if (daemon > 0) {
            kill(daemon, SIGTERM);
            // Waits for the exit and reaps the child, so a restarted bus never overlaps with the
            // old one.
            waitpid(daemon, nullptr, 0);
        }
        daemon = -1;
    }

    static int recordBox(const PlatMsgBoxRequest& request, void* self)
    {
        // Takes the place of the user: keeps the text and answers OK at once, so no window opens
        // and the test does not block.
        static_cast<PlatFileDialogDesktopTest*>(self)->boxes.push_back(request.text);
        return kPlatMsgBoxAnswerOk;
    }

    fs::path dir;
    pid_t daemon = -1;
    std::string address;
    std::string oldAddress;
    std::string oldPath;
    std::vector<std::string> boxes;
};

TEST_F(PlatFileDialogDesktopTest, ThePortalGetsTheRequestAndItsAnswerComesBackAsPaths)
{
    // The first answer mixes two local files with a web address that must be dropped; the second
    // carries a URI with a cancel code, and it must be ignored.
    FakePortal portal(address, {PortalAnswer{0, {"file:///tmp/My%20Presets/a.fxp", "file:///tmp/b.fxb", "https://x/c"}},
                                PortalAnswer{1, {"file:///tmp/ignored.fxp"}}});
    ASSERT_TRUE(portal.ok());
    PlatFileDialogRequest open;
    open.kind = kPlatFileDialogOpen;
    open.title = "Load Preset";
    open.filters = {PlatFileFilter{"Presets", "*.fxp"}, PlatFileFilter{"Banks", "*.fxb;*.FXB"}};
    open.startFolder = "/tmp/My Presets";
    open.multiSelect = true;
    const PlatFileDialogAnswer chosen = plat_file_dialog_desktop().show(open);
    EXPECT_TRUE(chosen.chosen);
    EXPECT_EQ(chosen.paths, (std::vector<std::string>{"/tmp/My Presets/a.fxp", "/tmp/b.fxb"}))
        << "file URIs decoded, others dropped";

    PlatFileDialogRequest save;
    save.kind = kPlatFileDialogSave;
    save.defaultName = "Warm Glue.fxp";
    const PlatFileDialogAnswer cancelled = plat_file_dialog_desktop().show(save);
    EXPECT_FALSE(cancelled.chosen) << "a response other than 0 is a cancel";

    const std::vector<PortalCall> calls = portal.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "OpenFile");
    EXPECT_EQ(calls[0].title, "Load Preset");
    EXPECT_EQ(calls[0].parent, "") << "no window of ours to sit by";
    EXPECT_TRUE(calls[0].multiple);
    EXPECT_FALSE(calls[0].directory);
    EXPECT_EQ(calls[0].currentFolder, "/tmp/My Presets");
    EXPECT_EQ(calls[0].filterNames, (std::vector<std::string>{"Presets", "Banks"}));
    EXPECT_FALSE(calls[0].token.empty());
    EXPECT_EQ(calls[1].method, "SaveFile");
    EXPECT_EQ(calls[1].currentName, "Warm Glue.fxp");
    // A token reused between requests would give both the same path, and a late answer to one
    // could pass for the other's.
    EXPECT_NE(calls[1].token, calls[0].token);
    EXPECT_TRUE(boxes.empty());
}

// The portal's URIs are read by the rules of dragged file lists: the same table, each URI the whole answer of one
// request. Only local files of this machine come back; a URI that names none leaves the dialog cancelled.
TEST_F(PlatFileDialogDesktopTest, ThePortalsUrisAreReadAsDraggedFileListsAreRead)
{
    // The table gets the name the URI reader itself uses, so its own-host case matches this
    // machine.
    const std::vector<PlatformTest::FileUriCase> cases = PlatformTest::fileUriCases(plat_file_uri_host_name());
    std::vector<PortalAnswer> script;
    for (const PlatformTest::FileUriCase& c : cases)
        script.push_back(PortalAnswer{0, {c.uri}});
    // Script and cases share one order and each request uses one answer, so they stay in step. The
    // count after the loop shows that no request was left out or sent twice.
    FakePortal portal(address, script);
    ASSERT_TRUE(portal.ok());
    PlatFileDialogRequest open;
    open.kind = kPlatFileDialogOpen;
    for (const PlatformTest::FileUriCase& c : cases) {
        SCOPED_TRACE(c.what);
        const PlatFileDialogAnswer answer = plat_file_dialog_desktop().show(open);
        // The response code is 0 for each case, so a false here comes from the URI alone.
        EXPECT_EQ(answer.chosen, c.path.has_value());
        EXPECT_EQ(answer.paths, c.path ? std::vector<std::string>{*c.path} : std::vector<std::string>{});
    }
    EXPECT_EQ(portal.calls().size(), cases.size());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PlatFileDialogDesktopTest, AfterTheSessionBusRestartsTheNextRequestReachesTheNewBus)
{
    PlatFileDialogRequest open;
    open.kind = kPlatFileDialogOpen;
    {
        // The inner scope ends the first portal, thread and connection included, while its bus is
        // still running.
        FakePortal first(address, {PortalAnswer{0, {"file:///tmp/first.fxp"}}});
        ASSERT_TRUE(first.ok());
        EXPECT_EQ(plat_file_dialog_desktop().show(open).paths, std::vector<std::string>{"/tmp/first.fxp"});
    }
    // The session bus restarts at another address, as a desktop session's bus does after a crash.
    const std::string gone = address;
    stopBus();
    ASSERT_TRUE(startBus());
    // With the same address the test would prove nothing: a client that held on to the old one
    // would pass as well.
    ASSERT_NE(address, gone);
    FakePortal second(address, {PortalAnswer{0, {"file:///tmp/second.fxp"}}});
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(plat_file_dialog_desktop().show(open).paths, std::vector<std::string>{"/tmp/second.fxp"});
    EXPECT_EQ(second.calls().size(), 1u);
    EXPECT_TRUE(boxes.empty()) << "no fallback: the portal of the running bus answered";
}

TEST_F(PlatFileDialogDesktopTest, WithoutAPortalZenityAnswersAndWithoutEitherAMessageBoxSaysSo)
{
    // A zenity that records its arguments and chooses a file.
    const fs::path zenity = dir / "bin" / "zenity";
    // Writes its arguments one to a line, so spaces inside an argument survive, then prints the
    // choice on standard output, where zenity reports it.
    std::ofstream(zenity) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (dir / "args").string()
                          << "'\necho '/tmp/chosen preset.fxp'\n";
    fs::permissions(zenity, fs::perms::owner_all);
    // The fake's folder comes first, so it is found ahead of an installed zenity. No portal is
    // started in this test and the bus activates nothing, so the portal route has no one to
    // answer.
    setenv("PATH", ((dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    PlatFileDialogRequest save;
    save.kind = kPlatFileDialogSave;
    save.title = "Save Preset";
    save.startFolder = "/tmp";
    save.defaultName = "a.fxp";
    save.filters = {PlatFileFilter{"Presets", "*.fxp;*.FXP"}};
    const PlatFileDialogAnswer answer = plat_file_dialog_desktop().show(save);
    EXPECT_TRUE(answer.chosen);
    EXPECT_EQ(answer.paths, std::vector<std::string>{"/tmp/chosen preset.fxp"});
    std::ifstream argsFile(dir / "args");
    std::vector<std::string> args;
    for (std::string line; std::getline(argsFile, line);)
        args.push_back(line);
    // The start folder and the default name are joined into one path, and the pattern list
    // "*.fxp;*.FXP" is rewritten with spaces, the form zenity expects.
    EXPECT_EQ(args, (std::vector<std::string>{"--file-selection", "--title=Save Preset", "--save", "--confirm-overwrite",
                                              "--filename=/tmp/a.fxp", "--file-filter=Presets | *.fxp *.FXP"}));
    EXPECT_TRUE(boxes.empty());

    fs::remove(zenity);
    setenv("PATH", (dir / "bin").string().c_str(), 1); // neither zenity nor kdialog
    EXPECT_FALSE(plat_file_dialog_desktop().show(save).chosen);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], kPlatNoFileDialogText);
}

} // namespace
