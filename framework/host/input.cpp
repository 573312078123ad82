/*
 * Keeps the one input backend the program shares, QtInput unless another is installed.
 */
#include "framework/host/input.h"

#include "framework/host/BackendSlot.h"
#include "framework/host/qt/QtInput.h"

namespace host {

namespace {
BackendSlot<Input, QtInput> gInput;
}  // namespace

Input& GetInput() { return gInput.Get(); }
Input* SetInput(Input* input) { return gInput.Set(input); }

}  // namespace host
