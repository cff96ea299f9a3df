// Flat colour × texture, no lighting.
//@default _Color 1 1 1 1
//@default _MainTex_ST 1 1 0 0

#define TILED_UV
#include "TexturedVertex.glsl"

#ifdef FRAGMENT
in vec2 vUV;
in vec4 vColor;
uniform sampler2D _MainTex;
uniform vec4 _Color;
layout(location = 0) out vec4 fragColor;

void main() {
    fragColor = texture(_MainTex, vUV) * _Color * vColor;
}
#endif
