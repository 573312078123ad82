/*
 * Holds two independent process-wide settings, the menu tree in use and the event listener. An
 * event goes straight to the listener within the caller's own call and does not pass through the
 * tree.
 */
#include "framework/host/menus.h"

#include "framework/host/BackendSlot.h"
#include "framework/host/model/ModelMenus.h"

namespace host {

namespace {
BackendSlot<Menus, ModelMenus> gMenus;
MenuEventListener* gMenuListener = nullptr;
}  // namespace

Menus& GetMenus() { return gMenus.Get(); }
Menus* SetMenus(Menus* menus) { return gMenus.Set(menus); }
std::unique_ptr<Menus> MakeMenuModel() { return std::make_unique<ModelMenus>(); }

MenuEventListener* SetMenuEventListener(MenuEventListener* listener) {
    MenuEventListener* previous = gMenuListener;
    gMenuListener = listener;
    return previous;
}

int32_t PostMenuEvent(const MenuEvent& event) { return gMenuListener ? gMenuListener->OnMenuEvent(event) : 0; }

}  // namespace host
