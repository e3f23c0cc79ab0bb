// File dialogs: the modal dialogs in which the user names a file to save, chooses one or several files to open, or
// chooses a folder. A request carries the kind, the owner window, a title, the file filters as (description,
// patterns) pairs, a start folder and a default file name; the answer is the chosen paths (UTF-8) or a cancel.
//
// Texts of any length pass whole, in UTF-8. Paths use '/': a start folder written with '\\' separators (as some
// callers store folders) reaches the presenter with '/', as every file call maps them.
//
// Presenters. What shows the dialog is a presenter (PlatFileDialogPresenter). An installed presenter answers every
// request (tests install a PlatScriptedFileDialogs, below, which records every request and answers from a script).
// Otherwise a dialog whose owner is a window on the display, or that has no owner while the calling thread has a
// window on the display (see plat_window_find_native), goes to the desktop's presenter with that PlatWindow as its
// owner: the desktop's file chooser (the file-chooser portal over the session bus, parented to the owner's X11
// window), else zenity, else kdialog, else a message box saying that no file dialog is there (cancelled). Our
// windows keep painting, and take no input, while it is open. Any other dialog goes to the default presenter, which
// logs the request to standard error and cancels.
#pragma once

#include "platform/plat_presenter.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

enum PlatFileDialogKind : int {
    kPlatFileDialogSave = 0,   // names one file to write
    kPlatFileDialogOpen = 1,   // chooses one existing file (several with multiSelect)
    kPlatFileDialogFolder = 2, // chooses a folder
};

struct PlatFileFilter {
    std::string description; // shown to the user
    std::string patterns;    // ';'-separated patterns, as "*.fxp;*.fxb"
    friend bool operator==(const PlatFileFilter&, const PlatFileFilter&) = default;
};

struct PlatFileDialogRequest {
    PlatFileDialogKind kind = kPlatFileDialogOpen;
    void* owner = nullptr;               // the window the dialog belongs to, null for none
    std::string title;                   // empty: the dialog's own title
    std::vector<PlatFileFilter> filters; // file dialogs only, in the order offered
    int filterIndex = 0;                 // the filter selected at first
    std::string startFolder;             // empty: the dialog decides
    std::string defaultName;             // save and open: the file name shown at first
    bool multiSelect = false;            // open: several files may be chosen
};

struct PlatFileDialogAnswer {
    bool chosen = false;            // false: cancelled (or the dialog failed)
    std::vector<std::string> paths; // full paths, UTF-8, '/' separators; several only for a multiple open
};

class PlatFileDialogPresenter {
public:
    // [owning thread, blocks until the dialog closes]
    virtual PlatFileDialogAnswer show(const PlatFileDialogRequest& request) = 0;

protected:
    ~PlatFileDialogPresenter() = default;
};

// [owning thread, blocks until the dialog closes] Maps the start folder's '\\' to '/' and shows the dialog through
// the installed presenter. A chosen answer without paths counts as cancelled.
PlatFileDialogAnswer plat_file_dialog_show(const PlatFileDialogRequest& request);
// [any thread] Installs a presenter (not owned); null restores the default (log and cancel).
void plat_file_dialog_set_presenter(PlatFileDialogPresenter* presenter);
// The desktop's presenter (see above); its owner, when not null, is a PlatWindow on the display.
PlatFileDialogPresenter& plat_file_dialog_desktop();
// The text of the message box shown when the desktop has no file dialog.
inline constexpr const char* kPlatNoFileDialogText =
    "No file dialog is available on this desktop. Install xdg-desktop-portal (with the back end of your desktop), "
    "zenity or kdialog.";

// A presenter for tests: records every request (as the presenter received it) and answers from its script, first
// in first out; with the script empty it cancels.
class PlatScriptedFileDialogs : public PlatFileDialogPresenter {
public:
    void answerPaths(std::vector<std::string> paths);
    void answerCancel();

    PlatFileDialogAnswer show(const PlatFileDialogRequest& request) override;
    std::vector<PlatFileDialogRequest> requests() const;

private:
    mutable std::mutex lock_;
    std::deque<PlatFileDialogAnswer> script_;
    std::vector<PlatFileDialogRequest> requests_;
};

// Installs a presenter for the life of the object and restores the default when it goes.
using PlatFileDialogPresenterScope = PlatPresenterScope<PlatFileDialogPresenter, &plat_file_dialog_set_presenter>;
