#pragma once
// One text of a string table changed for a scope, as a test stands in for a translation:
// the whole old text comes back at the end, however the test leaves the scope.

#include <cstdint>

#include "framework/core/text/zCStringTable.h"

class ScopedTableText {
public:
    ScopedTableText(zCStringTable* table, uint32_t id, const zCString& text) : table_(table), id_(id) {
        if (!table_) return;
        kept_ = table_->GetString(id_);
        set_ = table_->SetString(id_, text) == kSuccess;
    }
    ~ScopedTableText() {
        if (set_) (void)table_->SetString(id_, kept_);
    }
    ScopedTableText(const ScopedTableText&) = delete;
    ScopedTableText& operator=(const ScopedTableText&) = delete;

    // Whether the table holds the new text (it has no entry with the id otherwise).
    bool Set() const { return set_; }

private:
    zCStringTable* table_;
    uint32_t id_;
    zCString kept_;
    bool set_ = false;
};
