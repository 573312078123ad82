/*
 * Turns the toolkit's flat list of input devices into tablets, each with the kinds of tool it
 * takes. ListTablets guards the work against a missing application and short memory; ListDevices
 * walks the devices, passes over those that are no tablet tool, and groups the rest by the name
 * left once the tool word is cut off. Nothing is kept between calls, so each call reads the
 * devices afresh.
 */
#include "framework/host/qt/QtTablet.h"

#include <QGuiApplication>
#include <QInputDevice>
#include <QPointingDevice>

#include "framework/host/MemoryShort.h"

namespace host {

namespace {

// The tablet a tool belongs to: the toolkit names each tool of a tablet after the
// tablet, with the tool's own word ("stylus", "eraser", "cursor") last.
std::string TabletName(const QString& deviceName) {
    QString name = deviceName.trimmed();
    const qsizetype space = name.lastIndexOf(QLatin1Char(' '));
    // The name is already trimmed, so a space found is never its first character and the cut
    // cannot leave it empty: "Desk Pen stylus" becomes "Desk Pen".
    if (space > 0) {
        const QString last = name.mid(space + 1).toLower();
        if (last == QLatin1String("stylus") || last == QLatin1String("eraser") || last == QLatin1String("cursor") ||
            last == QLatin1String("pen") || last == QLatin1String("airbrush") || last == QLatin1String("puck"))
            name.truncate(space);
    }
    return name.toStdString();
}

bool ToolKind(const QPointingDevice& device, TabletToolKind& kind) {
    switch (device.type()) {
        case QInputDevice::DeviceType::Stylus:
            kind = device.pointerType() == QPointingDevice::PointerType::Eraser ? TabletToolKind::Eraser
                                                                                 : TabletToolKind::Pen;
            return true;
        case QInputDevice::DeviceType::Airbrush:
            kind = TabletToolKind::Airbrush;
            return true;
        case QInputDevice::DeviceType::Puck:
            kind = TabletToolKind::Puck;
            return true;
        default:
            // The kind is left unset here, so callers may read it only after true.
            return false;
    }
}

}  // namespace

bool QtTablet::ListTablets(std::vector<TabletDevice>& tablets) {
    tablets.clear();
    if (!qGuiApp) return false;
    // Memory that runs out while the list is made leaves no list.
    const bool listed = RunUnlessMemoryShort([&] { ListDevices(tablets); });
    if (!listed) tablets.clear();
    return listed;
}

void QtTablet::ListDevices(std::vector<TabletDevice>& tablets) {
    for (const QInputDevice* device : QInputDevice::devices()) {
        const auto* pointing = qobject_cast<const QPointingDevice*>(device);
        TabletToolKind kind;
        if (!pointing || !ToolKind(*pointing, kind)) continue;
        const std::string name = TabletName(pointing->name());
        // Looked up again for each device, because push_back may move the tablets and leave an
        // older pointer dangling.
        TabletDevice* tablet = nullptr;
        for (TabletDevice& known : tablets) {
            if (known.name == name) tablet = &known;
        }
        if (!tablet) {
            tablets.push_back(TabletDevice{name, {}});
            tablet = &tablets.back();
        }
        bool seen = false;
        for (const TabletTool& tool : tablet->tools) seen = seen || tool.kind == kind;
        // The first device of a kind decides the button count; later ones of that kind add
        // nothing.
        if (!seen) tablet->tools.push_back(TabletTool{kind, pointing->buttonCount()});
    }
}

}  // namespace host
