#include "platform/plat_filedialog.h"

#include "platform/plat_window.h"

#include <algorithm>
#include <cstdio>

namespace {

PlatPresenterSlot<PlatFileDialogPresenter> g_presenter;

const char* kindName(PlatFileDialogKind kind)
{
    switch (kind) {
    case kPlatFileDialogSave: return "save";
    case kPlatFileDialogFolder: return "folder";
    default: return "open";
    }
}

// The presenter of a machine without a window system: logs the request and cancels.
class LoggingPresenter : public PlatFileDialogPresenter {
public:
    PlatFileDialogAnswer show(const PlatFileDialogRequest& request) override
    {
        // Bounded: long texts are cut in the log.
        fprintf(stderr, "[file dialog] %s \"%.256s\" in \"%.1024s\" (cancelled)\n", kindName(request.kind),
                request.title.c_str(), request.startFolder.c_str());
        return PlatFileDialogAnswer{};
    }
};

LoggingPresenter g_logging;

} // namespace

PlatFileDialogAnswer plat_file_dialog_show(const PlatFileDialogRequest& request)
{
    PlatFileDialogRequest mapped = request;
    std::replace(mapped.startFolder.begin(), mapped.startFolder.end(), '\\', '/');
    PlatFileDialogPresenter* presenter = g_presenter.get(nullptr);
    if (presenter == nullptr) {
        // A dialog without an owner sits by the calling thread's window on the display, when it has one (an
        // editor open in a host's window asks for its folder dialog so), as a message box does.
        presenter = &g_logging;
        if (PlatWindow* near = plat_window_find_native(request.owner)) {
            mapped.owner = near;
            presenter = &plat_file_dialog_desktop();
        }
    }
    PlatFileDialogAnswer answer = presenter->show(mapped);
    if (answer.paths.empty())
        answer.chosen = false;
    if (!answer.chosen)
        answer.paths.clear();
    return answer;
}

void plat_file_dialog_set_presenter(PlatFileDialogPresenter* presenter)
{
    g_presenter.set(presenter);
}

void PlatScriptedFileDialogs::answerPaths(std::vector<std::string> paths)
{
    std::lock_guard<std::mutex> guard(lock_);
    script_.push_back(PlatFileDialogAnswer{true, std::move(paths)});
}

void PlatScriptedFileDialogs::answerCancel()
{
    std::lock_guard<std::mutex> guard(lock_);
    script_.push_back(PlatFileDialogAnswer{});
}

PlatFileDialogAnswer PlatScriptedFileDialogs::show(const PlatFileDialogRequest& request)
{
    std::lock_guard<std::mutex> guard(lock_);
    requests_.push_back(request);
    if (script_.empty())
        return PlatFileDialogAnswer{};
    PlatFileDialogAnswer answer = std::move(script_.front());
    script_.pop_front();
    return answer;
}

std::vector<PlatFileDialogRequest> PlatScriptedFileDialogs::requests() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}
