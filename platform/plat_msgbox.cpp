/*
 * Routes each message box to the installed handler, to the native handler with a resolved window,
 * or to the logger, in that order. Both handlers and their contexts are shared state under one
 * lock, which plat_msgbox_show holds only while copying them.
 */
#include "platform/plat_msgbox.h"

#include "platform/plat_window.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_lock;
PlatMsgBoxHandler g_handler = nullptr;
void* g_context = nullptr;
PlatMsgBoxHandler g_nativeHandler = nullptr;
void* g_nativeContext = nullptr;

int logAndAnswer(const PlatMsgBoxRequest& request, void*)
{
    int answer = plat_msgbox_default_answer(request.buttons);
    // Bounded: a long text is cut in the log.
    fprintf(stderr, "[message box] %.256s: %.1024s (answer %d)\n", request.caption, request.text, answer);
    return answer;
}

} // namespace

int plat_msgbox_default_answer(PlatMsgBoxButtons buttons)
{
    switch (buttons) {
    case kPlatMsgBoxOk: return kPlatMsgBoxAnswerOk;
    case kPlatMsgBoxYesNo: return kPlatMsgBoxAnswerNo;
    case kPlatMsgBoxOkCancel:
    case kPlatMsgBoxYesNoCancel: return kPlatMsgBoxAnswerCancel;
    }
    // Reached only by a value outside the enumeration.
    return kPlatMsgBoxFailed;
}

int plat_msgbox_show(const PlatMsgBoxRequest* request)
{
    if (request == nullptr || request->caption == nullptr || request->text == nullptr)
        return kPlatMsgBoxFailed;
    PlatMsgBoxHandler handler;
    void* context;
    PlatMsgBoxHandler native;
    void* nativeContext;
    {
        // Each handler is copied together with its context, so the pair always matches. The lock
        // is released before the call, so a handler may show another box or install a handler
        // without deadlock. A handler just replaced may still be running, so its context must
        // outlive that call.
        std::lock_guard<std::mutex> guard(g_lock);
        handler = g_handler;
        context = g_context;
        native = g_nativeHandler;
        nativeContext = g_nativeContext;
    }
    if (handler != nullptr)
        return handler(*request, context);
    if (native != nullptr) {
        if (PlatWindow* near = plat_window_find_native(request->owner)) {
            // The caller's request is const, so the owner is changed in a copy, which still points
            // to the caller's texts.
            PlatMsgBoxRequest onDisplay = *request;
            onDisplay.owner = near;
            return native(onDisplay, nativeContext);
        }
    }
    return logAndAnswer(*request, nullptr);
}

void plat_msgbox_set_handler(PlatMsgBoxHandler handler, void* context)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_handler = handler;
    g_context = context;
}

void plat_msgbox_set_native_handler(PlatMsgBoxHandler handler, void* context)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_nativeHandler = handler;
    g_nativeContext = context;
}
