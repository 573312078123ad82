#pragma once
// Hands the picture loaders of this layer to the image library below it, which decodes
// image resources through them. The application base calls this at start-up.

void InstallImageFileDecoders();
