#pragma once
#include "framework/host/tablet.h"

namespace host {

// The toolkit's input-device list; no list without the toolkit's application.
class QtTablet final : public Tablet {
public:
    bool ListTablets(std::vector<TabletDevice>& tablets) override;

private:
    static void ListDevices(std::vector<TabletDevice>& tablets);
};

}  // namespace host
