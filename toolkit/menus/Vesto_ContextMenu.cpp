/*
 * A context menu hangs as a submenu in another option menu and turns a choice into a parameter
 * write. handleSelection resolves a flat entry number to a menu and an index, stores the index as
 * that menu's value, then calls the listener. Since each context menu is its own listener, the
 * call lands in valueChanged, which writes the menu's own parameter or passes the call to a direct
 * submenu.
 */
#include "toolkit/menus/Vesto_ContextMenu.h"

#include "framework/CProperty.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/menus/CMenuItem.h"

#include <cstring>

namespace Vesto {

Vesto_ContextMenu::Vesto_ContextMenu(const CDescription& description)
    : COptionMenu(CViewRect(0.0, 0.0, 0.0, 0.0), nullptr, -1, nullptr, nullptr, 0),
      boundParameter(description.parameter),
      selectionHandlerData(this)
{
    listener = this;
}

Vesto_ContextMenu::Vesto_ContextMenu(const Vesto_ContextMenu& other)
    : COptionMenu(other),
      CControlListener(other),
      boundParameter(other.boundParameter),
      selectionHandler(other.selectionHandler),
      selectionHandlerData(this)
{
    // A copy listening through other would send its choices to the original's valueChanged.
    listener = this;
}

bool Vesto_ContextMenu::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "Vesto_ContextMenu") == 0 || COptionMenu::isTypeOf(name));
}

CView* Vesto_ContextMenu::newCopy() const
{
    return new Vesto_ContextMenu(*this);
}

void Vesto_ContextMenu::draw(CPaintContext*)
{
    setDirty(false);
}

bool Vesto_ContextMenu::popup()
{
    return false;
}

void Vesto_ContextMenu::applyParameterChange(Norix::CProperty*) {}

void Vesto_ContextMenu::placeInParent(const CViewRect& rect)
{
    // With the parent's corner at (10, 20), a rect starting at (5, 5) ends up at (15, 25).
    CViewRect r = rect;
    if (parentView != nullptr)
        r.offset(parentView->getViewSize().getTopLeft());
    setViewSize(r, true);
}

void Vesto_ContextMenu::valueChanged(CControl* chosen)
{
    if (chosen == this) {
        if (boundParameter != nullptr)
            boundParameter->setValue(static_cast<float>(getCurrentIndex(false)));
        return;
    }
    if (chosen == nullptr || !chosen->isTypeOf("Vesto_ContextMenu"))
        return;
    for (int i = 0; i < getNbEntries(); ++i) {
        if (getSubMenu(i) == chosen) {
            auto* menu = static_cast<Vesto_ContextMenu*>(chosen);
            // Passing the submenu to itself takes its first branch, so its own parameter is
            // written, not this menu's.
            menu->valueChanged(menu);
        }
    }
}

void Vesto_ContextMenu::handleSelection(Vesto_ContextMenu* menu, int flatIndex)
{
    if (flatIndex == -1 || menu == nullptr)
        return;
    int index = 0;
    int offset = 0;
    COptionMenu* found = menu->findMenuForFlatIndex(flatIndex, index, offset);
    if (found == nullptr)
        return;
    if (CFrame* frame = menu->getFrame())
        frame->setFocusView(nullptr);
    menu->endEdit();
    menu->lastMenu = found;
    // The value must be set before the listener runs, because valueChanged reads the current index
    // back from the menu.
    found->setValue(static_cast<float>(index));
    // A context menu's listener (this class's) handles the found menu as valueChanged does; any other is told.
    if (CControlListener* l = menu->getListener())
        l->valueChanged(found);
}

} // namespace Vesto
