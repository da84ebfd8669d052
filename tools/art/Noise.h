// Deterministic randomness for the pictures: hashes, and noise that repeats exactly along the
// 1600-pixel strip the two backgrounds are cut from, so that both joins are as smooth as any other
// column. Fixed seeds, no clock: the pictures depend on nothing but the code.
#pragma once

namespace Art {

constexpr int PageW = 800;
constexpr int PageH = 475;
constexpr int StripW = 2 * PageW;
constexpr float Tau = 6.28318531f;

// In 0..1, the same for the same arguments.
float Hash(int i, int seed);
float Hash2(int i, int j, int seed);

// x taken into the strip, 0..StripW-1.
int WrapX(int x);

// The shortest signed distance from b to a along the closed strip.
float WrapDx(float a, float b);

float SmoothStep(float t);

// A sine with k whole periods over the strip.
float Wave(float x, int k, float phase);

// Value noise with `cells` lattice cells over the strip's length, so it repeats exactly.
float Noise(float x, int cells, int seed);

// Octaves of Noise, each with twice the cells; the result stays in 0..1.
float Fractal(float x, int cells, int octaves, int seed);

// Two-dimensional value noise for surface texture: square cells, periodic in x.
float Noise2(float x, float y, int cells, int seed);

} // namespace Art
