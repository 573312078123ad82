/*
 * Defines the slots both getters read, constant-initialized before any dynamic initializer runs.
 */
#include "app/paint/layer/CLayerServices.h"

constinit zCServiceSlot<CLayerClipboard> gLayerClipboard;
constinit zCServiceSlot<CLayerTransformPreview> gLayerTransformPreview;
