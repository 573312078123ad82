/*
 * Turns a noise type number into the generator function that draws it, and holds the matching
 * table of display names. The two tables share one order but not one index, because the names
 * begin with an entry for no noise.
 */
#include "framework/imagefiles/noise/NoiseGenerators.h"

namespace {

// The position here is the type number, so reordering entries changes what a given number draws.
const NoiseGenerator kGenerators[kNoiseTypeCount] = {
    NoiseCheckers,       NoiseEggCarton,       NoiseSimple,           NoiseCloud,
    NoiseTurbulence,     NoiseMarble,          NoiseSwirls,           NoiseBunched,
    NoiseBubbles,        NoiseSparseBubbles,   NoiseDimples,          NoiseCircles,
    NoisePerlin,         NoisePerlinClouds,    NoisePerlinTurbulence, NoisePerlinMarbleStripe,
    NoisePerlinPerlin,   NoiseSpirals,         NoiseLogSpirals,       NoiseCaustics,
    NoiseSineCaustics,   NoiseZebresque,       NoiseVoronoi,          NoiseVoronoiPlates,
    NoiseFissures,       NoiseCrackles,        NoiseWeave,            NoiseCircularWave,
    NoiseSineWave,       NoiseBricks,          NoiseFacets,           NoiseSmoothFacets,
    NoiseSoftObject,     NoiseCaramelBomb,     NoiseTendrilBomb,      NoiseCorpuscles,
    NoiseRainBomb,       NoiseBalls,
};

}  // namespace

// A generator's name sits one place after it: type 12 is NoisePerlin and its name is entry 13.
const char* const kNoiseNames[kNoiseTypeCount + 2] = {
    "No Noise",       "Checkers",        "Egg Carton",           "Simple Noise",   "Cloud Noise",
    "Turbulence",     "Marble Noise",    "Swirls",               "Bunched",        "Bubbles",
    "Sparse Bubbles", "Dimples",         "Circles",              "Perlin Noise",   "Perlin Clouds",
    "Perlin Turbulence", "Perlin Marble Stripe", "Perlin Perlin", "Spirals",      "Log Spirals",
    "Caustics",       "Sine Caustics",   "Zebresque",            "Voronoi",        "Voronoi Plates",
    "Fissures",       "Crackles",        "Weave",                "Circular Wave",  "Sine Wave",
    "Bricks",         "Facets",          "Smooth Facets",        "Soft Object",    "Caramel Bomb",
    "Tendril Bomb",   "Corpuscles",      "Rain Bomb",            "Balls",          "Noise Count",
};

// Gives null for a negative type or one past the table, so callers must test the result.
NoiseGenerator NoiseGeneratorFor(int32_t type) {
    return type >= 0 && type < kNoiseTypeCount ? kGenerators[type] : nullptr;
}
