#include "framework/imaging/image/zCImageDecoder.h"

zCImageDecoder* gImageDecoder = nullptr;
