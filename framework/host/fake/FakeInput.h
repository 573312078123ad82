#pragma once
#include "framework/host/input.h"

namespace host {

// A pointer, modifiers and cursor the test sets and reads. Installs itself for its
// lifetime and then puts back the backend it replaced.
class FakeInput final : public Input {
public:
    FakeInput() : previous_(SetInput(this)) {}
    ~FakeInput() override { SetInput(previous_); }
    FakeInput(const FakeInput&) = delete;
    FakeInput& operator=(const FakeInput&) = delete;

    void GetPointer(int32_t& x, int32_t& y) override {
        x = pointerX;
        y = pointerY;
    }
    bool WarpPointer(int32_t x, int32_t y) override {
        pointerX = x;
        pointerY = y;
        ++warps;
        return true;
    }
    uint32_t GetModifiers() override { return modifiers; }
    void SetCursorPicture(const CursorPicture* picture) override {
        cursorPicture = picture ? *picture : CursorPicture();
        ++pictureChanges;
    }
    void SetCursorVisible(bool visible) override {
        if (cursorVisible != visible) ++cursorChanges;
        cursorVisible = visible;
    }

    int32_t pointerX = 0;
    int32_t pointerY = 0;
    int warps = 0;
    uint32_t modifiers = 0;
    bool cursorVisible = true;
    int cursorChanges = 0;
    CursorPicture cursorPicture;  // empty: none
    int pictureChanges = 0;

private:
    Input* previous_;
};

}  // namespace host
