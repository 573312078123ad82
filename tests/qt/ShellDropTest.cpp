// A drop on a window of the shell, on the toolkit's off-screen display. The shell's own
// tests reach no toolkit header, so this one runs on its own.

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QWindow>

#include <string>
#include <vector>

#include "framework/host/events.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CMacWindow.h"
#include "framework/shell/WindowDrops.h"
#include "framework/widgets/backdrop/CBackdrop.h"

namespace {

// Sends a drag-enter and a drop event straight to the toolkit window behind a shell window and
// checks that the three file URLs arrive as local paths, in order, in a single OpenDocuments call,
// which the app subclass records.
class DropOpeningApp final : public CApp {
public:
    int32_t OpenDocuments(const zCString* paths, int32_t count) override {
        std::vector<std::string>& call = opened.emplace_back();
        // Kept as strings of its own, so the record does not depend on `paths` after the call
        // returns.
        for (int32_t i = 0; i < count; ++i) call.push_back(paths[i].ToUTF8());
        return 0;
    }
    // One inner list per call: a drop split over three calls would give size 3, not 1.
    std::vector<std::vector<std::string>> opened;
};

TEST(QtShell, ASynthesisedDropReachesOpenDocuments) {
    ASSERT_TRUE(host::GetEventLoop().Start()) << host::GetEventLoop().GetStartError();
    DropOpeningApp app;
    const zCString title(u"shell drop target");
    ASSERT_EQ(app.CreateWindow(new CBackdrop(), -1, 6, zCFPoint(120.0f, 90.0f), zCFPoint(-1.0f, -1.0f), &title, 1),
              kSuccess);
    SetWindowDropsEnabled(true);
    QWindow* toolkit = nullptr;
    // The toolkit window is found by its title, so no other top-level window may carry the same
    // one.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->title() == QStringLiteral("shell drop target")) toolkit = window;
    }
    ASSERT_NE(toolkit, nullptr);

    // The events only point at this data, so it must outlive both sends.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/one.kvr")), QUrl::fromLocalFile(QStringLiteral("/tmp/two.png")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/three.psd"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QGuiApplication::sendEvent(toolkit, &enter);
    QDropEvent drop(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so the record can be checked without running the event
    // loop.
    QGuiApplication::sendEvent(toolkit, &drop);

    ASSERT_EQ(app.opened.size(), 1u);
    EXPECT_EQ(app.opened[0], (std::vector<std::string>{"/tmp/one.kvr", "/tmp/two.png", "/tmp/three.psd"}));
    SetWindowDropsEnabled(false);
    EXPECT_EQ(kSuccess, GetCurrentWindow()->Close());
}

}  // namespace
