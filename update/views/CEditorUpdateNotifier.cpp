/*
 * Ties one update session to the editor: the constructor sets it up from the settings, and each
 * createViews call hands that same session to the new views.
 */
#include "update/views/CEditorUpdateNotifier.h"

#include "update/views/CUpdateNotification.h"

namespace Orvel {

CEditorUpdateNotifier::CEditorUpdateNotifier(const EditorUpdateSettings& settings) : session(settings.mode)
{
    session.init(settings.productName, settings.webId, settings.version, nullptr);
    if (settings.interfaceName != nullptr)
        session.setInterfaceName(settings.interfaceName);
}

Vesto::CView* CEditorUpdateNotifier::createViews(Vesto::CViewContainer* parent, const CViewPoint& iconPosition)
{
    return createUpdateViews(parent, iconPosition, &session);
}

IEditorUpdateNotifier* createEditorUpdateNotifier(const EditorUpdateSettings& settings)
{
    // The caller owns the object; deleting it ends the session.
    return new CEditorUpdateNotifier(settings);
}

} // namespace Orvel
