#include "app/paint/undo/CPaintUndo.h"

namespace {
CPaintUndo* gPaintUndo = nullptr;
}

CPaintUndo* GetPaintUndo() { return gPaintUndo; }

CPaintUndo* SetPaintUndo(CPaintUndo* service) {
    CPaintUndo* previous = gPaintUndo;
    gPaintUndo = service;
    return previous;
}
