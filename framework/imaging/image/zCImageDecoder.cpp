/*
 * Defines the shared decoder slot; constinit rules out any start-up order dependency.
 */
#include "framework/imaging/image/zCImageDecoder.h"

constinit zCServiceSlot<zCImageDecoder> gImageDecoder;
