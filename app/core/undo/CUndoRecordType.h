#pragma once
// How each type of history record is undone and redone, one class per type in a table.
// A step is applied in two passes over the record's payload: Check reads everything the
// chosen direction will read, without touching the painting (each saved layer parsed into
// a scratch layer, each count and saved stencil held to the payload), so a damaged record
// is refused whole with its code; Undo or Redo then changes the painting and passes up
// the first failure. The record writers are CPGXUndoManager's Record functions.

#include <cstdint>

#include "framework/core/base/zResult.h"

class CPGXUndoManager;
class CProjectInfo;
class zCProgress;
class zCStream;

// One step being applied.
struct CUndoStep {
    CPGXUndoManager& undo;
    zCStream* stream;      // at the payload
    uint8_t* header;       // the record's header words (a cell record whole)
    int32_t param;         // the header's parameter word
    int32_t backwards;     // undo (1) or redo (0)
    CProjectInfo* project;  // the painting's size, for the resize records; may be null
    zCProgress* progress;   // shown while layer records apply; null for the others
};

class CUndoRecordType {
public:
    virtual ~CUndoRecordType() = default;
    // 0 when the payload holds all that the step's direction reads; reads the stream.
    virtual zResult Check(CUndoStep& step) const;
    virtual zResult Undo(CUndoStep& step) const = 0;
    virtual zResult Redo(CUndoStep& step) const = 0;
};

// The class of a record type; null for a type without one (applying it changes nothing).
const CUndoRecordType* UndoRecordType(int32_t type);
