#pragma once
// The widget record builders live in tests/support, where every test folder reaches them.
#include "tests/support/WidgetRecords.h"
