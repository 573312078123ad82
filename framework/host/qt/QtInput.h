#pragma once
#include <QCursor>
#include <optional>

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
    // The hidden arrow's place is taken by the application's one override cursor.
    void SetCursorPicture(const CursorPicture* picture) override;

private:
    void TakeCursorPicture(const CursorPicture* picture);
    // The override for a hidden arrow: the picture, else the blank cursor.
    QCursor HiddenCursor() const;

    bool hidden_ = false;
    std::optional<QCursor> picture_;
};

}  // namespace host
