// The pane kit on the shell's own window, on the toolkit's off-screen display: a button
// press and a handle press arrive as the toolkit's mouse events, and the nested loops of
// press tracking see the release that the toolkit delivers while they run. The kit's
// other tests script the shell; this one runs on its own because it reaches the toolkit.

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>

#include <memory>
#include <string>

#include "app/core/app/CPGXApp.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/panes/CPaneKitFactory.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/CKV2Pane.h"
#include "framework/host/events.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/widgets/shell/WidgetShell.h"
#include "tests/support/QtProgram.h"
#include "tests/support/RecordingTarget.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

// The toolkit's font lookup keeps its font configuration until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class ShellSheet : public CKV2Pane {
public:
    ShellSheet() {
        rootResourceId = 4150;
        rootKind = kPaneKindImage;
        handleId = 4152;
        expandedPosition = zCFPoint(40, 40);
        collapsedPosition = zCFPoint(-460, 40);
    }
};

class PaneShell : public ::testing::Test {
protected:
    void SetUp() override {
        CopyQtProgramResources(folder.File("Resources"));
        ASSERT_EQ(StartQtProgram(app, folder.File("Resources"), zCString(u""), &toolkit), kSuccess)
            << host::GetEventLoop().GetStartError();
        backdrop = app.GetBackdrop();
        ASSERT_NE(backdrop, nullptr);
        backdrop->paneAnimationEnabled = 0;
        app.StartHeartbeat();
        ASSERT_EQ(sheet.Create(backdrop, nullptr), kSuccess);
        ASSERT_EQ(sheet.Show(0, 1, 0, 0, nullptr), kSuccess);
    }
    void TearDown() override {
        zCArray<CWindowBase*>& windows = GetWindowList();
        while (windows.size > 0) EXPECT_EQ(kSuccess, windows.data[windows.size - 1]->Close());
    }

    // A click at the window point: the release is queued first, so that only the press
    // tracking's heartbeat passes can deliver it.
    void Click(const zCPoint& at) {
        const QPointF local(at.x + 0.5, at.y + 0.5);
        const QPointF global = toolkit->mapToGlobal(local);
        QCursor::setPos(global.toPoint());
        for (int i = 0; i < 3; ++i) (void)app.IdlePass();
        QCoreApplication::postEvent(toolkit, new QMouseEvent(QEvent::MouseButtonRelease, local, global,
                                                             Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(toolkit, &press);
        for (int i = 0; i < 3; ++i) (void)app.IdlePass();
    }
    static zCPoint CentreOf(CWidget* widget) {
        zCPoint centre(widget->GetWidth() / 2, widget->GetHeight() / 2);
        widget->PointToWindow(centre);
        return centre;
    }

    TempFolder folder;
    TempFolder config;
    ScopedEnv configHome{"XDG_CONFIG_HOME", config.Path().c_str()};
    ScopedEnv dataHome{"XDG_DATA_HOME", config.File("data").c_str()};
    CPaneKitFactory factory;
    zCServiceScope<CPaneFactory> factoryInstalled{gPaneFactory, &factory};
    CPGXApp app;
    CPGXBackdrop* backdrop = nullptr;
    QWindow* toolkit = nullptr;
    ShellSheet sheet;
};

TEST_F(PaneShell, AButtonPressSeesItsReleaseThroughTheToolkit) {
    CImWidget* widget = CImWidget::CreateFromRes(4120, nullptr, nullptr);
    ASSERT_NE(widget, nullptr);
    ASSERT_EQ(sheet.rootWidget->AddChild(widget, 0), kSuccess);
    ASSERT_EQ(widget->SetPosition(60, 60, 1), kSuccess);
    RecordingTarget owner;
    CKV2FreeButton button;
    ASSERT_EQ(button.Attach(widget, &owner, nullptr, -1), kSuccess);
    // At the press the button is still down: the release comes inside the tracking.
    int32_t heldAtPress = -1;
    owner.onMessage = [&](uint32_t id, int64_t) {
        if (id == kMsgControlPressed) heldAtPress = GetWidgetShell()->IsLeftButtonHeld();
        return 0;
    };
    Click(CentreOf(widget));
    EXPECT_EQ(heldAtPress, 1);
    std::vector<uint32_t> presses;
    for (uint32_t id : owner.Ids())
        if (id == kMsgControlPressed || id == kMsgControlReleased) presses.push_back(id);
    EXPECT_EQ(presses, (std::vector<uint32_t>{kMsgControlPressed, kMsgControlReleased}));
    EXPECT_EQ(backdrop->captureStack.size, 0);
}

TEST_F(PaneShell, AHandlePressSeesItsReleaseAndCollapsesThePane) {
    Click(CentreOf(sheet.handle));
    EXPECT_EQ(sheet.GetPlacement(), 1);
    EXPECT_EQ(backdrop->captureStack.size, 0);
}

}  // namespace
