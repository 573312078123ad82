#pragma once
#include "framework/host/input.h"

namespace host {

// The toolkit's cursor and keyboard state; without the toolkit's application the
// pointer is (0, 0), no modifier is held and the cursor is left alone.
class QtInput final : public Input {
public:
    void GetPointer(int32_t& x, int32_t& y) override;
    bool WarpPointer(int32_t x, int32_t y) override;
    uint32_t GetModifiers() override;
    void SetCursorVisible(bool visible) override;

private:
    bool hidden_ = false;
};

}  // namespace host
