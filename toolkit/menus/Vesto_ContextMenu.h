// An option menu that is never drawn and never pops up by itself: it hangs as a submenu into another option menu
// and writes the entry chosen in it (its number counted without separators) into a framework parameter, which its
// owner listens to. The menu is its own control listener: the option menu's choice handling tells the listener of
// the menu in which the choice was made, and this menu turns that call into the parameter write.
#pragma once

#include "toolkit/menus/COptionMenu.h"

#include <cstdint>

namespace Vesto {

class Vesto_ContextMenu : public COptionMenu, public CControlListener {
public:
    // What the menu is made from: the parameter that receives the chosen entry's number, after four fields the
    // menu does not read.
    struct CDescription {
        int64_t reserved[4] = {};
        Norix::CProperty* parameter = nullptr;
    };
    // Called by an owner that pops the menu up itself, with the flat number of the entry chosen.
    using SelectionHandler = void (*)(Vesto_ContextMenu* menu, int flatIndex);

    // An empty rectangle, tag -1, style 0; bound (without registering) to the description's parameter; its own
    // listener.
    explicit Vesto_ContextMenu(const CDescription& description);
    // The option menu's copy with the same parameter and handler; its own listener and handler data.
    Vesto_ContextMenu(const Vesto_ContextMenu& other);

    // Draws nothing.
    void draw(CPaintContext* context) override;
    bool isTypeOf(const char* name) const override;
    CView* newCopy() const override;
    const char* getClassName() const override { return "Vesto_ContextMenu"; }
    // Pops up nothing: false.
    bool popup() override;
    // rect moved by the parent view's top-left corner becomes the view's size.
    virtual void placeInParent(const CViewRect& rect);

    // ---- CControlListener ----
    // chosen is this menu: the bound parameter takes the current entry's number without separators. Otherwise,
    // when chosen is a context menu hanging directly in this one, chosen handles it so.
    void valueChanged(CControl* chosen) override;

    Norix::CProperty* getBoundParameter() const { return boundParameter; }
    SelectionHandler getSelectionHandler() const { return selectionHandler; }
    Vesto_ContextMenu* getSelectionHandlerData() const { return selectionHandlerData; }
    // The class's selection handler: nothing for -1 or a null menu; the entry with that flat number is found, the
    // frame's focus cleared, menu's endEdit, lastMenu set, the found menu's value set to the entry's index, and
    // menu's listener told of the found menu.
    static void handleSelection(Vesto_ContextMenu* menu, int flatIndex);

protected:
    // The menu follows no parameter.
    void applyParameterChange(Norix::CProperty* changed) override;

    Norix::CProperty* boundParameter = nullptr;
    SelectionHandler selectionHandler = &Vesto_ContextMenu::handleSelection;
    Vesto_ContextMenu* selectionHandlerData = nullptr;
};

} // namespace Vesto
