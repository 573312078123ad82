/*
 * Wraps a private menu model so that code under test works on real menu state while a test steers
 * two things. Calls arrive through the installed backend and are passed to the model with their
 * arguments and results unchanged, except that an append can be refused first and a menu bar
 * redraw is only counted. Menus created here are held by that model, not by the backend that was
 * replaced.
 */
#pragma once
#include <memory>
#include <string>

#include "framework/host/menus.h"

namespace host {

// A fresh menu model installed for the fake's lifetime (then the backend it replaced
// goes back), which can refuse to append items: while `refuseItemsWith` is not 0 an
// append answers it and adds nothing. Every other call goes to the model.
class FakeMenus final : public Menus {
public:
    FakeMenus() : model_(MakeMenuModel()), previous_(SetMenus(this)) {}
    // The destructor body runs before the members are destroyed, so the old backend is in place
    // again before model_ is freed.
    ~FakeMenus() override { SetMenus(previous_); }
    FakeMenus(const FakeMenus&) = delete;
    FakeMenus& operator=(const FakeMenus&) = delete;

    int32_t CreateMenu(uint16_t menuId, uint32_t attributes, MenuRef& menu) override {
        return model_->CreateMenu(menuId, attributes, menu);
    }
    void ReleaseMenu(MenuRef menu) override { model_->ReleaseMenu(menu); }
    bool MenuExists(MenuRef menu) override { return model_->MenuExists(menu); }
    uint16_t GetMenuId(MenuRef menu) override { return model_->GetMenuId(menu); }
    int32_t SetRootMenu(MenuRef menu) override { return model_->SetRootMenu(menu); }
    MenuRef GetRootMenu() override { return model_->GetRootMenu(); }
    // Counted here and not passed to the model; `barDraws` is the only trace of a redraw.
    void DrawMenuBar() override { ++barDraws; }
    int32_t SetMenuTitle(MenuRef menu, const std::u16string& title) override {
        return model_->SetMenuTitle(menu, title);
    }
    int32_t AppendItem(MenuRef menu, const std::u16string& text, uint32_t attributes, uint32_t commandId) override {
        // Tested before the model is reached, so even a bad menu gets this answer. With
        // `refuseItemsWith` at -1, an append returns -1 and CountItems stays as it was.
        if (refuseItemsWith != 0) return refuseItemsWith;
        return model_->AppendItem(menu, text, attributes, commandId);
    }
    int32_t CountItems(MenuRef menu) override { return model_->CountItems(menu); }
    int32_t DeleteItem(MenuRef menu, int32_t item) override { return model_->DeleteItem(menu, item); }
    int32_t GetItem(MenuRef menu, int32_t item, MenuItemInfo& info) override {
        return model_->GetItem(menu, item, info);
    }
    int32_t SetItemCommandKey(MenuRef menu, int32_t item, char16_t key) override {
        return model_->SetItemCommandKey(menu, item, key);
    }
    int32_t SetItemModifiers(MenuRef menu, int32_t item, uint8_t modifiers) override {
        return model_->SetItemModifiers(menu, item, modifiers);
    }
    int32_t SetItemSubmenu(MenuRef menu, int32_t item, MenuRef submenu) override {
        return model_->SetItemSubmenu(menu, item, submenu);
    }
    int32_t SetItemProperty(MenuRef menu, int32_t item, uint32_t creator, uint32_t tag, const void* data,
                            size_t size) override {
        return model_->SetItemProperty(menu, item, creator, tag, data, size);
    }
    int32_t GetItemProperty(MenuRef menu, int32_t item, uint32_t creator, uint32_t tag,
                            std::vector<uint8_t>& data) override {
        return model_->GetItemProperty(menu, item, creator, tag, data);
    }
    int32_t FindItemWithCommand(MenuRef menu, uint32_t commandId, MenuRef& found, int32_t& item) override {
        return model_->FindItemWithCommand(menu, commandId, found, item);
    }
    int32_t SetItemEnabled(MenuRef menu, int32_t item, bool enabled) override {
        return model_->SetItemEnabled(menu, item, enabled);
    }
    int32_t SetItemChecked(MenuRef menu, int32_t item, bool checked) override {
        return model_->SetItemChecked(menu, item, checked);
    }
    int32_t CountMenus() override { return model_->CountMenus(); }

    // Stays in force for every append until set back to 0; it is not used up by one refusal.
    int32_t refuseItemsWith = 0;
    int32_t barDraws = 0;

private:
    // Declared before previous_ because members are initialised in declaration order: the model
    // must exist before SetMenus(this) makes the fake reachable.
    std::unique_ptr<Menus> model_;
    Menus* previous_;
};

}  // namespace host
