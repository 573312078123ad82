/*
 * Holds the single slot through which the engine reaches undo.
 */
#include "app/paint/undo/CPaintUndo.h"

// Constant initialisation makes the slot usable by other static constructors.
constinit zCServiceSlot<CPaintUndo> gPaintUndo;
