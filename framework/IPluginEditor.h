// What the framework needs of an effect's editor. The GUI toolkit's editor base implements it; the framework never
// sees more of the editor than this.
#pragma once

namespace Norix {

class IPluginEditor {
public:
    // [main thread] Tears the editor down; the plug-in deletes its editor through this.
    virtual ~IPluginEditor() = default;
    // [UI thread] True while the editor is open in a host window.
    virtual bool isOpen() const = 0;
    // [UI thread] One idle step; returns at once when the editor's own lock is busy.
    virtual void idle() = 0;
};

} // namespace Norix
