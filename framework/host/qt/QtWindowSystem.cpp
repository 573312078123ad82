/*
 * Puts the host's window, drawing surface and input events on top of the toolkit's raster windows.
 * MakeWindow pairs a QtWindow, which receives toolkit events and passes them to its listener in
 * the host's terms, with a QtWindowHandle, which the host owns and calls. Drawing goes through the
 * window's BackingSurface: BeginDrawing opens a pass, draws and copies collect the touched region,
 * and EndDrawing sends that region to the screen. LiveWindows is the shared list from which
 * DialogParentWindow picks a parent. Toolkit calls that may run out of memory are mostly wrapped,
 * so that a shortage becomes a refusal.
 */
#include "framework/host/qt/QtWindowSystem.h"

#include "framework/host/MemoryShort.h"
#include "framework/host/events.h"
#include "framework/host/input.h"
#include "framework/host/qt/QtImageBands.h"
#include "framework/host/test_state.h"
#include "framework/host/trace.h"

#include <QBackingStore>
#include <QCursor>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace host {

namespace {

// The right and bottom edges are exclusive and are computed from the size, because QRect::right()
// names the last pixel inside. A rectangle at (10, 20) of 100 x 50 gives 10, 20, 110, 70.
ScreenRect ToScreenRect(const QRect& r) { return ScreenRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

class QtWindow;

uint32_t ToModifiers(Qt::KeyboardModifiers held) {
    uint32_t bits = 0;
    if (held & Qt::ShiftModifier) bits |= kModShift;
    if (held & Qt::ControlModifier) bits |= kModCtrl;
    if (held & Qt::AltModifier) bits |= kModAlt;
    if (held & Qt::MetaModifier) bits |= kModSuper;
    if (held & Qt::KeypadModifier) bits |= kModKeypad;
    return bits;
}

// Whatever is neither left nor right, the middle and side buttons included, comes out as 3.
int32_t ToButton(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton: return 1;
        case Qt::RightButton: return 2;
        case Qt::NoButton: return 0;
        default: return 3;
    }
}

int32_t ToHostKey(int key) {
    // The toolkit's codes for letters and digits are their ASCII values, letters in upper case, so
    // Key_A goes through as 65 whether or not Shift is held.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return key;
    // Relies on the host's function key codes being consecutive: F3 becomes kHostKeyF1 + 2.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return kHostKeyF1 + (key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Escape: return kHostKeyEscape;
        case Qt::Key_Tab:
        // Shift+Tab arrives as Backtab; the listener sees plain Tab and tells the two apart by the
        // Shift modifier.
        case Qt::Key_Backtab: return kHostKeyTab;
        case Qt::Key_Backspace: return kHostKeyBackspace;
        case Qt::Key_Return: return kHostKeyReturn;
        case Qt::Key_Enter: return kHostKeyEnter;
        case Qt::Key_Delete: return kHostKeyDelete;
        case Qt::Key_Home: return kHostKeyHome;
        case Qt::Key_End: return kHostKeyEnd;
        case Qt::Key_PageUp: return kHostKeyPageUp;
        case Qt::Key_PageDown: return kHostKeyPageDown;
        case Qt::Key_Left: return kHostKeyLeft;
        case Qt::Key_Right: return kHostKeyRight;
        case Qt::Key_Up: return kHostKeyUp;
        case Qt::Key_Down: return kHostKeyDown;
        case Qt::Key_Space: return kHostKeySpace;
        case Qt::Key_Clear: return kHostKeyClear;
        case Qt::Key_Help: return kHostKeyHelp;
        case Qt::Key_CapsLock: return kHostKeyCapsLock;
        case Qt::Key_Shift: return kHostKeyShift;
        case Qt::Key_Control: return kHostKeyCtrl;
        case Qt::Key_Alt:
        case Qt::Key_AltGr: return kHostKeyAlt;
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R: return kHostKeySuper;
        default: return kHostKeyUnknown;
    }
}

// Windows made and not yet gone, oldest first.
std::vector<QtWindow*>& LiveWindows() {
    // Holds bare pointers without owning them. A window enters in its constructor and leaves when
    // its handle goes or when it is destroyed, whichever comes first.
    static std::vector<QtWindow*> windows;
    return windows;
}

// Draws into the window's backing store; a pass is flushed to the screen at its end.
class BackingSurface final : public Surface {
public:
    BackingSurface(QWindow& window, QBackingStore& store) : window_(window), store_(store) {}

    bool BeginDrawing() override {
        // Passes do not nest, and a window that is not exposed has nothing to draw on.
        if (!window_.isExposed() || open_) return false;
        const QSize size = store_.size();
        if (size.isEmpty()) return false;
        if (!RunUnlessMemoryShort([&] { store_.beginPaint(QRegion(0, 0, size.width(), size.height())); }))
            return false;
        // Set only once beginPaint has returned, so a refused pass leaves nothing for EndDrawing
        // to close.
        open_ = true;
        flushed_ = QRegion();
        flushWhole_ = false;
        return true;
    }

    // Memory that runs out inside the toolkit leaves the pixels undrawn, and the toolkit's
    // objects it ran out in are not drawn with again: a painter that could not begin is
    // let go of untouched (it holds nothing of the store yet), one that could not draw is
    // only ended, which gives the store back; the region to flush grows aside.
    void DrawPixels(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* pixels,
                    ptrdiff_t rowWords) override {
        if (!open_ || width <= 0 || height <= 0 || !pixels) return;
        // One painter serves successive draws of a pass. CopyPixels ends it, and the next draw
        // then begins another.
        if (!painter_) {
            bool begun = false;
            // When the guard reports a shortage, begun is still false, so the test below covers
            // both ways of failing. The release leaves painter_ null, and a later draw tries
            // again.
            if (!RunUnlessMemoryShort([&] { begun = BeginPainter(); })) (void)painter_.release();
            if (!begun) return;
        }
        if (!RunUnlessMemoryShort([&] { Paint(x, y, width, height, pixels, rowWords); })) {
            EndPainter();
            return;
        }
        Flush(QRect(x, y, width, height));
    }

    void CopyPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t dx, int32_t dy) override {
        if (open_) (void)RunUnlessMemoryShort([&] { MovePixels(x, y, width, height, dx, dy); });
    }

    void EndDrawing() override {
        if (!open_) return;
        // Cleared before presenting, so the pass counts as over even if Present is cut short and
        // the next BeginDrawing is not refused.
        open_ = false;
        // Memory that runs out inside the toolkit leaves the screen as it was.
        (void)RunUnlessMemoryShort([this] { Present(); });
    }

private:
    // False when the store takes no painter.
    bool BeginPainter() {
        painter_ = std::make_unique<QPainter>();
        if (painter_->begin(store_.paintDevice())) return true;
        // Keeps the rule that a non-null painter_ is one that has begun; DrawPixels and EndPainter
        // rely on it.
        painter_.reset();
        return false;
    }

    void Paint(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* pixels, ptrdiff_t rowWords) {
        painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Straight-alpha 0xAARRGGBB words are the toolkit's ARGB32 format as they stand.
        const QImage source(reinterpret_cast<const uchar*>(pixels), width, height,
                            qsizetype(rowWords * qsizetype(sizeof(uint32_t))), QImage::Format_ARGB32);
        // The image borrows the caller's words without copying them, so drawing must be finished
        // before this returns. Its stride is in bytes: rows 100 words apart give 400.
        DrawImageInBands(*painter_, x, y, source);
    }

    // Adds the rectangle to what the pass flushes; where memory cannot grow the region,
    // the pass flushes the whole window.
    void Flush(const QRect& drawn) {
        if (flushWhole_) return;
        // The union is built in a local and swapped in only when complete, so a shortage leaves
        // flushed_ as it was. Once flushWhole_ is set it holds until the next BeginDrawing.
        flushWhole_ = !RunUnlessMemoryShort([&] {
            QRegion grown = flushed_.united(drawn);
            flushed_.swap(grown);
        });
    }

    // A painter the toolkit threw in as it ended is let go of untouched.
    void EndPainter() {
        if (!painter_) return;
        // Taken out of painter_ first, so the member is null whatever end() does, and the object
        // is deleted only if end() returned.
        QPainter* ending = painter_.release();
        if (RunUnlessMemoryShort([ending] { ending->end(); })) delete ending;
    }

    void MovePixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t dx, int32_t dy) {
        // The pixels are about to be moved by hand in the store's image, which must not happen
        // under an open painter.
        EndPainter();
        QPaintDevice* device = store_.paintDevice();
        // The cast below is valid only for an image; with another kind of paint device nothing is
        // moved.
        if (!device || device->devType() != QInternal::Image) return;
        QImage& image = *static_cast<QImage*>(device);
        // Both rectangles clipped to the image; the source follows the clipped target.
        const QRect bounds = image.rect();
        // In a 100 x 100 image, moving the 50 x 50 rectangle at (0, 0) by dx = -10 clips the
        // target to x 0 to 39, so the source becomes x 10 to 49.
        const QRect target = QRect(x + dx, y + dy, width, height).intersected(bounds);
        const QRect source = target.translated(-dx, -dy).intersected(bounds);
        // Derived again because the source may have been clipped too. In that image, 40 columns
        // from x = 80 moved by -30 leave 20 source columns, 80 to 99, which land on 50 to 69.
        const QRect moved = source.translated(dx, dy);
        if (source.isEmpty()) return;
        const int bytesPerPixel = image.depth() / 8;
        const qsizetype stride = image.bytesPerLine();
        uchar* bits = image.bits();
        const size_t rowBytes = size_t(source.width()) * size_t(bytesPerPixel);
        auto copyRow = [&](int row) {
            // With dy = 0 a row is copied onto itself shifted sideways, so the two ranges can
            // overlap; memmove allows that where memcpy does not.
            std::memmove(bits + (moved.top() + row) * stride + moved.left() * bytesPerPixel,
                         bits + (source.top() + row) * stride + source.left() * bytesPerPixel, rowBytes);
        };
        // Rows are walked away from the side they move to, so none is read after it was
        // overwritten.
        if (dy > 0) {
            // With dy = 2 and five rows, row 4 goes to 6 before row 2 is written over row 4.
            // Walking from the top would read row 4 after it had changed.
            for (int row = source.height() - 1; row >= 0; --row) copyRow(row);
        } else {
            for (int row = 0; row < source.height(); ++row) copyRow(row);
        }
        Flush(moved);
    }

    // The order matters: the painter ends before the store's paint is closed, and the store is
    // closed before it is flushed.
    void Present() {
        EndPainter();
        store_.endPaint();
        if (flushWhole_) flushed_ = QRegion(QRect(QPoint(), store_.size()));
        // A pass that drew nothing ends here, with no flush and no marks.
        if (flushed_.isEmpty()) return;
        TestStateDrew();
        const QRect drawn = flushed_.boundingRect();
        // QRect's right and bottom are the last pixels inside, so one is added to give exclusive
        // edges.
        PenTraceMark("present", 'w', drawn.left(), drawn.top(), drawn.right() + 1, drawn.bottom() + 1);
        store_.flush(flushed_);
        PenTraceMark("flushed", 'w', drawn.left(), drawn.top(), drawn.right() + 1, drawn.bottom() + 1);
    }

    QWindow& window_;
    QBackingStore& store_;
    // The pass's painter, begun at its first drawing.
    std::unique_ptr<QPainter> painter_;
    // Union of the rectangles drawn or moved to since BeginDrawing.
    QRegion flushed_;
    // Overrides flushed_ in Present: the whole store is flushed instead.
    bool flushWhole_ = false;
    // True from a successful BeginDrawing to EndDrawing; draws and copies outside that span are
    // ignored.
    bool open_ = false;
};

// The toolkit's side of a window. Its event handlers translate and forward, and each checks the
// listener first, because events can still arrive after the handle has cleared it.
class QtWindow final : public QWindow {
public:
    explicit QtWindow(const QSize& size) : store_(this), surface_(*this, store_) {
        setSurfaceType(QSurface::RasterSurface);
        resize(size);
        // Sized here as well, so the store has its pixels without waiting for the first resize
        // event.
        store_.resize(size);
        LiveWindows().push_back(this);
    }
    ~QtWindow() override {
        auto& live = LiveWindows();
        // Does nothing when the handle has already taken the window off the list.
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
    }

    // Not owned. The handle sets it, and clears it before letting the window go.
    WindowListener* listener = nullptr;
    bool acceptsDrops = false;
    QBackingStore& Store() { return store_; }
    Surface& GetSurface() { return surface_; }

protected:
    // Whatever the handling of an event lets out ends that event, not the program.
    bool event(QEvent* event) override {
        // Stays true if the handling is cut short, so the toolkit takes the event as handled.
        bool handled = true;
        DeliverEvent([&] { handled = HandleEvent(event); });
        return handled;
    }
    bool HandleEvent(QEvent* event) {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // The toolkit's drag enter and drag move events both derive from QDropEvent, so
                // one cast serves the two cases.
                auto* drag = static_cast<QDropEvent*>(event);
                if (TakesDrop(*drag))
                    drag->acceptProposedAction();
                else
                    drag->ignore();
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                if (!TakesDrop(*drop)) {
                    drop->ignore();
                    return true;
                }
                drop->acceptProposedAction();
                // Only local files become paths; web links and the like name nothing to open.
                std::vector<std::string> paths;
                // The mime data is known to be non-null here, because TakesDrop has tested it.
                for (const QUrl& url : drop->mimeData()->urls()) {
                    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
                }
                if (TestStateOn()) TestStateMark("drop");
                // Called even if none of the dropped items was a local file, so the listener must
                // accept an empty list.
                if (listener) listener->OnDrop(paths);
                return true;
            }
            case QEvent::Leave: {
                // The toolkit handles the leave before the mark is written.
                const bool handled = QWindow::event(event);
                if (TestStateOn()) TestStateMark("leave");
                return handled;
            }
            default: return QWindow::event(event);
        }
    }
    void exposeEvent(QExposeEvent*) override {
        // An expose event also comes when the window stops being visible, hence the test.
        if (isExposed() && listener) listener->OnExposed();
    }
    void resizeEvent(QResizeEvent* event) override {
        // The store is resized before the listener hears of it, so a listener that draws from
        // OnResized gets a pass over the new size.
        store_.resize(event->size());
        if (listener) listener->OnResized(event->size().width(), event->size().height());
    }
    void mousePressEvent(QMouseEvent* event) override { SendMouse(*event, 1); }
    void mouseReleaseEvent(QMouseEvent* event) override { SendMouse(*event, 2); }
    void mouseMoveEvent(QMouseEvent* event) override {
        // Kind 5 is a move with no button held, 6 a move with at least one held.
        SendMouse(*event, event->buttons() == Qt::NoButton ? 5 : 6);
    }
    void tabletEvent(QTabletEvent* event) override {
        // Taken here, so the toolkit makes no mouse event of it.
        event->accept();
        PointerEvent e;
        switch (event->type()) {
            case QEvent::TabletPress: e.kind = 1; break;
            case QEvent::TabletRelease: e.kind = 2; break;
            case QEvent::TabletMove: e.kind = 6; break;
            // Other tablet events stay accepted but reach no listener.
            default: return;
        }
        // Pen moves are kind 6 whether or not the pen touches, unlike the mouse's 5 and 6, and
        // carry button 0 because no button changed.
        e.button = e.kind == 6 ? 0 : ToButton(event->button());
        e.modifiers = ToModifiers(event->modifiers());
        e.globalX = event->globalPosition().x();
        e.globalY = event->globalPosition().y();
        e.localX = event->position().x();
        e.localY = event->position().y();
        e.tablet = true;
        e.pressure = float(event->pressure());
        e.xTilt = float(event->xTilt());
        e.yTilt = float(event->yTilt());
        if (listener) listener->OnPointer(e);
    }
    void wheelEvent(QWheelEvent* event) override {
        event->accept();
        WheelEvent e;
        // Pixel distances are preferred where the device supplies them. Otherwise the angle is
        // passed on in the toolkit's eighths of a degree, so a common wheel notch gives 120.
        const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() : event->pixelDelta();
        e.deltaX = delta.x();
        e.deltaY = delta.y();
        e.localX = event->position().x();
        e.localY = event->position().y();
        if (listener) listener->OnWheel(e);
    }
    void keyPressEvent(QKeyEvent* event) override { SendKey(*event, true); }
    void keyReleaseEvent(QKeyEvent* event) override { SendKey(*event, false); }
    void focusOutEvent(QFocusEvent*) override {
        if (listener) listener->OnFocusOut();
    }
    void closeEvent(QCloseEvent* event) override {
        // The owner decides, and closes the window itself when it agrees.
        event->ignore();
        if (listener) listener->OnCloseRequest();
    }

private:
    // Asked on enter and on each move as well as at the drop, so switching acceptsDrops off during
    // a drag takes effect at once.
    bool TakesDrop(const QDropEvent& event) const {
        return acceptsDrops && event.mimeData() && event.mimeData()->hasFormat(QStringLiteral("text/uri-list"));
    }
    void SendMouse(QMouseEvent& event, int32_t kind) {
        event.accept();
        PointerEvent e;
        e.kind = kind;
        // A move changes no button, so it reports 0; held buttons show only in the choice between
        // kinds 5 and 6.
        e.button = kind == 5 || kind == 6 ? 0 : ToButton(event.button());
        e.modifiers = ToModifiers(event.modifiers());
        e.globalX = event.globalPosition().x();
        e.globalY = event.globalPosition().y();
        e.localX = event.position().x();
        e.localY = event.position().y();
        if (TestStateOn()) {
            // Indexed by kind, so it must reach to 6. The callers pass 1, 2, 5 and 6; the empty
            // entries fill the gaps.
            static const char* const kKinds[] = {"", "press", "release", "", "", "move", "move"};
            TestStateMark(std::string(kKinds[kind]) + " " + std::to_string(int(e.globalX)) + " " +
                          std::to_string(int(e.globalY)));
        }
        if (listener) listener->OnPointer(e);
    }
    void SendKey(QKeyEvent& event, bool down) {
        event.accept();
        KeyEvent e;
        e.down = down;
        e.autoRepeat = event.isAutoRepeat();
        e.key = ToHostKey(event.key());
        e.modifiers = ToModifiers(event.modifiers());
        // Kept in a local because utf16() points into the string, which must live until assign has
        // copied it.
        const QString text = event.text();
        e.text.assign(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
        if (TestStateOn()) TestStateMark(std::string(down ? "key down " : "key up ") + std::to_string(e.key));
        if (listener) listener->OnKey(e);
    }

    // Declared before surface_, which holds a reference to it: the store is built first and
    // destroyed last.
    QBackingStore store_;
    BackingSurface surface_;
};

// The host's handle on a toolkit window. The window itself goes at the loop's next
// pass, since its owner may let go of it from inside one of its own events.
class QtWindowHandle final : public Window {
public:
    explicit QtWindowHandle(QtWindow* window) : window_(window) {}
    ~QtWindowHandle() override {
        // The pointer has turned null by itself if the toolkit window was destroyed earlier.
        if (!window_) return;
        // Cleared before hide(), so events raised by hiding cannot call into an owner that is
        // letting go.
        window_->listener = nullptr;
        auto& live = LiveWindows();
        // Taken off the list now rather than at the later deletion, so DialogParentWindow cannot
        // hand out a window on its way out.
        live.erase(std::remove(live.begin(), live.end(), window_.data()), live.end());
        // Without memory to hide it or to post its deletion, the window stays hidden or
        // unused: its listener is gone either way.
        (void)RunUnlessMemoryShort([this] { window_->hide(); });
        (void)RunUnlessMemoryShort([this] { window_->deleteLater(); });
    }

    void SetListener(WindowListener* listener) override { window_->listener = listener; }
    Surface& GetSurface() override { return window_->GetSurface(); }
    // Each call into the toolkit's window answers as refused when memory runs out inside it.
    void Show(bool show) override {
        (void)RunUnlessMemoryShort([&] {
            if (!show) {
                window_->hide();
                return;
            }
            window_->show();
            // The off-screen display has no stacking or focus to ask for.
            if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
            window_->raise();
            window_->requestActivate();
        });
    }
    void AcceptDrops(bool accept) override { window_->acceptsDrops = accept; }
    void SetResizable(bool resizable) override {
        // Fixes or frees the size the window has now; Resize reads the flag again for later sizes.
        resizable_ = resizable;
        (void)RunUnlessMemoryShort([this] { Fix(window_->size()); });
    }
    bool SetTitle(const std::u16string& title) override {
        return RunUnlessMemoryShort(
            [&] { window_->setTitle(QString::fromUtf16(title.data(), qsizetype(title.size()))); });
    }
    std::u16string GetTitle() override {
        return IfMemoryShort(std::u16string(), [this] {
            const QString title = window_->title();
            return std::u16string(reinterpret_cast<const char16_t*>(title.utf16()), size_t(title.size()));
        });
    }
    void MoveTo(int32_t x, int32_t y) override {
        (void)RunUnlessMemoryShort([&] { window_->setPosition(x, y); });
    }
    // The pixels first, which take the memory; a window the toolkit refuses either is put
    // back as it was.
    bool Resize(int32_t width, int32_t height) override {
        // Sizes below one pixel are raised to one, so 0 x 200 becomes 1 x 200.
        const QSize size(std::max(width, 1), std::max(height, 1));
        QBackingStore& store = window_->Store();
        // The present sizes and bounds are noted before anything changes, since the put-back below
        // needs them.
        const QSize pixels = store.size();
        const QSize shape = window_->size();
        const QSize least = window_->minimumSize();
        const QSize most = window_->maximumSize();
        if (RunUnlessMemoryShort([&] {
                store.resize(size);
                // The bounds move before the size: a window fixed at 400 x 300 would otherwise
                // still have 400 as its greatest width when asked for 500.
                Fix(size);
                window_->resize(size);
            }))
            return true;
        (void)RunUnlessMemoryShort([&] {
            // Undone in the same order, bounds before size. The answer is false however far this
            // gets.
            window_->setMinimumSize(least);
            window_->setMaximumSize(most);
            window_->resize(shape);
            store.resize(pixels);
        });
        return false;
    }
    // The area inside the frame; ScreenOf measures with the frame included.
    ScreenRect GetContentRect() override { return ToScreenRect(window_->geometry()); }
    void SetMinimised(bool minimised) override { SetState(Qt::WindowMinimized, minimised); }
    bool IsMinimised() override { return (window_->windowStates() & Qt::WindowMinimized) != 0; }
    void SetFullScreen(bool fullScreen) override { SetState(Qt::WindowFullScreen, fullScreen); }
    bool IsPointerOver() override {
        // Compares positions only, so another window lying on top does not change the answer.
        return window_->isVisible() && window_->geometry().contains(QCursor::pos(window_->screen()));
    }
    ScreenRect GetScreen() override {
        return IfMemoryShort(ScreenRect{}, [this] { return ScreenOf(); });
    }
    bool ReadShownPixels(int32_t& width, int32_t& height, std::vector<uint32_t>& pixels) override {
        // Width and height are written before the pixel list grows, so after false none of the
        // three may be relied on.
        return IfMemoryShort(false, [&] { return ReadShown(width, height, pixels); });
    }

private:
    void SetState(Qt::WindowState state, bool on) {
        (void)RunUnlessMemoryShort([&] {
            Qt::WindowStates states = window_->windowStates();
            // Changes the one flag and leaves the others, so minimising a full-screen window keeps
            // its full-screen flag.
            states.setFlag(state, on);
            window_->setWindowStates(states);
        });
    }
    // Picks the screen that shares the largest area with the window's frame. With 300 columns on
    // one screen and 700 on the next, at equal height, the second is chosen; on a tie the earlier
    // one stays.
    ScreenRect ScreenOf() {
        const QRect frame = window_->frameGeometry();
        QScreen* best = nullptr;
        qint64 bestArea = 0;
        for (QScreen* screen : QGuiApplication::screens()) {
            const QRect common = screen->geometry().intersected(frame);
            // Widened before multiplying, so the product cannot overflow an int.
            const qint64 area = qint64(common.width()) * common.height();
            if (area > bestArea) {
                best = screen;
                bestArea = area;
            }
        }
        // Reached when the frame touches no screen.
        if (!best) best = QGuiApplication::primaryScreen();
        return best ? ToScreenRect(best->geometry()) : ScreenRect{};
    }
    bool ReadShown(int32_t& width, int32_t& height, std::vector<uint32_t>& pixels) {
        QScreen* screen = window_->screen();
        if (!screen || !window_->isExposed()) return false;
        // Takes the pixels from the screen rather than from the backing store, so the result is
        // what was really shown. An empty grab ends as a null image and false.
        const QImage shown =
            ConvertImageInBands(screen->grabWindow(window_->winId()).toImage(), QImage::Format_ARGB32);
        if (shown.isNull()) return false;
        width = shown.width();
        height = shown.height();
        // The output is packed, width words to a row, while the image has its own line stride;
        // hence the copy row by row.
        pixels.resize(size_t(width) * size_t(height));
        for (int row = 0; row < height; ++row) {
            std::memcpy(pixels.data() + size_t(row) * size_t(width), shown.constScanLine(row),
                        size_t(width) * sizeof(uint32_t));
        }
        return true;
    }
    // A window the user may not resize keeps its size as both bounds.
    void Fix(const QSize& size) {
        // Freeing the size must undo both bounds, since an earlier call may have set them to one
        // fixed size.
        if (resizable_) {
            window_->setMinimumSize(QSize(1, 1));
            window_->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        } else {
            window_->setMinimumSize(size);
            window_->setMaximumSize(size);
        }
    }

    // Turns null when the toolkit destroys the window, which the destructor checks.
    QPointer<QtWindow> window_;
    bool resizable_ = true;
};

}  // namespace

std::unique_ptr<Window> QtWindowSystem::MakeWindow(int32_t width, int32_t height) {
    if (!qGuiApp) return nullptr;
    return IfMemoryShort(std::unique_ptr<Window>(), [&]() -> std::unique_ptr<Window> {
        // Held by a unique_ptr until the handle exists, so running out of memory while making the
        // handle still frees the window.
        auto window = std::make_unique<QtWindow>(QSize(std::max(width, 1), std::max(height, 1)));
        auto handle = std::make_unique<QtWindowHandle>(window.get());
        window.release();  // the handle's from here on
        return handle;
    });
}

ScreenRect QtWindowSystem::GetPrimaryScreen() {
    QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    // Without an application or a screen the rectangle is a default one.
    return screen ? ToScreenRect(screen->geometry()) : ScreenRect{};
}

// Walks the list backwards because it is kept oldest first. The result stays owned by its handle
// and may be null.
QWindow* DialogParentWindow() {
    const auto& live = LiveWindows();
    for (auto it = live.rbegin(); it != live.rend(); ++it) {
        if ((*it)->isVisible()) return *it;
    }
    return nullptr;
}

}  // namespace host
