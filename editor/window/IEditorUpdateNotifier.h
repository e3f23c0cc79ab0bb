// What the compressor editor needs of the update notifier, which sits above the editor: the editor owns one
// notifier for its whole life and, each time it builds its views, lets it add the views that tick it and show its
// offer. The plug-in library registers the factory (the update notifier's implementation); with none registered
// the editor has no notifier and builds no update views.
#pragma once

#include "toolkit/base/VestoGeometry.h"

namespace Vesto {
class CView;
class CViewContainer;
} // namespace Vesto

// The values the editor hands to its update notifier.
struct EditorUpdateSettings {
    int mode = 1;                        // 1: offer the installer download to the desktop; 2: open the update page
    const char* productName = "";        // names the registry key and the cache folder
    const char* webId = "";              // the product's id on the update server
    int version = 0;                     // packed: major in bits 16-23, minor 8-15, patch 0-7
    const char* interfaceName = nullptr; // the host-interface text; null without an effect
};

class IEditorUpdateNotifier {
public:
    // [UI thread] Waits for the notifier's threads.
    virtual ~IEditorUpdateNotifier() = default;
    // [UI thread] Adds the notifier's views to parent (which owns them), its badge at iconPosition (parent
    // coordinates), and returns the view that ticks the notifier. The notifier starts again unless it has finished.
    virtual Vesto::CView* createViews(Vesto::CViewContainer* parent, const CViewPoint& iconPosition) = 0;
};

// Makes the notifier of an editor (null: none). The editor owns and deletes it.
using EditorUpdateNotifierFactory = IEditorUpdateNotifier* (*)(const EditorUpdateSettings& settings);

// [main thread, before editors are created] The plug-in library registers the update notifier here; null
// unregisters.
void setEditorUpdateNotifierFactory(EditorUpdateNotifierFactory factory);
// [any thread] The registered factory, or null.
EditorUpdateNotifierFactory getEditorUpdateNotifierFactory();
