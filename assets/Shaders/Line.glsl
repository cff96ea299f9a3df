// Line strips and debug lines: texture × "_Color" × vertex colour, as Unlit draws them (lines
// leave its tiling at the default, none).

#include "Unlit.glsl"
