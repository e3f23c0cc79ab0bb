// The compressor editor's update notifier: the editor's own update session, made by the factory the plug-in
// library registers with the editor, and the views it adds to each build of the editor's window.
#pragma once

#include "editor/window/IEditorUpdateNotifier.h"
#include "update/session/UpdateSession.h"

namespace Orvel {

class CUpdateNotification;

class CEditorUpdateNotifier : public IEditorUpdateNotifier {
public:
    // [UI thread] The session in the settings' mode, initialised with their product name, web id and version (no
    // context) and, when given, their host-interface text.
    explicit CEditorUpdateNotifier(const EditorUpdateSettings& settings);
    // [UI thread] The session waits for its threads (the views have gone with the editor's frame before).
    ~CEditorUpdateNotifier() override = default;

    // [UI thread] createUpdateViews with the session.
    Vesto::CView* createViews(Vesto::CViewContainer* parent, const CViewPoint& iconPosition) override;

    CUpdateSession& getSession() { return session; }

private:
    CUpdateSession session;
};

// The factory the plug-in library registers with the editor (setEditorUpdateNotifierFactory).
IEditorUpdateNotifier* createEditorUpdateNotifier(const EditorUpdateSettings& settings);

} // namespace Orvel
